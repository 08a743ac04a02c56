// The rendering stream the display uses: adds the screen size in content
// units, the alignment arithmetic, the window size, orientation changes and
// the mapping of content rectangles to window pixels.
//
// Whenever the content scale is computed again after start-up (a window
// resize, a new scale mode) the screen content size, the offsets and the
// screen bounds follow it, so touches, culling and the projection keep
// agreeing with the viewport.
#ifndef KEL_DISPLAY_GPU_STREAM_H
#define KEL_DISPLAY_GPU_STREAM_H

#include "Display/Scene/RenderingStream.h"

struct Kel_Allocator;

namespace Kel
{

class BufferBitmap;

class GPUStream : public RenderingStream
{
public:
    typedef RenderingStream Super;

    explicit GPUStream(Kel_Allocator* allocator);

    using RenderingStream::Initialize;

    // Does nothing when already preinitialised.
    void Preinitialize(const PlatformSurface& surface, DeviceOrientation::Type orientation) override;
    void Initialize() override;
    // The surface's new pixel size in its current orientation.
    void SetWindowSize(int32_t width, int32_t height) override;

    int32_t GetScreenContentWidth() const override;
    int32_t GetScreenContentHeight() const override;
    int32_t GetViewableContentWidth() const override;
    int32_t GetViewableContentHeight() const override;
    Real GetActualContentWidth() const override;
    Real GetActualContentHeight() const override;

    void UpdateOffsets(int32_t width, int32_t height) override;
    bool SetContentOrientation(DeviceOrientation::Type orientation) override;

    uint32_t GetClearColor() const override;
    uint8_t GetAlpha() const override;
    uint8_t SetAlpha(uint8_t alpha, bool multiply) override;

    void ContentToPixels(int32_t& x, int32_t& y, int32_t& width, int32_t& height) const override;
    int32_t GetRotation() const override;

    void SetClearColor(Real r, Real g, Real b, Real a);

    // Reads the pixel rectangle of the frame buffer bound now into the
    // bitmap's pixels as 8-bit RGBA, GL's bottom row first. False when the
    // bitmap is not a four-byte bitmap of at least that size.
    bool CaptureFrameBuffer(BufferBitmap& bitmap, int32_t x, int32_t y, int32_t width,
                            int32_t height) const;

    int32_t GetWindowWidth() const { return fWindowWidth; }
    int32_t GetWindowHeight() const { return fWindowHeight; }
    Real GetAlignmentOffsetX() const { return fAlignmentOffsetX; }
    Real GetAlignmentOffsetY() const { return fAlignmentOffsetY; }

    // scale * extent as a whole number of content units: truncated, except
    // that a product within float error of a whole number is that number
    // (479.99997 is 480, not 479).
    static int32_t ScreenContentExtent(Real scale, int32_t extent);

protected:
    void DidUpdateContentScale() override;

private:
    // Screen content size from the device size in the content orientation,
    // then the offsets.
    void UpdateScreenContent();

    Kel_Allocator* fAllocator;
    int32_t fRotation;      // degrees; nothing in the engine turns it yet
    uint8_t fAlpha;
    int32_t fWindowWidth;
    int32_t fWindowHeight;
    int32_t fScreenContentWidth;
    int32_t fScreenContentHeight;
    Real fAlignmentOffsetX;
    Real fAlignmentOffsetY;
    Real fClearColor[4];
};

} // namespace Kel

#endif
