/*
 * Maps each bitmap format, through a table, to its bytes per pixel, its channel byte positions and
 * the texture format it uploads as. Out-of-range formats read the undefined entry. It also
 * supplies the default behaviour of the PlatformBitmap virtuals (upright, unscaled, no properties,
 * 4-byte alignment, no-op locking) and the derived sizes, rotation and mask hit test, which are
 * built on Width, Height, GetFormat and GetBits.
 */
#include "Display/Textures/PlatformBitmap.h"

#include "Core/IntegerMath.h"

namespace Kel {

namespace {

struct FormatInfo
{
    uint8_t bytesPerPixel;
    int8_t alpha, red, green, blue;
    uint8_t textureFormat;
};

// Indexed by PlatformBitmap::Format. Every layout is in memory byte order,
// so the RGB and RGBA entries agree with what GL_RGB / GL_RGBA uploads read,
// and each other four-byte order maps to the texture format whose upload
// reads the same bytes (B,G,R,A is the texture's kBGRA).
const FormatInfo kFormats[PlatformBitmap::kNumFormats] = {
    {0, -1, -1, -1, -1, Texture::kRGBA},     // undefined
    {1, -1, -1, -1, -1, Texture::kLuminance}, // mask
    {3, -1, 0, 1, 2, Texture::kRGB},          // RGB
    {4, 3, 0, 1, 2, Texture::kRGBA},          // RGBA
    {4, 0, 1, 2, 3, Texture::kARGB},          // ARGB
    {4, 3, 0, 1, 2, Texture::kRGBA},          // decoded image RGBA
    {4, 3, 2, 1, 0, Texture::kBGRA},          // BGRA
    {2, -1, -1, -1, -1, 7},                   // two bytes: a texture format of its own
};

const FormatInfo& InfoFor(PlatformBitmap::Format format)
{
    // Any value at or past kNumFormats falls back to the undefined entry: 0 bytes per pixel and no
    // channels.
    return format < PlatformBitmap::kNumFormats ? kFormats[format] : kFormats[0];
}

} // anonymous namespace

uint32_t PlatformBitmap::BytesPerPixel(Format format)
{
    return InfoFor(format).bytesPerPixel;
}

bool PlatformBitmap::GetChannelIndices(Format format, int* alpha, int* red, int* green, int* blue)
{
    const FormatInfo& info = InfoFor(format);
    if (alpha)
    {
        *alpha = info.alpha;
    }
    if (red)
    {
        *red = info.red;
    }
    if (green)
    {
        *green = info.green;
    }
    if (blue)
    {
        *blue = info.blue;
    }
    // The result reports only whether an out pointer was supplied, not whether any channel exists.
    return alpha || red || green || blue;
}

int PlatformBitmap::RotationBetween(Orientation from, Orientation to)
{
    // The difference wraps to a signed byte. For example, from 1 to 0 gives -1, which is -90
    // degrees; a difference of 3 is the same as one quarter turn back, so it gives -90.
    int8_t d = (int8_t)(uint8_t)((int)to - (int)from);
    switch (d)
    {
    case 1:
    case 2:
    case -1:
    case -2:
        return d * 90;
    case 3:
        return -90;
    case -3:
        return 90;
    default:
        return 0;
    }
}

Texture::Format PlatformBitmap::TextureFormatFor(Format format)
{
    if (format >= kNumFormats)
    {
        return Texture::kRGBA;
    }
    return (Texture::Format)kFormats[format].textureFormat;
}

PlatformBitmap::PlatformBitmap()
    : fMagFilter(0), fMinFilter(0), fWrapX(0), fWrapY(0), fTextureScaleX(0.f), fTextureScaleY(0.f)
{
}

PlatformBitmap::~PlatformBitmap() {}

uint32_t PlatformBitmap::UprightWidth() const
{
    return Width();
}

uint32_t PlatformBitmap::UprightHeight() const
{
    return Height();
}

bool PlatformBitmap::WasScaled() const
{
    float scale = GetScale();
    // A scale within a narrow band around 1 counts as unscaled, so float rounding does not report
    // a change.
    return scale < 0.99999899f || scale > 1.00000095f;
}

float PlatformBitmap::GetScale() const
{
    return 1.f;
}

bool PlatformBitmap::IsProperty(uint32_t) const
{
    return false;
}

void PlatformBitmap::SetProperty(uint32_t, bool) {}

PlatformBitmap::Orientation PlatformBitmap::GetOrientation() const
{
    return DeviceOrientation::kPortrait;
}

uint32_t PlatformBitmap::GetByteAlignment() const
{
    return 4;
}

void PlatformBitmap::Lock() {}

void PlatformBitmap::Unlock() {}

size_t PlatformBitmap::NumBytes() const
{
    return (size_t)BytesPerPixel(GetFormat()) * Width() * Height();
}

size_t PlatformBitmap::NumTextureBytes(bool roundUpToPowerOf2) const
{
    // Example: a 100 × 60 RGBA bitmap rounded up is 128 × 64 × 4 = 32768 bytes.
    size_t w = Width();
    size_t h = Height();
    if (roundUpToPowerOf2)
    {
        w = NextPowerOf2((uint32_t)w);
        h = NextPowerOf2((uint32_t)h);
    }
    return BytesPerPixel(GetFormat()) * w * h;
}

int PlatformBitmap::GetUprightRotation() const
{
    Orientation orientation = GetOrientation();
    // An upright-bits property overrides the orientation, so no turn is needed.
    if (IsProperty(kIsBitsUpright) || DeviceOrientation::kPortrait == orientation)
    {
        return 0;
    }
    return RotationBetween(orientation, DeviceOrientation::kPortrait);
}

bool PlatformBitmap::HitTestAlpha(Kel_Allocator* allocator, int x, int y, uint8_t threshold)
{
    // The bounds check comes before Lock, so an outside point never locks or decodes the bitmap.
    if (x < 0 || y < 0 || (uint32_t)x >= Width() || (uint32_t)y >= Height())
    {
        return false;
    }

    bool result = false;
    Lock();
    const uint8_t* bits = GetBits(allocator);
    Format format = GetFormat();
    if (bits && kMask == format)
    {
        // For a mask BytesPerPixel is 1, so the offset is the row-major pixel index.
        size_t offset = ((size_t)y * Width() + (size_t)x) * BytesPerPixel(format);
        result = bits[offset] > threshold;
    }
    // Unlock runs on every path after Lock, even when there are no bits or the format is not a
    // mask.
    Unlock();
    return result;
}

} // namespace Kel
