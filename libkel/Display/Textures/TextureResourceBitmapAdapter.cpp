/*
 * Adds the image-texture keys preload, wrapX and wrapY to the Lua side of bitmap resources. Any
 * other key goes on to the base texture adapter, so image textures still answer filename, baseDir,
 * type and releaseSelf.
 */
#include "Display/Textures/TextureResourceBitmapAdapter.h"

#include "Core/StringHash.h"
#include "Display/Objects/LuaDisplayArgs.h"
#include "Display/Textures/TextureResourceBitmap.h"
#include "Lua/Lua.h"
#include "Lua/LuaArgs.h"
#include "Lua/LuaUserdataProxy.h"
#include "Renderer/RenderTypes.h"

extern "C" {
#include "lua.h"
}

namespace Kel {

namespace {

// The keys, in list order.
enum Key
{
    kPreload = 0,
    kWrapX,
    kWrapY,

    kKeyCount
};

// Each string's position must match its enumerator, because Lookup's result is compared with them.
const char* const kKeys[] = { "preload", "wrapX", "wrapY" };
static_assert(sizeof(kKeys) / sizeof(kKeys[0]) == kKeyCount, "one key per enumerator");

// texture:preload()
int Preload(lua_State* L)
{
    if (void* resource = LuaDisplayArgs::MethodUserdata<TextureResourceBitmapAdapter>(L, "image texture"))
    {
        // The userdata pointer holds a TextureResource, so it is cast back to that type before the
        // downcast to the bitmap resource.
        static_cast<TextureResourceBitmap*>(static_cast<TextureResource*>(resource))->Preload();
    }
    return 0;
}

} // namespace

const TextureResourceBitmapAdapter& TextureResourceBitmapAdapter::Constant()
{
    static const TextureResourceBitmapAdapter sAdapter;
    return sAdapter;
}

int TextureResourceBitmapAdapter::ValueForKey(const LuaUserdataProxy& proxy, lua_State* L, const char* key) const
{
    KEL_LUA_ENTRY(L);
    const TextureResource* resource = ResourceOf(proxy);
    // This check comes before the fallback to the base adapter, so a released image texture
    // answers no key at all, not even releaseSelf.
    if (!resource)
    {
        return KEL_LUA_RESULTS(0);
    }
    const int index = TextureResourceBitmapAdapter::GetHash(L)->Lookup(key);
    if (kPreload == index)
    {
        Lua::PushCachedFunction(L, KEL_LUA_CHECKED(Preload));
        return KEL_LUA_RESULTS(1);
    }
    if (kWrapX == index || kWrapY == index)
    {
        const Texture* texture = resource->GetTexture();
        // A resource without a texture reads both wrap keys as nil.
        if (!texture)
        {
            return KEL_LUA_RESULTS(0);
        }
        const Texture::Wrap wrap = kWrapX == index ? texture->GetWrapX() : texture->GetWrapY();
        // The wrap value is converted to the render-types enum, then to its Lua string name.
        lua_pushstring(L, RenderTypes::StringForTextureWrap(RenderTypes::Convert(wrap)));
        return KEL_LUA_RESULTS(1);
    }
    // Keys not handled here, and keys outside the list, go to the base adapter, which handles the
    // shared keys.
    return KEL_LUA_RESULTS(Super::Constant().ValueForKey(proxy, L, key));
}

const StringHash* TextureResourceBitmapAdapter::GetHash(lua_State*) const
{
    static const StringHash sHash(nullptr, kKeys, kKeyCount, 1, 1, __FILE__, __LINE__);
    return &sHash;
}

} // namespace Kel
