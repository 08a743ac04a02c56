/*
 * Opens plugin.advertisingId: two functions that ask the installed tracking client on each call.
 * They are registered with an empty one-byte userdata as their single upvalue, and its metatable's
 * finalizer does nothing.
 */
#include "PluginLibrary.h"

#include "MTrackingClient.h"

#include "Lua/LuaStackGuard.h"

#include <string>

namespace Zolvin {

const char PluginLibrary::kName[] = "plugin.advertisingId";
const char PluginLibrary::kMetatableName[] = "advertisingId.library";

int PluginLibrary::Finalizer(lua_State*)
{
    return 0; // the cell holds nothing
}

int PluginLibrary::getAdvertisingId(lua_State* L)
{
    const std::string identifier = MTrackingClient::Installed().AdvertisingIdentifier();
    lua_pushlstring(L, identifier.data(), identifier.size());
    return 1;
}

int PluginLibrary::isTrackingEnabled(lua_State* L)
{
    lua_pushboolean(L, MTrackingClient::Installed().IsAdvertisingTrackingEnabled() ? 1 : 0);
    return 1;
}

int PluginLibrary::Open(lua_State* L)
{
    ZolvinLuaInitializeGCMetatable(L, kMetatableName, KEL_LUA_CHECKED(Finalizer));
    // A one-byte block only to carry the metatable; its contents are never read.
    lua_newuserdata(L, 1);
    luaL_getmetatable(L, kMetatableName);
    lua_setmetatable(L, -2);
    static const luaL_Reg kFunctions[] = {
        { "getAdvertisingId", KEL_LUA_CHECKED(getAdvertisingId) },
        { "isTrackingEnabled", KEL_LUA_CHECKED(isTrackingEnabled) },
        { nullptr, nullptr },
    };
    // The 1 makes the userdata on top the shared upvalue of both functions.
    luaL_openlib(L, kName, kFunctions, 1);
    return 1;
}

} // namespace Zolvin

ZOLVIN_API int luaopen_plugin_advertisingId(lua_State* L)
{
    return Zolvin::PluginLibrary::Open(L);
}
