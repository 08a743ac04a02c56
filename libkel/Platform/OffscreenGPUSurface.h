// A surface over a frame buffer object whose colour attachment is an RGBA
// texture, the size of a parent surface. Used where drawing must land in a
// texture instead of on screen (off-screen rendering, headless runs).
//
// The texture is allocated at the next power of two of each side, since
// ES 2 only guarantees complete frame buffers and full texture support for
// those; drawing uses the width x height corner from the origin. Sides
// above kMaxSide get no frame buffer at all (GetTextureName() is 0), and the
// platform's factory answers no surface then.
//
// The GL context must be current when the surface is made and destroyed.
#ifndef KEL_PLATFORM_OFFSCREEN_GPU_SURFACE_H
#define KEL_PLATFORM_OFFSCREEN_GPU_SURFACE_H

#include "Platform/PlatformSurface.h"

namespace Kel
{

class OffscreenGPUSurface : public PlatformSurface
{
public:
    enum { kMaxSide = 3379 };

    explicit OffscreenGPUSurface(const PlatformSurface& parent);
    ~OffscreenGPUSurface() override;

    // Binds the frame buffer.
    void SetCurrent() override;
    // Nothing to present: the pixels stay in the texture.
    void Flush() override;
    int Width() const override { return fWidth; }
    int Height() const override { return fHeight; }

    unsigned GetFrameBufferName() const { return fFrameBuffer; }
    // 0 when the surface could not be made.
    unsigned GetTextureName() const { return fTexture; }
    bool IsValid() const { return 0 != fTexture; }

    // The sides the texture is allocated with.
    static int TextureSide(int side);

private:
    int fWidth;
    int fHeight;
    unsigned fFrameBuffer;
    unsigned fTexture;
};

} // namespace Kel

#endif
