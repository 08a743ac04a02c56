/*
 * Gives a non-display engine object a Lua userdata whose __index and __newindex forward string
 * keys to the proxy's adapter, with a "_properties" fallback that dumps the adapter's readable
 * keys as JSON pairs. The proxy's life is split between the registry reference taken in New
 * (dropped by Unanchor or Invalidate) and the userdata's __gc, which tells the adapter, drops any
 * reference left and deletes the proxy. Detach and Finalizer call WillFinalize only while both an
 * object and an adapter are set and then clear the object, so the adapter hears of the end at most
 * once.
 */
#include "Lua/LuaUserdataProxy.h"

#include "Core/String.h"
#include "Core/StringHash.h"
#include "Lua/Lua.h"
#include "Lua/LuaStackGuard.h"
#include "Lua/MLuaUserdataAdapter.h"
#include "ZolvinPlugin.h"

#include <cstring>

namespace Kel {

const char LuaUserdataProxy::kMetatableName[] = "LuaUserdataProxy";

bool MLuaUserdataAdapter::SetValueForKey(LuaUserdataProxy&, lua_State*, const char*, int) const
{
    return false;
}

void MLuaUserdataAdapter::WillFinalize(LuaUserdataProxy&) const
{
}

LuaUserdataProxy::LuaUserdataProxy(void* object)
:   fObject(object),
    fAdapter(nullptr),
    fReference(kNoReference)
{
}

LuaUserdataProxy::~LuaUserdataProxy()
{
}

LuaUserdataProxy* LuaUserdataProxy::New(lua_State* L, void* object)
{
    LuaUserdataProxy* proxy = new LuaUserdataProxy(object);
    Lua::PushUserdata(L, proxy, kMetatableName);
    // luaL_ref pops the userdata it anchors, so the stack is left as on entry.
    proxy->fReference = luaL_ref(L, LUA_REGISTRYINDEX);
    return proxy;
}

void LuaUserdataProxy::Push(lua_State* L) const
{
    lua_rawgeti(L, LUA_REGISTRYINDEX, fReference);
}

LuaUserdataProxy* LuaUserdataProxy::ToProxy(lua_State* L, int index)
{
    // Only userdata with this metatable: other userdata box other things.
    void** box = static_cast<void**>(Lua::TestUserdata(L, index, kMetatableName));
    return box ? static_cast<LuaUserdataProxy*>(*box) : nullptr;
}

void LuaUserdataProxy::Invalidate(lua_State* L)
{
    // Only a proxy not yet detached is detached here, so an inert adapter given to an earlier
    // Detach stays in place.
    if (fObject)
    {
        Detach();
    }
    if (kNoReference != fReference)
    {
        luaL_unref(L, LUA_REGISTRYINDEX, fReference);
        fReference = kNoReference;
    }
}

void LuaUserdataProxy::Detach(const MLuaUserdataAdapter* inert)
{
    if (fObject && fAdapter)
    {
        fAdapter->WillFinalize(*this);
    }
    fObject = nullptr;
    fAdapter = inert;
}

void LuaUserdataProxy::Unanchor(lua_State* L)
{
    if (kNoReference != fReference)
    {
        luaL_unref(L, LUA_REGISTRYINDEX, fReference);
        fReference = kNoReference;
    }
}

void LuaUserdataProxy::Initialize(lua_State* L)
{
    static const luaL_Reg kFunctions[] =
    {
        { "__index", KEL_LUA_CHECKED(IndexFromBase0) },
        { "__newindex", KEL_LUA_CHECKED(NewIndex) },
        { "__gc", KEL_LUA_CHECKED(Finalizer) },
        { nullptr, nullptr }
    };
    Lua::InitializeMetatable(L, kMetatableName, kFunctions);
}

// As a metamethod the userdata is at 1 and the key at 2, hence base 0.
int LuaUserdataProxy::IndexFromBase0(lua_State* L)
{
    return Index(L, 0);
}

int LuaUserdataProxy::Index(lua_State* L, int base)
{
    LuaUserdataProxy* proxy = ToProxy(L, base + 1);
    if (!proxy)
    {
        return 0;
    }
    const char* key = lua_tolstring(L, base + 2, nullptr);
    if (!key || !proxy->fAdapter)
    {
        return 0;
    }
    const int n = proxy->fAdapter->ValueForKey(*proxy, L, key);
    if (0 != n)
    {
        return n;
    }
    // The dump is a fallback: an adapter that answers "_properties" itself wins.
    if (0 == strcmp(key, "_properties"))
    {
        String text;
        if (proxy->DumpAdapterProperties(L, text) > 0)
        {
            lua_pushstring(L, text.GetString());
            return 1;
        }
    }
    return 0;
}

int LuaUserdataProxy::DumpAdapterProperties(lua_State* L, String& out) const
{
    // Without a key hash there is nothing to list: 0 pairs, and Index answers nil.
    const StringHash* hash = fAdapter->GetHash(L);
    if (!hash)
    {
        return 0;
    }
    enum { kPairBufferSize = 10240 };
    char buffer[kPairBufferSize];
    const char* const* keys = hash->GetKeys();
    int pairs = 0;
    for (uint32_t i = 0; i < hash->GetKeyCount(); ++i)
    {
        const char* key = keys[i];
        if (!key || strchr(key, '#'))
        {
            continue;
        }
        const int n = fAdapter->ValueForKey(*this, L, key);
        if (n <= 0)
        {
            continue;
        }
        buffer[0] = '\0';
        ZolvinLuaPropertyToJSON(L, -1, key, buffer, sizeof(buffer), 0);
        if (!out.IsEmpty() && buffer[0])
        {
            out.Append(", ");
        }
        out.Append(buffer);
        lua_pop(L, n);
        // Counts every key whose read pushed a value, even one converted to no text.
        ++pairs;
    }
    return pairs;
}

int LuaUserdataProxy::NewIndex(lua_State* L)
{
    LuaUserdataProxy* proxy = ToProxy(L, 1);
    if (!proxy)
    {
        return 0;
    }
    const char* key = lua_tolstring(L, 2, nullptr);
    if (key && proxy->fAdapter)
    {
        // A refused or non-string key is dropped without an error; __newindex returns nothing.
        proxy->fAdapter->SetValueForKey(*proxy, L, key, 3);
    }
    return 0;
}

int LuaUserdataProxy::Finalizer(lua_State* L)
{
    void** box = static_cast<void**>(luaL_checkudata(L, 1, kMetatableName));
    LuaUserdataProxy* proxy = static_cast<LuaUserdataProxy*>(*box);
    if (!proxy)
    {
        return 0;
    }
    *box = nullptr;
    if (proxy->fObject && proxy->fAdapter)
    {
        proxy->fAdapter->WillFinalize(*proxy);
    }
    proxy->fObject = nullptr;
    proxy->fAdapter = nullptr;
    if (kNoReference != proxy->fReference)
    {
        luaL_unref(L, LUA_REGISTRYINDEX, proxy->fReference);
        proxy->fReference = kNoReference;
    }
    delete proxy;
    return 0;
}

} // namespace Kel
