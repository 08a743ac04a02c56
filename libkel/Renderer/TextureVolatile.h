/*
 * Declares a pixel-less texture with size and format fixed at construction, while filter and wrap
 * modes can change. It does not override GetData, so it reports the base class's null pixel
 * pointer.
 */
#ifndef KEL_RENDERER_TEXTUREVOLATILE_H
#define KEL_RENDERER_TEXTUREVOLATILE_H

#include "Renderer/Texture.h"

namespace Kel {

// A texture without CPU pixels: the colour target of a frame buffer object.
class TextureVolatile : public Texture
{
public:
    typedef Texture Super;

public:
    TextureVolatile(Kel_Allocator* allocator, uint32_t width, uint32_t height, Format format,
                    Filter filter, Wrap wrapX, Wrap wrapY);

public:
    uint32_t GetWidth() const override;
    uint32_t GetHeight() const override;
    Format GetFormat() const override;
    Filter GetFilter() const override;
    Wrap GetWrapX() const override;
    Wrap GetWrapY() const override;
    void SetFilter(Filter filter) override;
    void SetWrapX(Wrap wrap) override;
    void SetWrapY(Wrap wrap) override;

private:
    uint32_t fWidth;
    uint32_t fHeight;
    Format fFormat;
    Filter fFilter;
    // Wrap modes are stored per axis instead of using Texture's clamp-only defaults.
    Wrap fWrapX;
    Wrap fWrapY;
};

} // namespace Kel

#endif // KEL_RENDERER_TEXTUREVOLATILE_H
