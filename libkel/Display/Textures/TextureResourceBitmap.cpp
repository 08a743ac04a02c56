/*
 * Builds the resources of image-like textures and gives them their Lua adapter. Each factory
 * function creates a renderer texture, and sometimes a platform bitmap as well, from the factory's
 * allocator, then wraps them in a resource of kind kTextureBitmap. The adapter lives in a static
 * that the graphics library sets through SetAdapter. GetObjectAdapter returns that static to each
 * resource, so until the adapter is set it returns null. Preload passes the resource's name to the
 * factory's preload queue.
 */
#include "Display/Textures/TextureResourceBitmap.h"

#include "Display/Textures/BufferBitmap.h"
#include "Display/Textures/PlatformBitmapTexture.h"
#include "Display/Textures/TextureFactory.h"
#include "Display/Textures/VideoTestPatternTexture.h"
#include "Renderer/TextureBitmap.h"
#include "Renderer/TextureVolatile.h"

#include <cstring>

namespace Kel {

namespace {

// Shared by every bitmap resource. It stays null until SetAdapter runs.
const MLuaUserdataAdapter* sAdapter = nullptr;

} // anonymous namespace

void TextureResourceBitmap::SetAdapter(const MLuaUserdataAdapter* adapter)
{
    sAdapter = adapter;
}

TextureResourceBitmap* TextureResourceBitmap::Create(TextureFactory& factory, PlatformBitmap* bitmap,
                                                     bool pixelSized)
{
    // A null bitmap gives a null resource, and no texture is made for it.
    if (!bitmap)
    {
        return nullptr;
    }
    if (0 == bitmap->Width() || 0 == bitmap->Height())
    {
        // A file that holds no image: its size stays the bitmap's (0 x 0),
        // and what draws with it draws nothing, not the black of a texture
        // without pixels.
        TextureBitmap* clear = new TextureBitmap(factory.GetAllocator(), 1, 1, Texture::kRGBA, Texture::kNearest);
        // WriteAccess can be null, so the texture is cleared only when there is CPU memory to
        // write to.
        if (clear->WriteAccess())
        {
            memset(clear->WriteAccess(), 0, clear->GetSizeInBytes());
        }
        // The empty bitmap stays with the resource, so the reported size is still the bitmap's own
        // 0 x 0 and not the 1 x 1 of the texture.
        return new TextureResourceBitmap(factory, clear, bitmap);
    }
    // In this case the texture takes its pixels and its size from the bitmap.
    PlatformBitmapTexture* texture = new PlatformBitmapTexture(factory.GetAllocator(), *bitmap);
    texture->SetPixelSized(pixelSized);
    return new TextureResourceBitmap(factory, texture);
}

TextureResourceBitmap* TextureResourceBitmap::CreateVolatile(TextureFactory& factory, uint32_t width,
                                                             uint32_t height, Texture::Format format,
                                                             Texture::Filter filter,
                                                             Texture::Wrap wrap, bool withBitmap)
{
    Kel_Allocator* allocator = factory.GetAllocator();
    // The one wrap value is passed for both axes, so a volatile texture always wraps the same way
    // in x and in y.
    Texture* texture = new TextureVolatile(allocator, width, height, format, filter, wrap, wrap);
    PlatformBitmap* bitmap = nullptr;
    if (withBitmap)
    {
        // The bitmap's pixel format comes from the texture's format, so that read-backs match the
        // texture byte for byte.
        bitmap = new BufferBitmap(allocator, width, height, BitmapFormatForTextureFormat(format),
                                  DeviceOrientation::kPortrait);
    }
    return new TextureResourceBitmap(factory, texture, bitmap);
}

TextureResourceBitmap* TextureResourceBitmap::CreateDefault(TextureFactory& factory,
                                                            Texture::Format format,
                                                            Texture::Filter filter)
{
    TextureBitmap* texture = new TextureBitmap(factory.GetAllocator(), 1, 1, format, filter);
    if (texture->WriteAccess())
    {
        // Every byte is set to 0xFF whatever the format, so for RGBA this gives one opaque white
        // pixel.
        memset(texture->WriteAccess(), 0xFF, texture->GetSizeInBytes());
    }
    return new TextureResourceBitmap(factory, texture, nullptr);
}

TextureResourceBitmap* TextureResourceBitmap::CreateVideo(TextureFactory& factory)
{
    // The CPU half holds a test pattern; the platform's GPU half fills the
    // texture with the camera's picture once a camera delivers one, and
    // shows the pattern until then or where there is no camera at all.
    return new TextureResourceBitmap(factory, new VideoTestPatternTexture(factory.GetAllocator()),
                                     nullptr);
}

// This constructor takes a separate texture and bitmap, either of which may be absent as the
// callers show: no bitmap for the default and video textures, and no bitmap for a volatile texture
// unless withBitmap is set.
TextureResourceBitmap::TextureResourceBitmap(TextureFactory& factory, Texture* texture,
                                             PlatformBitmap* bitmap)
    : Super(factory, texture, bitmap, kTextureBitmap)
{
}

// This constructor takes a texture that already carries its platform bitmap, so no separate bitmap
// is passed.
TextureResourceBitmap::TextureResourceBitmap(TextureFactory& factory, PlatformBitmapTexture* texture)
    : Super(factory, texture, kTextureBitmap)
{
}

TextureResourceBitmap::~TextureResourceBitmap() {}

const MLuaUserdataAdapter* TextureResourceBitmap::GetObjectAdapter() const
{
    return sAdapter;
}

void TextureResourceBitmap::Preload()
{
    // The queue is keyed by name, so the resource is found again through the factory when the
    // preload runs.
    GetFactory().QueuePreload(GetName());
}

} // namespace Kel
