// The two package loaders that find native plugins by module name, and
// their registration. (The class keeps the name it has on every platform;
// on Linux a plugin is a shared object instead of a framework.)
//
// The opener of module M is the symbol "luaopen_" + M with every "." turned
// into "_". SymbolLoader looks it up among the executable's own exported
// symbols; FrameworkSymbolLoader loads the shared object "Zolvin_" + that
// mangled name + ".so" from the plugins folder of the game (the folder
// "plugins" in the game's or bundle's folder) and looks it up there. Both
// refuse module names that hold anything but ASCII letters, digits, ".",
// "_" and "-", so a name can never reach outside the plugins folder. A
// loaded plugin is never unloaded: its functions live in Lua from then on.
#ifndef ZOLVIN_IOS_LOADER_H
#define ZOLVIN_IOS_LOADER_H

struct lua_State;

namespace Zolvin {

class IOSLoader
{
public:
    // Stores the host context under "ZolvinGlobalContext" (nothing for a
    // null context) and appends the two loaders to package.loaders.
    static void Register(lua_State* L, void* context);

    static int SymbolLoader(lua_State* L);
    static int FrameworkSymbolLoader(lua_State* L);

    // The folder plugins of L's game are loaded from; empty when L has no
    // game (a state not made by the runtime).
    static bool GetPluginsFolder(lua_State* L, char* buffer, unsigned long size);

    static bool IsValidModuleName(const char* name, unsigned long length);
};

} // namespace Zolvin

#endif
