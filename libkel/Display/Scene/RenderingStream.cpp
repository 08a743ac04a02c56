/*
 * Holds the content geometry that every stream shares: configured size, content-per-screen scale,
 * alignment and the launch, content and surface orientations. Preinitialize reads the surface and
 * turns the configuration for a landscape launch. Initialize with a scale mode then computes the
 * scale, and DidUpdateContentScale lets a derived stream follow every new scale. The
 * ContentToScreen family maps content coordinates to screen units by adding the offset and
 * dividing by the scale. Most virtuals here return neutral values for derived streams to replace.
 */
#include "Display/Scene/RenderingStream.h"

#include "Platform/PlatformSurface.h"

#include <cmath>
#include <utility>

namespace Kel
{

// A content size of -1 marks it as not configured; Preinitialize then fills it from the surface.
RenderingStream::RenderingStream()
:   fFlags(0),
    fXAlign(kAlignmentCenter),
    fYAlign(kAlignmentCenter),
    fLaunchOrientation(DeviceOrientation::kPortrait),
    fContentOrientation(DeviceOrientation::kPortrait),
    fSurfaceOrientation(DeviceOrientation::kPortrait),
    fScaleMode(kNone),
    fContentScaleX(1),
    fContentScaleY(1),
    fDeviceWidth(0),
    fDeviceHeight(0),
    fContentWidth(-1),
    fContentHeight(-1),
    fContentOffsetX(0),
    fContentOffsetY(0),
    fScreenContentBounds()
{
}

RenderingStream::~RenderingStream()
{
}

int32_t RenderingStream::Truncate(double value)
{
    // NaN is the only value unequal to itself and maps to 0; out-of-range values clamp to the
    // int32 limits before the cast.
    if (!(value == value))
    {
        return 0;
    }
    if (value >= 2147483647.0)
    {
        return INT32_MAX;
    }
    if (value <= -2147483648.0)
    {
        return INT32_MIN;
    }
    return int32_t(value);
}

int32_t RenderingStream::Round(double value)
{
    // Rounds halves upward: 2.5 gives 3, and -2.5 gives floor(-2.0) = -2.
    return Truncate(std::floor(value + 0.5));
}

// The surface's naming: AdaptiveWidth is the upright pixel size, DeviceWidth
// the upright point size (the adaptive scale mode's content size).
int32_t RenderingStream::UprightPixelWidth(const PlatformSurface& surface)
{
    return surface.AdaptiveWidth();
}

int32_t RenderingStream::UprightPixelHeight(const PlatformSurface& surface)
{
    return surface.AdaptiveHeight();
}

int32_t RenderingStream::AdaptiveContentWidth(const PlatformSurface& surface)
{
    return surface.DeviceWidth();
}

int32_t RenderingStream::AdaptiveContentHeight(const PlatformSurface& surface)
{
    return surface.DeviceHeight();
}

void RenderingStream::SwapContentScale()
{
    std::swap(fContentScaleX, fContentScaleY);
}

void RenderingStream::SwapContentSize()
{
    std::swap(fContentWidth, fContentHeight);
}

void RenderingStream::SetFlag(uint8_t flags, bool on)
{
    // Sets or clears only the given bits: flags 0b01 with 0b10 turned on become 0b11.
    fFlags = on ? uint8_t(fFlags | flags) : uint8_t(fFlags & ~flags);
}

void RenderingStream::Preinitialize(const PlatformSurface& surface,
                                    DeviceOrientation::Type orientation)
{
    SetFlag(kPreinitialized, true);

    fDeviceWidth = UprightPixelWidth(surface);
    fDeviceHeight = UprightPixelHeight(surface);

    // A size set earlier through SetContentSize is kept; only the -1 sentinel is replaced.
    if (fContentWidth < 0 || fContentHeight < 0)
    {
        if (kAdaptive == fScaleMode)
        {
            fContentWidth = AdaptiveContentWidth(surface);
            fContentHeight = AdaptiveContentHeight(surface);
        }
        else
        {
            fContentWidth = fDeviceWidth;
            fContentHeight = fDeviceHeight;
        }
    }

    // The configuration is written for an upright screen; a landscape launch
    // turns it.
    if (IsLandscape(orientation) && !IsFlag(kOrientationChanging))
    {
        // A 320 x 480 configuration launched in landscape becomes 480 x 320, with the two scales
        // and the two alignments traded to match.
        SwapContentSize();
        SwapContentScale();
        std::swap(fXAlign, fYAlign);
    }

    fLaunchOrientation = orientation;
    fContentOrientation = orientation;
    fSurfaceOrientation = DeviceOrientation::Type(surface.GetOrientation());
}

void RenderingStream::Reinitialize(const PlatformSurface& surface,
                                   DeviceOrientation::Type orientation)
{
    // Clearing the flag lets a derived Preinitialize run again, and the orientation-changing flag
    // suppresses the landscape swap during this pass.
    SetFlag(kPreinitialized, false);
    SetFlag(kOrientationChanging, true);
    Preinitialize(surface, orientation);
    SetFlag(kOrientationChanging, false);
}

void RenderingStream::Initialize()
{
}

void RenderingStream::SetWindowSize(int32_t, int32_t)
{
}

int32_t RenderingStream::GetScreenContentWidth() const
{
    // -1 means no screen content size is known, which sends GetScreenPixelWidth and
    // GetScreenPixelHeight to their offset-based fallback.
    return -1;
}

int32_t RenderingStream::GetScreenContentHeight() const
{
    return -1;
}

int32_t RenderingStream::GetViewableContentWidth() const
{
    return 0;
}

int32_t RenderingStream::GetViewableContentHeight() const
{
    return 0;
}

Real RenderingStream::GetActualContentWidth() const
{
    return 0;
}

Real RenderingStream::GetActualContentHeight() const
{
    return 0;
}

void RenderingStream::UpdateOffsets(int32_t, int32_t)
{
}

bool RenderingStream::SetContentOrientation(DeviceOrientation::Type orientation)
{
    // Scales are swapped only when the change crosses between portrait and landscape, and not
    // while Reinitialize is running.
    if (IsLandscape(orientation) != IsLandscape(fContentOrientation)
        && !IsFlag(kOrientationChanging))
    {
        SwapContentScale();
    }
    fContentOrientation = orientation;
    return true;
}

void RenderingStream::SetAutoRotate(DeviceOrientation::Type, bool)
{
}

DeviceOrientation::Type RenderingStream::GetRelativeOrientation() const
{
    return DeviceOrientation::GetRelativeOrientation(fContentOrientation, fSurfaceOrientation);
}

uint32_t RenderingStream::GetClearColor() const
{
    return 0;
}

uint8_t RenderingStream::GetAlpha() const
{
    return 255;
}

uint8_t RenderingStream::SetAlpha(uint8_t, bool)
{
    return 255;
}

void RenderingStream::ContentToPixels(int32_t& x, int32_t& y, int32_t& width,
                                      int32_t& height) const
{
    // The base maps to rounded screen units; a derived stream may map to window pixels instead.
    ContentToScreen(x, y, width, height);
}

int32_t RenderingStream::GetRotation() const
{
    return 0;
}

void RenderingStream::DidUpdateContentScale()
{
}

void RenderingStream::SetContentSize(int32_t width, int32_t height)
{
    fContentWidth = width;
    fContentHeight = height;
}

void RenderingStream::SetContentAlignment(Alignment x, Alignment y)
{
    fXAlign = x;
    fYAlign = y;
}

void RenderingStream::Initialize(ScaleMode mode, Real deviceWidth, Real deviceHeight)
{
    // Must be set first, because UpdateContentScale reads fScaleMode.
    fScaleMode = mode;
    UpdateContentScale(deviceWidth, deviceHeight);
}

void RenderingStream::UpdateContentScale(Real deviceWidth, Real deviceHeight)
{
    // Before Preinitialize the content size is still -1, so the scale falls back to 1 on both
    // axes.
    CalculateContentScale(Real(fContentWidth), Real(fContentHeight), fScaleMode, deviceWidth,
                          deviceHeight, fContentScaleX, fContentScaleY);
    DidUpdateContentScale();
}

// The screen's extent in content units over the scale. Twice the offset plus
// the content size is that extent only for centred content, so it serves
// only where no screen content size is known.
int32_t RenderingStream::GetScreenPixelWidth() const
{
    const int32_t screen = GetScreenContentWidth();
    const Real extent = screen >= 0 ? Real(screen) : fContentOffsetX * 2 + Real(fContentWidth);
    // With 480 content units across and a scale of 0.5, the screen is 960 units wide.
    return Round(extent / fContentScaleX);
}

int32_t RenderingStream::GetScreenPixelHeight() const
{
    const int32_t screen = GetScreenContentHeight();
    const Real extent = screen >= 0 ? Real(screen) : fContentOffsetY * 2 + Real(fContentHeight);
    return Round(extent / fContentScaleY);
}

void RenderingStream::ContentToScreen(Real& x, Real& y) const
{
    x = (fContentOffsetX + x) / fContentScaleX;
    y = (fContentOffsetY + y) / fContentScaleY;
}

void RenderingStream::ContentToScreen(Real& x, Real& y, Real& width, Real& height) const
{
    ContentToScreen(x, y);
    width /= fContentScaleX;
    height /= fContentScaleY;
}

void RenderingStream::ContentToScreen(int32_t& x, int32_t& y) const
{
    // Adds the offset before dividing, undoing HitEvent::ScreenToContent; offset 20, x 30 and
    // scale 0.5 give 100.
    x = Round((fContentOffsetX + Real(x)) / fContentScaleX);
    y = Round((fContentOffsetY + Real(y)) / fContentScaleY);
}

void RenderingStream::ContentToScreen(int32_t& x, int32_t& y, int32_t& width,
                                      int32_t& height) const
{
    ContentToScreen(x, y);
    width = Round(Real(width) / fContentScaleX);
    height = Round(Real(height) / fContentScaleY);
}

void RenderingStream::ContentToScreenTruncated(Real& x, Real& y, Real& width,
                                               Real& height) const
{
    // Both the input and each result are cut toward zero, so no fractional pixel survives on any
    // edge.
    x = Real(Truncate((fContentOffsetX + Real(Truncate(x))) / fContentScaleX));
    y = Real(Truncate((fContentOffsetY + Real(Truncate(y))) / fContentScaleY));
    width = Real(Truncate(Real(Truncate(width)) / fContentScaleX));
    height = Real(Truncate(Real(Truncate(height)) / fContentScaleY));
}

void RenderingStream::CalculateContentScale(Real cw, Real ch, ScaleMode mode, Real dw, Real dh,
                                            Real& scaleX, Real& scaleY)
{
    if (!(cw > 0 && ch > 0 && dw > 0 && dh > 0))
    {
        scaleX = scaleY = 1; // no size to scale to (a window shrunk to nothing)
        return;
    }
    switch (mode)
    {
        case kNone:
        case kZoomStretch:
        case kAdaptive:
            // Each axis scales independently, so the content may be stretched unevenly.
            scaleX = cw / dw;
            scaleY = ch / dh;
            break;
        case kZoomEven:
            // Fill the screen; the content overflows along one axis.
            scaleX = scaleY = (dw / dh > cw / ch) ? cw / dw : ch / dh;
            break;
        case kLetterbox:
            // Show all of the content, with bars along one axis.
            scaleX = scaleY = (dw / dh > cw / ch) ? ch / dh : cw / dw;
            break;
        default:
            scaleX = scaleY = 1;
            break;
    }
}

} // namespace Kel
