/*
 * A heap-backed bitmap that the engine sizes and fills itself. The constructor allocates width ×
 * height × bytes-per-pixel bytes, and the destructor frees them. FreeBits is a no-op, so GetBits
 * returns the same buffer for the bitmap's whole life. Flip and UndoPremultiply rewrite that
 * buffer in place, and properties are kept in a single byte.
 */
#include "Display/Textures/BufferBitmap.h"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace Kel {

BufferBitmap::BufferBitmap(Kel_Allocator*, uint32_t width, uint32_t height, Format format,
                           Orientation orientation)
    : Super(),
      fData(nullptr),
      fWidth(width),
      fHeight(height),
      fProperties(0),
      fFormat(format),
      fOrientation(orientation)
{
    // A zero width, height or byte count (an undefined format has 0 bytes per pixel) allocates
    // nothing and leaves fData null.
    size_t bytes = (size_t)BytesPerPixel(format) * width * height;
    if (bytes > 0)
    {
        fData = (uint8_t*)malloc(bytes);
    }
}

BufferBitmap::~BufferBitmap()
{
    free(fData);
}

const uint8_t* BufferBitmap::GetBits(Kel_Allocator*)
{
    return fData;
}

void BufferBitmap::FreeBits() {}

uint32_t BufferBitmap::Width() const
{
    return fWidth;
}

uint32_t BufferBitmap::Height() const
{
    return fHeight;
}

PlatformBitmap::Format BufferBitmap::GetFormat() const
{
    return fFormat;
}

uint32_t BufferBitmap::UprightWidth() const
{
    int angle = RotationBetween(fOrientation, DeviceOrientation::kPortrait);
    // Only a quarter turn either way swaps the sides; a 180-degree orientation keeps width as
    // width.
    return (90 == angle || -90 == angle) ? fHeight : fWidth;
}

uint32_t BufferBitmap::UprightHeight() const
{
    int angle = RotationBetween(fOrientation, DeviceOrientation::kPortrait);
    return (90 == angle || -90 == angle) ? fWidth : fHeight;
}

bool BufferBitmap::IsProperty(uint32_t mask) const
{
    return 0 != (fProperties & mask);
}

void BufferBitmap::SetProperty(uint32_t mask, bool on)
{
    if (on)
    {
        // fProperties is one byte, so only the low eight bits of a mask are stored.
        fProperties |= (uint8_t)mask;
    }
    else
    {
        fProperties &= (uint8_t)~mask;
    }
}

PlatformBitmap::Orientation BufferBitmap::GetOrientation() const
{
    return fOrientation;
}

void BufferBitmap::Flip(bool flipX, bool flipY)
{
    // A null buffer, or a request that flips neither axis, leaves the pixels untouched.
    if (!fData || !(flipX || flipY))
    {
        return;
    }

    const size_t bpp = BytesPerPixel(fFormat);
    const size_t rowBytes = bpp * fWidth;
    for (uint32_t y = 0; y < fHeight; y++)
    {
        uint32_t y2 = flipY ? fHeight - 1 - y : y;
        for (uint32_t x = 0; x < fWidth; x++)
        {
            uint32_t x2 = flipX ? fWidth - 1 - x : x;
            size_t a = y * rowBytes + x * bpp;
            size_t b = y2 * rowBytes + x2 * bpp;
            // Each pixel pair is swapped only from its lower offset, so it moves exactly once. For
            // example, with width 3 and flipX, x=0 swaps with x=2; at x=2 the test fails, and x=1
            // pairs with itself.
            if (a < b)
            {
                for (size_t i = 0; i < bpp; i++)
                {
                    std::swap(fData[a + i], fData[b + i]);
                }
            }
        }
    }
}

void BufferBitmap::UndoPremultiply()
{
    int alphaIndex = -1;
    // The alpha position is looked up before the guard; only four-byte formats with an alpha
    // channel get past it.
    GetChannelIndices(fFormat, &alphaIndex, nullptr, nullptr, nullptr);
    if (!fData || !Is4Byte(fFormat) || alphaIndex < 0)
    {
        return;
    }

    const size_t count = (size_t)fWidth * fHeight;
    uint8_t* p = fData;
    for (size_t i = 0; i < count; i++, p += 4)
    {
        uint8_t alpha = p[alphaIndex];
        if (0 == alpha)
        {
            continue;
        }
        // Example: alpha 128 gives s = 1.9921875, so a channel of 64 becomes 127.5, which
        // truncates to 127.
        float s = 255.f / alpha;
        for (int c = 0; c < 4; c++)
        {
            if (c != alphaIndex)
            {
                float value = s * p[c];
                p[c] = value >= 255.f ? 255 : (uint8_t)value;
            }
        }
    }
}

} // namespace Kel
