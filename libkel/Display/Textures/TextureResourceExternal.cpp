/*
 * Wraps a plugin's texture callbacks as a texture resource. Create builds a CallbackBitmap from
 * the callbacks and context, applies the factory's texture defaults to it, puts a
 * PlatformBitmapTexture over it and wraps that texture. Lua field lookups, user data and teardown
 * all reach the plugin through that bitmap, recovered from the base class by a static cast.
 * Destroying the resource removes its name from the factory's external names.
 */
#include "Display/Textures/TextureResourceExternal.h"

#include "Display/Textures/PlatformBitmapTexture.h"
#include "Display/Textures/TextureFactory.h"

namespace Kel {

namespace {

const MLuaUserdataAdapter* sAdapter = nullptr;

} // anonymous namespace

void TextureResourceExternal::SetAdapter(const MLuaUserdataAdapter* adapter)
{
    sAdapter = adapter;
}

TextureResourceExternal* TextureResourceExternal::Create(TextureFactory& factory,
                                                         const Kel_TextureSourceCallbacks& callbacks,
                                                         void* context, bool pixelSized)
{
    CallbackBitmap* bitmap = new CallbackBitmap(callbacks, context);
    factory.ApplyTextureDefaults(*bitmap);
    PlatformBitmapTexture* texture = new PlatformBitmapTexture(factory.GetAllocator(), *bitmap);
    // The pixel-sized flag is set on the texture before the resource exists, so it is in place
    // from the first use.
    texture->SetPixelSized(pixelSized);
    return new TextureResourceExternal(factory, texture);
}

TextureResourceExternal::TextureResourceExternal(TextureFactory& factory,
                                                 PlatformBitmapTexture* texture)
    : Super(factory, texture, kTextureExternal)
{
}

TextureResourceExternal::~TextureResourceExternal()
{
    // Runs on every destruction, so the factory's external names never keep an entry for a
    // destroyed resource.
    GetFactory().RemoveExternalName(GetName());
}

void TextureResourceExternal::Teardown()
{
    GetCallbackBitmap().Finalize();
}

const MLuaUserdataAdapter* TextureResourceExternal::GetObjectAdapter() const
{
    return sAdapter;
}

int TextureResourceExternal::GetField(lua_State* L, const char* key) const
{
    return GetCallbackBitmap().GetField(L, key);
}

void* TextureResourceExternal::GetUserData() const
{
    return GetCallbackBitmap().GetUserData();
}

CallbackBitmap& TextureResourceExternal::GetCallbackBitmap() const
{
    // Made only by Create, always over a callback bitmap.
    return *static_cast<CallbackBitmap*>(GetBitmap());
}

} // namespace Kel
