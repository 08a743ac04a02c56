// The built-in provider-based libraries ads, analytics and gameNetwork. They
// have no preload entry: `require` finds their openers among the program's
// exported symbols, as it would find a plugin linked into the program. Each
// opener registers the library's stub base provider and builds the library
// from its embedded Lua module; named providers come from plugins.
#include "ZolvinPlugin.h"

#include "PluginInterface/BuiltInModules.h"

using Kel::BuiltInModules;

namespace {

// Pushes the library's chunk for ZolvinLuaOpenModule; a chunk that does not
// load raises its error.
template <const char* kName>
int LoadLibraryChunk(lua_State* L)
{
    if (0 != BuiltInModules::Load(L, kName, kName))
    {
        return lua_error(L);
    }
    return 1;
}

template <const char* kName>
int Factory(lua_State* L)
{
    return ZolvinLuaOpenModule(L, LoadLibraryChunk<kName>);
}

constexpr char kAds[] = "ads";
constexpr char kAnalytics[] = "analytics";
constexpr char kGameNetwork[] = "gameNetwork";

int Open(lua_State* L, const char* providerModule, const char* providerChunk, lua_CFunction factory)
{
    BuiltInModules::RegisterPreload(L, providerModule, providerChunk);
    return ZolvinLibraryNewWithFactory(L, factory, nullptr, nullptr);
}

} // namespace

ZOLVIN_API int luaopen_ads(lua_State* L)
{
    return Open(L, "ZolvinProvider.ads", "ZolvinProvider_ads", Factory<kAds>);
}

ZOLVIN_API int luaopen_analytics(lua_State* L)
{
    return Open(L, "ZolvinProvider.analytics", "ZolvinProvider_analytics", Factory<kAnalytics>);
}

ZOLVIN_API int luaopen_gameNetwork(lua_State* L)
{
    return Open(L, "ZolvinProvider.gameNetwork", "ZolvinProvider_gameNetwork", Factory<kGameNetwork>);
}
