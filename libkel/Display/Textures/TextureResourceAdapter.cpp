/*
 * Serves the Lua properties that every texture userdata shares: filename, baseDir, type and the
 * releaseSelf method. Each property read goes through ValueForKey, which turns the key into a
 * position in the key list through the hash from GetHash and then pushes the answer. The image and
 * canvas adapters derive from this class and pass the keys they do not know on to it. The
 * texture's resource is found through the userdata proxy, and ResourceOf gives null once the
 * texture has been released. WillFinalize cuts the link from resource to proxy when Lua collects
 * the userdata.
 */
#include "Display/Textures/TextureResourceAdapter.h"

#include "Display/Objects/LuaDisplayArgs.h"
#include "Display/Textures/TextureFactory.h"
#include "Display/Textures/TextureResource.h"
#include "Lua/Lua.h"
#include "Lua/LuaArgs.h"
#include "Lua/LuaConstant.h"
#include "Lua/LuaUserdataProxy.h"
#include "Core/StringHash.h"
#include "Platform/LuaLibSystem.h"

extern "C" {
#include "lua.h"
}

namespace Kel {

namespace {

// The keys, in list order.
enum Key
{
    kFilename = 0,
    kBaseDir,
    kType,
    kReleaseSelf,

    kKeyCount
};

// Lookup's result is compared with the enumerators, so each string must sit at its enumerator's
// position; the static_assert below checks only the count.
const char* const kKeys[] = { "filename", "baseDir", "type", "releaseSelf" };
static_assert(sizeof(kKeys) / sizeof(kKeys[0]) == kKeyCount, "one key per enumerator");


// texture:releaseSelf()
int ReleaseSelf(lua_State* L)
{
    // When no resource comes back, the call does nothing and gives Lua no results.
    TextureResource* resource =
        static_cast<TextureResource*>(LuaDisplayArgs::MethodUserdata<TextureResourceAdapter>(L, "texture"));
    if (resource)
    {
        // The finalize listeners that the release runs may release every
        // texture: the resource stays whole until the release is done.
        TextureFactory& factory = resource->GetFactory();
        // The reference holds the resource alive for the rest of this block, even if the release
        // inside drops the last other holder.
        TextureFactory::Reference keep = factory.Find(resource->GetName());
        resource->ReleaseSelf(L, LuaUserdataProxy::ToProxy(L, 1));
        // A texture that its userdata held goes now too, not at the next
        // frame.
        factory.DropLetGo();
    }
    return 0;
}

} // namespace

// A function-local static gives one shared instance, built on the first call.
const TextureResourceAdapter& TextureResourceAdapter::Constant()
{
    static const TextureResourceAdapter sAdapter;
    return sAdapter;
}

TextureResource* TextureResourceAdapter::ResourceOf(const LuaUserdataProxy& proxy)
{
    // The proxy's object is stored as a TextureResource pointer, so a plain static_cast recovers
    // it.
    return static_cast<TextureResource*>(proxy.GetObject());
}

const char* TextureResourceAdapter::TypeName(int type)
{
    switch (type)
    {
        case TextureResource::kTextureBitmap: return "image";
        case TextureResource::kTextureCanvas: return "canvas";
        case TextureResource::kTextureCapture: return "capture";
        case TextureResource::kTextureExternal: return "external";
        default: return "unknown";
    }
}

TextureResource* TextureResourceAdapter::ToResource(lua_State* L, int index)
{
    LuaUserdataProxy* proxy = LuaUserdataProxy::ToProxy(L, index);
    // This is null both when the value at index is not a proxy and when the proxy's resource has
    // been released.
    return proxy ? ResourceOf(*proxy) : nullptr;
}

int TextureResourceAdapter::ValueForKey(const LuaUserdataProxy& proxy, lua_State* L, const char* key) const
{
    KEL_LUA_ENTRY(L);
    const TextureResource* resource = ResourceOf(proxy);
    // A key outside the list yields a position that no case matches, so it reaches the default
    // case and pushes nothing.
    const int index = TextureResourceAdapter::GetHash(L)->Lookup(key);
    if (!resource && kReleaseSelf != index)
    {
        // A released texture answers only releaseSelf, which does nothing.
        return KEL_LUA_RESULTS(0);
    }
    switch (index)
    {
        case kFilename:
            // A resource without a name pushes nothing, so Lua reads the property as nil rather
            // than as a string.
            if (!resource->GetName())
            {
                return KEL_LUA_RESULTS(0);
            }
            lua_pushstring(L, resource->GetName());
            return KEL_LUA_RESULTS(1);
        case kBaseDir:
            // With filename it names this texture to display.newImage and
            // image paints.
            lua_pushlightuserdata(L, LuaConstant::Make(LuaLibSystem::GetDirectoryTokenBase(),
                                                       TextureFactory::kVirtualTexturesDirectory));
            return KEL_LUA_RESULTS(1);
        case kType:
            // The type goes through TypeName, so a type value that is not listed reads as
            // "unknown".
            lua_pushstring(L, TypeName(resource->GetType()));
            return KEL_LUA_RESULTS(1);
        case kReleaseSelf:
            // The method is pushed as a cached function and is not built anew on each read.
            Lua::PushCachedFunction(L, KEL_LUA_CHECKED(ReleaseSelf));
            return KEL_LUA_RESULTS(1);
        default:
            return KEL_LUA_RESULTS(0);
    }
}

bool TextureResourceAdapter::SetValueForKey(LuaUserdataProxy&, lua_State* L, const char*, int) const
{
    // Every texture property is read-only; the canvas adapter takes its own.
    KEL_LUA_ENTRY(L);
    return false;
}

void TextureResourceAdapter::WillFinalize(LuaUserdataProxy& proxy) const
{
    if (TextureResource* resource = ResourceOf(proxy))
    {
        resource->ProxyGone(proxy);
    }
}

const StringHash* TextureResourceAdapter::GetHash(lua_State*) const
{
    // The hash is built once from the key list and is shared by every texture that reads through
    // this adapter.
    static const StringHash sHash(nullptr, kKeys, kKeyCount, 0, 1, __FILE__, __LINE__);
    return &sHash;
}

} // namespace Kel
