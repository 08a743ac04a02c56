/*
 * Keeps the content scaling for a GL surface: the window size, the device size kept upright, the
 * screen's extent in content units and the offsets that place the content on the screen.
 * Preinitialize records the surface size and derives the screen content size. Later changes to
 * content scale, window size or content orientation refresh that derived state through
 * UpdateScreenContent and UpdateOffsets. ContentToPixels turns a content rectangle into window
 * pixels for orientation, rotation and mirroring, and CaptureFrameBuffer reads such a rectangle
 * back from GL.
 */
#include "Display/Scene/GPUStream.h"

#include "Display/Textures/BufferBitmap.h"
#include "Platform/PlatformSurface.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace Kel
{

// Starts with opaque alpha, no rotation and an opaque black clear colour; every size stays 0 until
// Preinitialize.
GPUStream::GPUStream(Kel_Allocator* allocator)
:   Super(),
    fAllocator(allocator),
    fRotation(0),
    fAlpha(255),
    fWindowWidth(0),
    fWindowHeight(0),
    fScreenContentWidth(0),
    fScreenContentHeight(0),
    fAlignmentOffsetX(0),
    fAlignmentOffsetY(0),
    fClearColor{ 0, 0, 0, 1 }
{
}

// Scales a device extent into content units: a scale within epsilon of 1 keeps the extent as it
// is, a product within a relative 2^-23 of a whole number rounds to it, and any other product is
// floored.
int32_t GPUStream::ScreenContentExtent(Real scale, int32_t extent)
{
    if (std::fabs(scale - 1) < kRealEpsilon)
    {
        return extent;
    }
    // The float scale is within half an ulp of the exact ratio, so the
    // product is within about 2^-24 of its exact value, relatively; twice
    // that still leaves every non-whole exact value of realistic screen
    // sizes truncated.
    const double product = double(scale) * double(extent);
    // Example: float(1/3) x 960 is about 320.0000095, so nearest is 320 and the tolerance below
    // accepts it, where a plain floor would also give 320 but 0.9999999 x 1000 would lose one to
    // 999.
    const double nearest = std::floor(product + 0.5);
    // The 1.0 floor keeps small products from getting a tolerance near zero.
    const double tolerance = std::max(std::fabs(product), 1.0) * (1.0 / 8388608.0);
    if (std::fabs(product - nearest) <= tolerance)
    {
        return Truncate(nearest);
    }
    // A truly fractional value is truncated: 0.75 x 1001 = 750.75 gives 750.
    return Truncate(std::floor(product));
}

void GPUStream::Preinitialize(const PlatformSurface& surface, DeviceOrientation::Type orientation)
{
    // Repeat calls leave the recorded sizes alone.
    if (IsFlag(kPreinitialized))
    {
        return;
    }
    // Runs before UpdateScreenContent, which reads the device size, the content scales and the
    // content orientation.
    Super::Preinitialize(surface, orientation);

    fWindowWidth = surface.Width();
    fWindowHeight = surface.Height();
    UpdateScreenContent();
}

void GPUStream::UpdateScreenContent()
{
    // Device size in the content's orientation (at start-up the launch
    // orientation, which the content orientation equals then).
    int32_t w = fDeviceWidth;
    int32_t h = fDeviceHeight;
    // Example: an upright device of 640 x 960 with landscape content gives w = 960, h = 640.
    if (IsLandscape(fContentOrientation))
    {
        std::swap(w, h);
    }
    fScreenContentWidth = ScreenContentExtent(fContentScaleX, w);
    fScreenContentHeight = ScreenContentExtent(fContentScaleY, h);
    UpdateOffsets(fScreenContentWidth, fScreenContentHeight);
}

void GPUStream::Initialize()
{
    // Before Preinitialize there are no sizes to align, so nothing changes.
    if (IsFlag(kPreinitialized))
    {
        UpdateOffsets(fScreenContentWidth, fScreenContentHeight);
    }
}

void GPUStream::SetWindowSize(int32_t width, int32_t height)
{
    fWindowWidth = width;
    fWindowHeight = height;

    // The window is the surface in its current orientation; the device size
    // is kept upright.
    if (IsLandscape(fSurfaceOrientation))
    {
        // Example: a landscape surface reporting a 960 x 640 window stores a device size of 640 x
        // 960.
        std::swap(width, height);
    }
    fDeviceWidth = width;
    fDeviceHeight = height;
}

void GPUStream::DidUpdateContentScale()
{
    // Before Preinitialize the device size is not yet known, so nothing is recomputed.
    if (IsFlag(kPreinitialized))
    {
        UpdateScreenContent();
    }
}

int32_t GPUStream::GetScreenContentWidth() const
{
    return fScreenContentWidth;
}

int32_t GPUStream::GetScreenContentHeight() const
{
    return fScreenContentHeight;
}

int32_t GPUStream::GetViewableContentWidth() const
{
    return std::min(GetScreenContentWidth(), fContentWidth);
}

int32_t GPUStream::GetViewableContentHeight() const
{
    return std::min(GetScreenContentHeight(), fContentHeight);
}

Real GPUStream::GetActualContentWidth() const
{
    // Letterbox fills only the screen's extent in the content's orientation, so it multiplies the
    // content scale by the device size on the matching axis; unknown modes give 0.
    switch (fScaleMode)
    {
        case kZoomEven:
            return Real(GetViewableContentWidth());
        case kZoomStretch:
        case kAdaptive:
        case kNone: // the device size, in the content's orientation
            return Real(fContentWidth);
        case kLetterbox:
            return IsLandscape(fContentOrientation) ? fContentScaleY * Real(fDeviceHeight)
                                                    : fContentScaleX * Real(fDeviceWidth);
        default:
            return 0;
    }
}

Real GPUStream::GetActualContentHeight() const
{
    switch (fScaleMode)
    {
        case kZoomEven:
            return Real(GetViewableContentHeight());
        case kZoomStretch:
        case kAdaptive:
        case kNone: // the device size, in the content's orientation
            return Real(fContentHeight);
        case kLetterbox:
            return IsLandscape(fContentOrientation) ? fContentScaleX * Real(fDeviceWidth)
                                                    : fContentScaleY * Real(fDeviceHeight);
        default:
            return 0;
    }
}

void GPUStream::UpdateOffsets(int32_t width, int32_t height)
{
    Alignment xAlign = fXAlign;
    Alignment yAlign = fYAlign;
    // The alignments follow the launch orientation, so a content orientation of the other kind
    // swaps which alignment belongs to x and which to y.
    if (IsLandscape(fLaunchOrientation) != IsLandscape(fContentOrientation))
    {
        std::swap(xAlign, yAlign);
    }

    // Returns the content origin's offset from the screen centre. Example with content 320 and
    // screen 360: centred gives -160 (origin at 20), low gives -180 (origin at 0), high gives -140
    // (origin at 40, content flush with the far edge).
    auto alignmentOffset = [](Alignment align, Real content, Real screen)
    {
        switch (align)
        {
            case kAlignmentHigh: return (2 * content - screen) * Real(-0.5);
            case kAlignmentLow:  return screen * Real(-0.5);
            default:             return content * Real(-0.5);
        }
    };
    const Real w = Real(width);
    const Real h = Real(height);
    fAlignmentOffsetX = alignmentOffset(xAlign, Real(fContentWidth), w);
    fAlignmentOffsetY = alignmentOffset(yAlign, Real(fContentHeight), h);

    fContentOffsetX = w * Real(0.5) + fAlignmentOffsetX;
    fContentOffsetY = h * Real(0.5) + fAlignmentOffsetY;

    // The screen rectangle in content coordinates: with the centred example above, x runs from -20
    // to 340.
    fScreenContentBounds = Rect(-fContentOffsetX, -fContentOffsetY, w - fContentOffsetX,
                                h - fContentOffsetY);
}

bool GPUStream::SetContentOrientation(DeviceOrientation::Type orientation)
{
    if (orientation == fContentOrientation)
    {
        return false;
    }
    const bool turned = IsLandscape(orientation) != IsLandscape(fContentOrientation);

    // The flag is restored to its earlier value instead of cleared, so a call made while another
    // orientation change is under way leaves it set.
    const bool wasChanging = IsFlag(kOrientationChanging);
    SetFlag(kOrientationChanging, true);
    Super::SetContentOrientation(orientation);
    SetFlag(kOrientationChanging, wasChanging);

    // Only a switch between portrait and landscape exchanges the axes of the content size, the
    // content scale and the screen content size; an upside-down turn keeps them.
    if (turned)
    {
        SwapContentSize();
        SwapContentScale();
        std::swap(fScreenContentWidth, fScreenContentHeight);
    }
    UpdateOffsets(fScreenContentWidth, fScreenContentHeight);
    return true;
}

uint32_t GPUStream::GetClearColor() const
{
    uint32_t packed = 0;
    for (int i = 0; i < 4; ++i)
    {
        const Real v = Clamp(Real(0), fClearColor[i], Real(1));
        const uint32_t byte = uint32_t(v * 255); // NaN clamps to 1
        // The first component lands in the lowest byte; values truncate, so 0.5 packs as 127.
        packed |= byte << (8 * i);
    }
    return packed;
}

void GPUStream::SetClearColor(Real r, Real g, Real b, Real a)
{
    fClearColor[0] = r;
    fClearColor[1] = g;
    fClearColor[2] = b;
    fClearColor[3] = a;
}

uint8_t GPUStream::GetAlpha() const
{
    return fAlpha;
}

uint8_t GPUStream::SetAlpha(uint8_t alpha, bool multiply)
{
    const uint8_t old = fAlpha;
    if (multiply)
    {
        // Multiplying by 255 would still lose a little through the shift, so full alpha leaves the
        // stored value exactly as it was.
        if (255 != alpha)
        {
            // Example: old 255 and alpha 128 give (255 x 128) >> 8 = 127.
            fAlpha = uint8_t((uint32_t(old) * alpha) >> 8);
        }
    }
    else
    {
        fAlpha = alpha;
    }
    return old;
}

void GPUStream::ContentToPixels(int32_t& x, int32_t& y, int32_t& width, int32_t& height) const
{
    ContentToScreen(x, y, width, height);

    int32_t g = GetScreenPixelWidth();
    int32_t k = GetScreenPixelHeight();
    const DeviceOrientation::Type r = GetRelativeOrientation();

    if (IsLandscape(r))
    {
        std::swap(x, y);
        std::swap(width, height);
        std::swap(g, k);
    }
    // Takes rotation modulo 180 as a non-negative value, so -90 and 270 both count as 90; together
    // with a landscape relative orientation the two swaps cancel.
    if (90 == ((fRotation % 180) + 180) % 180)
    {
        std::swap(x, y);
        std::swap(width, height);
        std::swap(g, k);
    }
    if (DeviceOrientation::kLandscapeRight == r || DeviceOrientation::kPortraitUpsideDown == r)
    {
        x = g - x - width;
    }
    if (DeviceOrientation::kPortraitUpsideDown == r || DeviceOrientation::kLandscapeLeft == r)
    {
        y = k - y - height;
    }

    // Maps screen pixels onto the window's actual size; a zero screen extent scales by 1 and does
    // not divide by zero.
    const double sx = g > 0 ? double(fWindowWidth) / g : 1.0;
    const double sy = k > 0 ? double(fWindowHeight) / k : 1.0;
    x = Round(sx * x);
    y = Round(sy * y);
    width = Round(sx * width);
    height = Round(sy * height);

    if (IsFlag(kMirrorHorizontally))
    {
        x = fWindowWidth - x - width;
    }
    if (IsFlag(kMirrorVertically))
    {
        y = fWindowHeight - y - height;
    }
}

int32_t GPUStream::GetRotation() const
{
    return fRotation;
}

bool GPUStream::CaptureFrameBuffer(BufferBitmap& bitmap, int32_t x, int32_t y, int32_t width,
                                   int32_t height) const
{
    uint8_t* bits = bitmap.WriteAccess();
    // The bitmap must be four bytes per pixel and at least as large as the rectangle, since each
    // row is written at the bitmap's own stride.
    if (!bits || width < 1 || height < 1 || 4 != PlatformBitmap::BytesPerPixel(bitmap.GetFormat())
        || uint32_t(width) > bitmap.Width() || uint32_t(height) > bitmap.Height())
    {
        return false;
    }
    // Rows of the bitmap are exactly width pixels apart only when the
    // rectangle spans the whole bitmap; otherwise read row by row.
    // An earlier error is not this read's failure (bounded: a lost
    // context may report errors for ever).
    for (int i = 0; i < 16 && GL_NO_ERROR != glGetError(); ++i)
    {
    }
    // With four-byte pixels an alignment of 4 never pads a row, so GL writes rows tightly packed.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    if (uint32_t(width) == bitmap.Width())
    {
        glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bits);
    }
    else
    {
        for (int32_t row = 0; row < height; ++row)
        {
            // The first row GL returns lands at the first bitmap row, and each later row at the
            // bitmap's full stride of Width x 4 bytes.
            glReadPixels(x, y + row, width, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                         bits + size_t(row) * bitmap.Width() * 4);
        }
    }
    // True only if none of the reads above raised a GL error.
    return GL_NO_ERROR == glGetError();
}

} // namespace Kel
