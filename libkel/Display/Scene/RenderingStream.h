// The mapping between content units and screen pixels: device size, content
// size, per-axis content scale (content units per pixel), scale mode,
// alignment of the content inside the screen, the orientations involved and
// the resulting offsets. Every conversion between content and screen
// coordinates goes through a stream.
//
// Content scale and content size are kept in the content orientation: when
// the content turns between portrait and landscape, widths and heights and
// the two scale factors swap with it.
#ifndef KEL_DISPLAY_RENDERING_STREAM_H
#define KEL_DISPLAY_RENDERING_STREAM_H

#include "Core/DeviceOrientation.h"
#include "Core/Real.h"
#include "Core/Rect.h"

#include <cstdint>

namespace Kel
{

class PlatformSurface;

class RenderingStream
{
public:
    enum ScaleMode : uint8_t
    {
        kNone = 0,
        kZoomEven,
        kZoomStretch,
        kLetterbox,
        kAdaptive,
    };

    // Left or top, centre, right or bottom.
    enum Alignment : int8_t
    {
        kAlignmentLow = -1,
        kAlignmentCenter = 0,
        kAlignmentHigh = 1,
    };

    enum Flag : uint8_t
    {
        kPreinitialized = 0x01,
        kMirrorVertically = 0x04,       // in ContentToPixels
        kMirrorHorizontally = 0x08,     // in ContentToPixels
        kOrientationChanging = 0x10,    // suppresses the landscape swaps
    };

    RenderingStream();
    virtual ~RenderingStream();

    RenderingStream(const RenderingStream&) = delete;
    RenderingStream& operator=(const RenderingStream&) = delete;

    // Takes the device size (and, when unset, the content size) from the
    // surface and turns everything into the launch orientation.
    virtual void Preinitialize(const PlatformSurface& surface, DeviceOrientation::Type orientation);
    // Preinitialize again for a new orientation, without the landscape swaps
    // (the content already is in its current orientation).
    virtual void Reinitialize(const PlatformSurface& surface, DeviceOrientation::Type orientation);
    virtual void Initialize();
    virtual void SetWindowSize(int32_t width, int32_t height);

    virtual int32_t GetScreenContentWidth() const;
    virtual int32_t GetScreenContentHeight() const;
    virtual int32_t GetViewableContentWidth() const;
    virtual int32_t GetViewableContentHeight() const;
    virtual Real GetActualContentWidth() const;
    virtual Real GetActualContentHeight() const;

    virtual void UpdateOffsets(int32_t width, int32_t height);
    // False when nothing changed.
    virtual bool SetContentOrientation(DeviceOrientation::Type orientation);
    virtual void SetAutoRotate(DeviceOrientation::Type orientation, bool enabled);
    // The turn from the content orientation to the surface orientation.
    virtual DeviceOrientation::Type GetRelativeOrientation() const;

    // Bytes r, g, b, a from low to high.
    virtual uint32_t GetClearColor() const;
    virtual uint8_t GetAlpha() const;
    // Returns the previous alpha.
    virtual uint8_t SetAlpha(uint8_t alpha, bool multiply);

    // Content rectangle to window pixels.
    virtual void ContentToPixels(int32_t& x, int32_t& y, int32_t& width, int32_t& height) const;
    virtual int32_t GetRotation() const;

    void SetContentSize(int32_t width, int32_t height);
    void SetContentAlignment(Alignment x, Alignment y);

    // Stores the scale mode and computes the content scale for a device of
    // the given pixel size.
    void Initialize(ScaleMode mode, Real deviceWidth, Real deviceHeight);
    // The same with the stored scale mode.
    void UpdateContentScale(Real deviceWidth, Real deviceHeight);

    int32_t GetScreenPixelWidth() const;
    int32_t GetScreenPixelHeight() const;

    void ContentToScreen(Real& x, Real& y) const;
    void ContentToScreen(Real& x, Real& y, Real& width, Real& height) const;
    // Rounded to the nearest pixel.
    void ContentToScreen(int32_t& x, int32_t& y) const;
    void ContentToScreen(int32_t& x, int32_t& y, int32_t& width, int32_t& height) const;
    // Every value truncated, before and after the conversion.
    void ContentToScreenTruncated(Real& x, Real& y, Real& width, Real& height) const;

    // Content units per pixel for content cw x ch on a device dw x dh.
    static void CalculateContentScale(Real cw, Real ch, ScaleMode mode, Real dw, Real dh,
                                      Real& scaleX, Real& scaleY);

    bool IsFlag(uint8_t flags) const { return flags == (fFlags & flags); }
    void SetFlag(uint8_t flags, bool on);

    ScaleMode GetScaleMode() const { return fScaleMode; }
    Alignment GetXAlign() const { return fXAlign; }
    Alignment GetYAlign() const { return fYAlign; }
    DeviceOrientation::Type GetLaunchOrientation() const { return fLaunchOrientation; }
    DeviceOrientation::Type GetContentOrientation() const { return fContentOrientation; }
    DeviceOrientation::Type GetSurfaceOrientation() const { return fSurfaceOrientation; }
    // The surface turned (the window with the interface).
    void SetSurfaceOrientation(DeviceOrientation::Type orientation) { fSurfaceOrientation = orientation; }
    Real GetContentScaleX() const { return fContentScaleX; }
    Real GetContentScaleY() const { return fContentScaleY; }
    int32_t GetDeviceWidth() const { return fDeviceWidth; }
    int32_t GetDeviceHeight() const { return fDeviceHeight; }
    int32_t GetContentWidth() const { return fContentWidth; }
    int32_t GetContentHeight() const { return fContentHeight; }
    // Added to a content coordinate before dividing by the scale; the
    // screen's origin in content units is their negation.
    Real GetContentOffsetX() const { return fContentOffsetX; }
    Real GetContentOffsetY() const { return fContentOffsetY; }
    const Rect& GetScreenContentBounds() const { return fScreenContentBounds; }

    static bool IsLandscape(DeviceOrientation::Type orientation)
    {
        return DeviceOrientation::kLandscapeRight == orientation
            || DeviceOrientation::kLandscapeLeft == orientation;
    }

    // Float to integer without undefined behaviour: NaN gives 0, values
    // beyond the range saturate.
    static int32_t Truncate(double value);
    static int32_t Round(double value);

protected:
    // Called after every computation of the content scale.
    virtual void DidUpdateContentScale();

    // The surface's sizes in the device's upright frame: pixels, and the
    // content size the adaptive scale mode uses (points).
    static int32_t UprightPixelWidth(const PlatformSurface& surface);
    static int32_t UprightPixelHeight(const PlatformSurface& surface);
    static int32_t AdaptiveContentWidth(const PlatformSurface& surface);
    static int32_t AdaptiveContentHeight(const PlatformSurface& surface);

    void SwapContentScale();
    void SwapContentSize();

    uint8_t fFlags;
    Alignment fXAlign;
    Alignment fYAlign;
    DeviceOrientation::Type fLaunchOrientation;
    DeviceOrientation::Type fContentOrientation;
    DeviceOrientation::Type fSurfaceOrientation;
    ScaleMode fScaleMode;
    Real fContentScaleX;
    Real fContentScaleY;
    int32_t fDeviceWidth;
    int32_t fDeviceHeight;
    int32_t fContentWidth;
    int32_t fContentHeight;
    Real fContentOffsetX;
    Real fContentOffsetY;
    Rect fScreenContentBounds;
};

} // namespace Kel

#endif
