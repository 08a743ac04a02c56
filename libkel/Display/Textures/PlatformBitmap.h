// Kel::PlatformBitmap: a block of pixels the engine can turn into a texture.
//
// The platform makes them from image files and rendered text; the engine
// makes its own (captures, gradients, the container mask) as BufferBitmaps.
// Pixels are read under Lock()/Unlock() through GetBits(), which may decode
// or render on first request; FreeBits() lets a bitmap drop them again after
// the renderer has uploaded them, to produce them anew on the next GetBits().
//
// Pixel rows are Width() * BytesPerPixel(GetFormat()) bytes long, top row
// first, as stored: the orientation tells how far the stored pixels are
// turned from upright, unless property kIsBitsUpright says they already
// stand upright.
#ifndef KEL_DISPLAY_TEXTURES_PLATFORMBITMAP_H
#define KEL_DISPLAY_TEXTURES_PLATFORMBITMAP_H

#include "Core/DeviceOrientation.h"
#include "Renderer/Texture.h"

#include <cstddef>
#include <cstdint>

struct Kel_Allocator;

namespace Kel {

class PlatformBitmap
{
public:
    // Byte order in memory of each format:
    //   1 kMask       one byte: coverage or grey
    //   2 kRGB        R, G, B
    //   3 kRGBA       R, G, B, A   (the engine's own RGBA buffers)
    //   4 kARGB       A, R, G, B
    //   5 kImageRGBA  R, G, B, A   (decoded images, premultiplied)
    //   6 kBGRA       B, G, R, A
    //   7 kTwoBytes   two bytes per pixel, no colour channels
    // Formats 3 and 5 share one layout, the one GL_RGBA uploads read and
    // captures read back, so every RGBA bitmap draws and traces the same.
    typedef enum _Format : uint8_t
    {
        kUndefined = 0,
        kMask,
        kRGB,
        kRGBA,
        kARGB,
        kImageRGBA,
        kBGRA,
        kTwoBytes,

        kNumFormats
    } Format;

    typedef DeviceOrientation::Type Orientation;

    typedef enum _PropertyMask : uint32_t
    {
        kIsPremultiplied = 0x1,      // colour channels are multiplied by alpha
        kIsFullResolution = 0x2,     // do not shrink to the screen, only to the texture limit
        kIsBitsUpright = 0x4,        // pixels stand upright whatever the orientation says
        kIsImageSuffixVariant = 0x8, // loaded through the display's image-suffix lookup
    } PropertyMask;

public:
    static uint32_t BytesPerPixel(Format format);

    // Byte position of each channel inside a pixel, -1 where absent; null
    // outs are skipped. True when at least one out was given.
    static bool GetChannelIndices(Format format, int* alpha, int* red, int* green, int* blue);

    static bool Is4Byte(Format format) { return format >= kRGBA && format <= kBGRA; }

    // Signed degrees that turn orientation from into to (0 when equal or
    // when the two are not a whole number of quarter turns apart).
    static int RotationBetween(Orientation from, Orientation to);

    // The texture format a texture over a bitmap of this format reports.
    static Texture::Format TextureFormatFor(Format format);

public:
    PlatformBitmap();
    virtual ~PlatformBitmap();

    PlatformBitmap(const PlatformBitmap&) = delete;
    PlatformBitmap& operator=(const PlatformBitmap&) = delete;

public:
    // Null when there are no pixels (failed decode, failed allocation).
    virtual const uint8_t* GetBits(Kel_Allocator* allocator) = 0;
    virtual void FreeBits() = 0;
    virtual uint32_t Width() const = 0;
    virtual uint32_t Height() const = 0;
    virtual Format GetFormat() const = 0;
    virtual uint32_t UprightWidth() const;
    virtual uint32_t UprightHeight() const;
    virtual bool WasScaled() const;
    virtual float GetScale() const;
    virtual bool IsProperty(uint32_t mask) const;
    virtual void SetProperty(uint32_t mask, bool on);
    virtual Orientation GetOrientation() const;
    virtual uint32_t GetByteAlignment() const;
    virtual void Lock();
    virtual void Unlock();

public:
    size_t NumBytes() const;
    size_t NumTextureBytes(bool roundUpToPowerOf2) const;
    bool IsLandscape() const { return UprightWidth() > UprightHeight(); }

    // Degrees by which the stored pixels must turn to stand upright.
    int GetUprightRotation() const;

    // Mask hit test: whether the mask byte at (x, y) is above threshold.
    // Only one-byte masks answer true; outside the bitmap is false.
    bool HitTestAlpha(Kel_Allocator* allocator, int x, int y, uint8_t threshold);

public:
    // Sampling wanted for textures made from this bitmap, as
    // Kel::RenderTypes values (filter 0 linear, 1 nearest; wrap 0 clamp,
    // 1 repeat, 2 mirrored repeat).
    uint8_t GetMagFilter() const { return fMagFilter; }
    uint8_t GetMinFilter() const { return fMinFilter; }
    uint8_t GetWrapX() const { return fWrapX; }
    uint8_t GetWrapY() const { return fWrapY; }
    void SetMagFilter(uint8_t value) { fMagFilter = value; }
    void SetMinFilter(uint8_t value) { fMinFilter = value; }
    void SetWrapX(uint8_t value) { fWrapX = value; }
    void SetWrapY(uint8_t value) { fWrapY = value; }

    float GetTextureScaleX() const { return fTextureScaleX; }
    float GetTextureScaleY() const { return fTextureScaleY; }
    void SetTextureScale(float x, float y)
    {
        fTextureScaleX = x;
        fTextureScaleY = y;
    }

private:
    uint8_t fMagFilter;
    uint8_t fMinFilter;
    uint8_t fWrapX;
    uint8_t fWrapY;
    float fTextureScaleX;
    float fTextureScaleY;
};

} // namespace Kel

#endif // KEL_DISPLAY_TEXTURES_PLATFORMBITMAP_H
