#include "Renderer/Texture.h"

namespace Kel {

uint32_t Texture::GetBytesPerPixel(Format format)
{
    switch (format)
    {
    case kLuminance:
        return 1;
    case kRGB:
        return 3;
    case kRGBA:
    case kARGB:
    case kBGRA:
    case kABGR:
        return 4;
    default:
        return 0;
    }
}

Texture::Texture(Kel_Allocator* allocator) : Super(allocator), fPixelSized(0), fRenderTarget(0) {}

CPUResource::ResourceType Texture::GetType() const
{
    return kTexture;
}

void Texture::Allocate() {}

void Texture::Deallocate() {}

Texture::Wrap Texture::GetWrapX() const
{
    return kClampToEdgeWrap;
}

Texture::Wrap Texture::GetWrapY() const
{
    return kClampToEdgeWrap;
}

uint32_t Texture::GetSizeInBytes() const
{
    // A size that does not fit 32 bits would wrap to a small buffer that the
    // pixel writers then overrun: such a texture has no pixels at all.
    uint64_t size = (uint64_t)GetWidth() * GetHeight() * GetBytesPerPixel(GetFormat());
    return size <= 0xFFFFFFFFu ? (uint32_t)size : 0;
}

uint32_t Texture::GetByteAlignment() const
{
    return 4;
}

const uint8_t* Texture::GetData() const
{
    return nullptr;
}

void Texture::ReleaseData() {}

void Texture::SetFilter(Filter) {}

void Texture::SetWrapX(Wrap) {}

void Texture::SetWrapY(Wrap) {}

} // namespace Kel
