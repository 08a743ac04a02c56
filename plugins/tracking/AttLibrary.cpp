/*
 * Opens plugin.att: a sentinel userdata holding a liveness cell is created with a finalizer,
 * anchored in the registry, and its cell becomes the light upvalue of request and getAdId. request
 * copies that cell into the tracking client's answer callback. When the state closes before the
 * answer comes, the finalizer invalidates the cell and the answer is dropped. The GC metatable
 * must exist before the sentinel is made, since the sentinel fetches it by name.
 */
#include "AttLibrary.h"

#include "MTrackingClient.h"
#include "PluginLibrary.h"

#include "Core/ValidityCell.h"
#include "Lua/LuaStackGuard.h"

#include <cstring>
#include <new>

namespace Zolvin {

const char AttLibrary::kName[] = "plugin.att";
const char AttLibrary::kEvent[] = "att";

namespace {

const char kSentinelMetatable[] = "att.state";

// The liveness of the state that opened the library (the light upvalue 1
// of its functions).
Kel::ValidityCell* Sentinel(lua_State* L, int index)
{
    return static_cast<Kel::ValidityCell*>(lua_touserdata(L, index));
}

} // anonymous namespace

// Runs when the sentinel is collected. It marks the cell invalid so the copies held by pending
// answers see the state closed. It then destroys the cell in place, because the cell was built by
// placement new and Lua frees only the block.
int AttLibrary::SentinelFinalizer(lua_State* L)
{
    if (Kel::ValidityCell* cell = Sentinel(L, 1))
    {
        cell->Invalidate();
        cell->~ValidityCell();
    }
    return 0;
}

int AttLibrary::request(lua_State* L)
{
    ZolvinLuaRef listener = ZolvinLuaIsListener(L, 1, kEvent) ? ZolvinLuaNewRef(L, 1) : nullptr;
    // The callback keeps its own copy of the cell, because the sentinel's block may be gone before
    // the answer comes.
    Kel::ValidityCell alive = *Sentinel(L, lua_upvalueindex(1));
    lua_State* main = ZolvinLuaGetZolvinThread(L);
    if (!main)
    {
        main = L;
    }
    MTrackingClient::Installed().RequestTrackingAuthorization([listener, alive, main](int status) {
        if (!listener || !alive.IsValid())
        {
            return; // no listener, or its state closed with it
        }
        ZolvinLuaNewEvent(main, kEvent);
        lua_pushstring(main, MTrackingClient::StatusName(status));
        lua_setfield(main, -2, "status");
        ZolvinLuaDispatchEvent(main, listener, 0);
        ZolvinLuaDeleteRef(main, listener);
    });
    return 0;
}

int AttLibrary::ValueForKey(lua_State* L)
{
    const char* key = lua_tostring(L, 2);
    if (key && 0 == strcmp(key, "status"))
    {
        lua_pushstring(L, MTrackingClient::StatusName(MTrackingClient::Installed().TrackingAuthorizationStatus()));
        return 1;
    }
    return 0;
}

int AttLibrary::Open(lua_State* L)
{
    ZolvinLuaInitializeGCMetatable(L, kSentinelMetatable, KEL_LUA_CHECKED(SentinelFinalizer));
    void* block = lua_newuserdata(L, sizeof(Kel::ValidityCell));
    new (block) Kel::ValidityCell(Kel::ValidityCell::Create());
    luaL_getmetatable(L, kSentinelMetatable);
    lua_setmetatable(L, -2);
    // Anchored: it is collected only when the state closes.
    lua_pushvalue(L, -1);
    lua_pushboolean(L, 1);
    lua_rawset(L, LUA_REGISTRYINDEX);

    // The sentinel's cell is the functions' light upvalue.
    Kel::ValidityCell* cell = static_cast<Kel::ValidityCell*>(block);
    lua_pop(L, 1);
    static const luaL_Reg kFunctions[] = {
        { "request", KEL_LUA_CHECKED(request) },
        { "getAdId", KEL_LUA_CHECKED(PluginLibrary::getAdvertisingId) },
        { nullptr, nullptr },
    };
    if (!ZolvinLibraryNew(L, kName, "com.vantor", 1, 1, kFunctions, cell))
    {
        return 0;
    }
    lua_pushcfunction(L, KEL_LUA_CHECKED(ValueForKey));
    ZolvinLibrarySetExtension(L, -2);
    return 1;
}

} // namespace Zolvin

ZOLVIN_API int luaopen_plugin_att(lua_State* L)
{
    return Zolvin::AttLibrary::Open(L);
}
