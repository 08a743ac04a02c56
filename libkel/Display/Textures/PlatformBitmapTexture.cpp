/*
 * A renderer texture whose size, format, sampling and pixels are all forwarded to a platform
 * bitmap. It holds no GPU-side storage of its own, so Allocate and Deallocate do nothing. Pixels
 * are fetched through the bitmap's GetBits with the texture's allocator and dropped through
 * FreeBits. The bitmap is deleted here only after AdoptBitmap.
 */
#include "Display/Textures/PlatformBitmapTexture.h"

#include "Display/Textures/PlatformBitmap.h"
#include "Renderer/RenderTypes.h"

namespace Kel {

PlatformBitmapTexture::PlatformBitmapTexture(Kel_Allocator* allocator, PlatformBitmap& bitmap)
    : Super(allocator), fBitmap(bitmap), fOwnsBitmap(false)
{
}

PlatformBitmapTexture::~PlatformBitmapTexture()
{
    if (fOwnsBitmap)
    {
        // Without adoption the bitmap belongs to someone else and is left alone.
        delete &fBitmap;
    }
}

void PlatformBitmapTexture::Allocate() {}

void PlatformBitmapTexture::Deallocate() {}

uint32_t PlatformBitmapTexture::GetWidth() const
{
    return fBitmap.Width();
}

uint32_t PlatformBitmapTexture::GetHeight() const
{
    return fBitmap.Height();
}

Texture::Format PlatformBitmapTexture::GetFormat() const
{
    return PlatformBitmap::TextureFormatFor(fBitmap.GetFormat());
}

Texture::Filter PlatformBitmapTexture::GetFilter() const
{
    // The texture's single filter comes from the bitmap's magnification filter; the min filter is
    // not consulted.
    return RenderTypes::Convert((RenderTypes::TextureFilter)fBitmap.GetMagFilter());
}

Texture::Wrap PlatformBitmapTexture::GetWrapX() const
{
    return RenderTypes::Convert((RenderTypes::TextureWrap)fBitmap.GetWrapX());
}

Texture::Wrap PlatformBitmapTexture::GetWrapY() const
{
    return RenderTypes::Convert((RenderTypes::TextureWrap)fBitmap.GetWrapY());
}

uint32_t PlatformBitmapTexture::GetSizeInBytes() const
{
    // The bitmap's byte count is narrowed to 32 bits for the renderer.
    return (uint32_t)fBitmap.NumBytes();
}

uint32_t PlatformBitmapTexture::GetByteAlignment() const
{
    return fBitmap.GetByteAlignment();
}

const uint8_t* PlatformBitmapTexture::GetData() const
{
    return fBitmap.GetBits(GetAllocator());
}

// Lets the bitmap drop its pixels after upload; a bitmap that cannot regenerate them may ignore
// this.
void PlatformBitmapTexture::ReleaseData()
{
    fBitmap.FreeBits();
}

} // namespace Kel
