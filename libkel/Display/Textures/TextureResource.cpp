/*
 * Implements the resource's ownership rules. A constructor given a texture counts it in the
 * factory's texture memory, and the destructor subtracts it under the same test, so the two always
 * match. When the resource dies, the bitmap is deleted here or handed to the bitmap texture, the
 * texture goes to the factory's release queue, and any Lua proxy goes to the factory. On the Lua
 * side, PushProxy makes or reuses a userdata, ProxyGone runs when Lua collects it, and ReleaseSelf
 * makes it inert before the retained entry, and perhaps the resource, goes.
 */
#include "Display/Textures/TextureResource.h"

#include "Display/Textures/PlatformBitmapTexture.h"
#include "Display/Textures/TextureFactory.h"
#include "Lua/LuaUserdataProxy.h"

namespace Kel {

PlatformBitmap::Format TextureResource::BitmapFormatForTextureFormat(Texture::Format format)
{
    switch (format)
    {
    case Texture::kRGB:
        return PlatformBitmap::kRGB;
    case Texture::kARGB:
        return PlatformBitmap::kARGB;
    case Texture::kBGRA:
        return PlatformBitmap::kBGRA;
    default:
        return PlatformBitmap::kRGBA;
    }
}

TextureResource::TextureResource(TextureFactory& factory, Texture* texture, PlatformBitmap* bitmap,
                                 Type type)
    : fName(),
      fFactory(factory),
      fTexture(texture),
      fBitmap(bitmap),
      fBitmapTexture(nullptr),
      fType(type),
      fProxy(nullptr),
      fCountedBytes(0)
{
    // Without a texture nothing is counted, and the destructor tests the same pointer, so nothing
    // is subtracted either.
    if (fTexture)
    {
        factory.AddTextureMemory(*this);
    }
}

TextureResource::TextureResource(TextureFactory& factory, PlatformBitmapTexture* texture, Type type)
    : fName(),
      fFactory(factory),
      fTexture(texture),
      fBitmap(texture ? &texture->GetBitmap() : nullptr),
      fBitmapTexture(texture),
      fType(type),
      fProxy(nullptr),
      fCountedBytes(0)
{
    if (fTexture)
    {
        factory.AddTextureMemory(*this);
    }
}

TextureResource::~TextureResource()
{
    if (fTexture)
    {
        fFactory.RemoveTextureMemory(*this);
    }

    // A texture over the bitmap may still have an upload queued: the bitmap
    // then goes with the texture, never before it.
    if (fBitmapTexture)
    {
        fBitmapTexture->AdoptBitmap();
    }
    else
    {
        delete fBitmap;
    }
    fBitmap = nullptr;

    if (fTexture)
    {
        fFactory.QueueRelease(fTexture);
        fTexture = nullptr;
    }
    ReleaseProxy();
}

void TextureResource::Render(Renderer&) {}

void TextureResource::Teardown() {}

void TextureResource::ReleaseLuaReferences(lua_State*) {}

uint32_t TextureResource::GetWidth() const
{
    if (fBitmap)
    {
        return fBitmap->Width();
    }
    return fTexture ? fTexture->GetWidth() : 0;
}

uint32_t TextureResource::GetHeight() const
{
    if (fBitmap)
    {
        return fBitmap->Height();
    }
    return fTexture ? fTexture->GetHeight() : 0;
}

void TextureResource::PushProxy(lua_State* L)
{
    if (fProxy && !fProxy->IsAnchored())
    {
        // Its userdata cannot be pushed; it lives on with the Lua code that
        // holds it, and keeps this resource until collected.
        fProxy = nullptr;
    }
    if (!fProxy)
    {
        fProxy = LuaUserdataProxy::New(L, this);
        fProxy->SetAdapter(GetObjectAdapter());
    }
    fProxy->Push(L);
}

void TextureResource::ReleaseProxy()
{
    if (fProxy)
    {
        // fProxy is cleared before the factory call, so a second ReleaseProxy during it finds no
        // proxy and releases nothing twice.
        LuaUserdataProxy* proxy = fProxy;
        fProxy = nullptr;
        fFactory.ReleaseProxy(proxy);
    }
}

void TextureResource::ProxyGone(LuaUserdataProxy& proxy)
{
    // An older proxy, handed to Lua earlier, leaves fProxy alone but still reaches LetGo, so the
    // factory drops the texture it held for that userdata.
    if (fProxy == &proxy)
    {
        fProxy = nullptr;
    }
    fFactory.LetGo(proxy);
}

void TextureResource::ReleaseSelf(lua_State* L, LuaUserdataProxy* via)
{
    // A via equal to fProxy is released by ReleaseProxy below; only an older one needs its own
    // release here.
    if (via && via != fProxy)
    {
        fFactory.ReleaseProxy(via);
    }
    ReleaseProxy();
    ReleaseLuaReferences(L);
    // The name must outlive the erase that may delete this resource.
    String name(GetName());
    fFactory.Release(name.GetString());
}

} // namespace Kel
