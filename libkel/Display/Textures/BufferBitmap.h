// Kel::BufferBitmap: the engine's own bitmap over a heap buffer that it
// fills itself (captures, gradients, the container mask). The pixels stay
// until the bitmap dies; FreeBits() keeps them.
#ifndef KEL_DISPLAY_TEXTURES_BUFFERBITMAP_H
#define KEL_DISPLAY_TEXTURES_BUFFERBITMAP_H

#include "Display/Textures/PlatformBitmap.h"

namespace Kel {

class BufferBitmap : public PlatformBitmap
{
public:
    typedef PlatformBitmap Super;

public:
    // The buffer is not cleared. A size that cannot be allocated leaves no
    // pixels (GetBits() answers null).
    BufferBitmap(Kel_Allocator* allocator, uint32_t width, uint32_t height, Format format,
                 Orientation orientation);
    ~BufferBitmap() override;

public:
    const uint8_t* GetBits(Kel_Allocator* allocator) override;
    void FreeBits() override;
    uint32_t Width() const override;
    uint32_t Height() const override;
    Format GetFormat() const override;
    uint32_t UprightWidth() const override;
    uint32_t UprightHeight() const override;
    bool IsProperty(uint32_t mask) const override;
    void SetProperty(uint32_t mask, bool on) override;
    Orientation GetOrientation() const override;

public:
    uint8_t* WriteAccess() { return fData; }

    // Mirrors the pixels in place.
    void Flip(bool flipX, bool flipY);

    // Divides the colour channels of every pixel with non-zero alpha by its
    // alpha. Only formats with an alpha channel change; results above 255
    // (colour above alpha, which premultiplied pixels never hold) clamp.
    void UndoPremultiply();

private:
    uint8_t* fData;
    uint32_t fWidth;
    uint32_t fHeight;
    uint8_t fProperties;
    Format fFormat;
    Orientation fOrientation;
};

} // namespace Kel

#endif // KEL_DISPLAY_TEXTURES_BUFFERBITMAP_H
