/*
 * Implements a texture without CPU pixels that records its size, format, filter and per-axis wrap
 * modes. It reports them back and invalidates itself whenever sampling state changes.
 */
#include "Renderer/TextureVolatile.h"

namespace Kel {

TextureVolatile::TextureVolatile(Kel_Allocator* allocator, uint32_t width, uint32_t height,
                                 Format format, Filter filter, Wrap wrapX, Wrap wrapY)
    : Super(allocator),
      fWidth(width),
      fHeight(height),
      fFormat(format),
      fFilter(filter),
      fWrapX(wrapX),
      fWrapY(wrapY)
{
}

uint32_t TextureVolatile::GetWidth() const
{
    return fWidth;
}

uint32_t TextureVolatile::GetHeight() const
{
    return fHeight;
}

Texture::Format TextureVolatile::GetFormat() const
{
    return fFormat;
}

Texture::Filter TextureVolatile::GetFilter() const
{
    return fFilter;
}

Texture::Wrap TextureVolatile::GetWrapX() const
{
    return fWrapX;
}

Texture::Wrap TextureVolatile::GetWrapY() const
{
    return fWrapY;
}

void TextureVolatile::SetFilter(Filter filter)
{
    fFilter = filter;
    // Unlike the base class, whose setters do nothing, each setter here stores the value and then
    // calls Invalidate.
    Invalidate();
}

void TextureVolatile::SetWrapX(Wrap wrap)
{
    fWrapX = wrap;
    Invalidate();
}

void TextureVolatile::SetWrapY(Wrap wrap)
{
    fWrapY = wrap;
    Invalidate();
}

} // namespace Kel
