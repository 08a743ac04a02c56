// Kel::TextureResourceBitmap: the texture resource of images, platform
// bitmaps, rendered text, the built-in textures and the off-screen targets
// of snapshots and captures (type 0).
#ifndef KEL_DISPLAY_TEXTURES_TEXTURERESOURCEBITMAP_H
#define KEL_DISPLAY_TEXTURES_TEXTURERESOURCEBITMAP_H

#include "Display/Textures/TextureResource.h"

namespace Kel {

class TextureResourceBitmap : public TextureResource
{
public:
    typedef TextureResource Super;

    // The Lua adapter of bitmap textures, installed by the graphics library.
    static void SetAdapter(const MLuaUserdataAdapter* adapter);

    // Over a platform bitmap, which the resource owns; pixelSized marks a
    // bitmap loaded through the image-suffix lookup (sized in device
    // pixels). Null for a null bitmap. A bitmap without pixels (a file that
    // holds no image) keeps its 0 x 0 size but draws through a 1 x 1
    // transparent texture.
    static TextureResourceBitmap* Create(TextureFactory& factory, PlatformBitmap* bitmap,
                                         bool pixelSized);
    // A texture without CPU pixels (a render target); with withBitmap also
    // an upright buffer bitmap of the same size for read-backs.
    static TextureResourceBitmap* CreateVolatile(TextureFactory& factory, uint32_t width,
                                                 uint32_t height, Texture::Format format,
                                                 Texture::Filter filter, Texture::Wrap wrap,
                                                 bool withBitmap);
    // A 1 x 1 texture whose bytes are all 0xFF.
    static TextureResourceBitmap* CreateDefault(TextureFactory& factory, Texture::Format format,
                                                Texture::Filter filter);
    // Over a video texture (camera frames), with no source set yet.
    static TextureResourceBitmap* CreateVideo(TextureFactory& factory);

public:
    TextureResourceBitmap(TextureFactory& factory, Texture* texture, PlatformBitmap* bitmap);
    TextureResourceBitmap(TextureFactory& factory, PlatformBitmapTexture* texture);
    ~TextureResourceBitmap() override;

public:
    const MLuaUserdataAdapter* GetObjectAdapter() const override;

    // texture:preload(): the renderer makes the GPU texture before the next
    // frame.
    void Preload();
};

} // namespace Kel

#endif // KEL_DISPLAY_TEXTURES_TEXTURERESOURCEBITMAP_H
