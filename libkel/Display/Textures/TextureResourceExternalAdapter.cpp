/*
 * Serves the Lua properties of external textures. ValueForKey resolves the key through a hash of
 * three names. For invalidate it pushes a cached C function, and width and height come from the
 * bitmap or else from the plugin's field callback. Any other key goes to the base texture adapter
 * first and then to the plugin. The adapter is one static instance, and GetUserData recognises
 * external textures by comparing a proxy's adapter with its address.
 */
#include "Display/Textures/TextureResourceExternalAdapter.h"

#include "Core/StringHash.h"
#include "Display/Objects/LuaDisplayArgs.h"
#include "Display/Textures/MTextureHost.h"
#include "Display/Textures/TextureFactory.h"
#include "Display/Textures/TextureResourceExternal.h"
#include "Lua/Lua.h"
#include "Lua/LuaArgs.h"
#include "Lua/LuaUserdataProxy.h"

extern "C" {
#include "lua.h"
}

namespace Kel {

namespace {

// The keys, in list order.
enum Key
{
    // The values are the indexes the string hash returns for kKeys, so the two lists must stay in
    // the same order.
    kWidth = 0,
    kHeight,
    kInvalidate,

    kKeyCount
};

const char* const kKeys[] = { "width", "height", "invalidate" };
static_assert(sizeof(kKeys) / sizeof(kKeys[0]) == kKeyCount, "one key per enumerator");

// texture:invalidate(): the plugin's pixels are uploaded again and the
// scene redraws with them at the next frame.
int Invalidate(lua_State* L)
{
    // MethodUserdata gives the resource of the calling userdata; when it yields null the method
    // does nothing and returns no values.
    TextureResource* resource = static_cast<TextureResource*>(
        LuaDisplayArgs::MethodUserdata<TextureResourceExternalAdapter>(L, "external texture"));
    if (resource)
    {
        resource->GetFactory().GetHost().Invalidate();
        if (Texture* texture = resource->GetTexture())
        {
            texture->Invalidate();
        }
    }
    return 0;
}

} // namespace

const TextureResourceExternalAdapter& TextureResourceExternalAdapter::Constant()
{
    static const TextureResourceExternalAdapter sAdapter;
    return sAdapter;
}

void* TextureResourceExternalAdapter::GetUserData(lua_State* L)
{
    LuaUserdataProxy* proxy = LuaUserdataProxy::ToProxy(L, 1);
    // Comparing adapter addresses rejects the proxies of every other adapter, base textures
    // included, before the static cast below.
    if (!proxy || proxy->GetAdapter() != &Constant())
    {
        return nullptr;
    }
    const TextureResourceExternal* resource = static_cast<const TextureResourceExternal*>(ResourceOf(*proxy));
    return resource ? resource->GetUserData() : nullptr;
}

int TextureResourceExternalAdapter::ValueForKey(const LuaUserdataProxy& proxy, lua_State* L, const char* key) const
{
    KEL_LUA_ENTRY(L);
    const TextureResourceExternal* resource = static_cast<const TextureResourceExternal*>(ResourceOf(proxy));
    if (!resource)
    {
        return KEL_LUA_RESULTS(0);
    }
    // A known key gives its enum index; any other result matches none of the branches and falls
    // through to the base adapter.
    const int index = TextureResourceExternalAdapter::GetHash(L)->Lookup(key);
    if (kInvalidate == index)
    {
        Lua::PushCachedFunction(L, KEL_LUA_CHECKED(Invalidate));
        return KEL_LUA_RESULTS(1);
    }
    if (kWidth == index || kHeight == index)
    {
        if (const PlatformBitmap* bitmap = resource->GetBitmap())
        {
            // For example, a bitmap 256 wide and 128 high gives texture.width 256 and
            // texture.height 128.
            lua_pushnumber(L, kWidth == index ? bitmap->Width() : bitmap->Height());
            return KEL_LUA_RESULTS(1);
        }
        // Without a bitmap, the plugin's field callback answers width and height itself.
        return KEL_LUA_RESULTS(resource->GetField(L, key));
    }
    // Base texture keys win over the plugin: the plugin is asked only when the base adapter pushed
    // no value (n is 0 or less).
    const int n = Super::Constant().ValueForKey(proxy, L, key);
    return KEL_LUA_RESULTS(n > 0 ? n : resource->GetField(L, key));
}

bool TextureResourceExternalAdapter::SetValueForKey(LuaUserdataProxy&, lua_State* L, const char*, int) const
{
    // The plugin's pixels are its own: every property is read-only.
    KEL_LUA_ENTRY(L);
    return false;
}

const StringHash* TextureResourceExternalAdapter::GetHash(lua_State*) const
{
    // Built once on first use and shared by every Lua state, since the state argument is ignored.
    static const StringHash sHash(nullptr, kKeys, kKeyCount, 1, 1, __FILE__, __LINE__);
    return &sHash;
}

} // namespace Kel
