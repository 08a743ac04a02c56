/*
 * Implements a texture that owns a zero-filled CPU pixel buffer. The buffer's size comes from
 * width, height and format. It is allocated at construction and freed at destruction.
 */
#include "Renderer/TextureBitmap.h"

#include <cstdlib>

namespace Kel {

TextureBitmap::TextureBitmap(Kel_Allocator* allocator, uint32_t width, uint32_t height,
                             Format format, Filter filter)
    : Super(allocator),
      fWidth(width),
      fHeight(height),
      fFormat(format),
      fFilter(filter),
      fData(nullptr)
{
    // A format with no bytes per pixel, or a size past 32 bits, gives a size of 0 and so no
    // buffer.
    Allocate();
}

TextureBitmap::~TextureBitmap()
{
    Deallocate();
}

void TextureBitmap::Allocate()
{
    // Allocate does nothing while a buffer exists; after Deallocate it makes a fresh zeroed one.
    if (!fData)
    {
        uint32_t size = GetSizeInBytes();
        fData = size > 0 ? (uint8_t*)calloc(size, 1) : nullptr;
    }
}

void TextureBitmap::Deallocate()
{
    free(fData);
    fData = nullptr;
}

uint32_t TextureBitmap::GetWidth() const
{
    return fWidth;
}

uint32_t TextureBitmap::GetHeight() const
{
    return fHeight;
}

Texture::Format TextureBitmap::GetFormat() const
{
    return fFormat;
}

Texture::Filter TextureBitmap::GetFilter() const
{
    return fFilter;
}

const uint8_t* TextureBitmap::GetData() const
{
    return fData;
}

} // namespace Kel
