// The Lua modules of the plugin interface that are compiled into the
// executable: the class modules and the built-in provider-based libraries
// with their stub base providers. A module's chunk is embedded under a file
// name (resources/lua/NAME.lua) and runs under its module name, which may
// hold dots that a file name may not.
#ifndef KEL_BUILT_IN_MODULES_H
#define KEL_BUILT_IN_MODULES_H

struct lua_State;

namespace Kel {

class BuiltInModules
{
public:
    // Pushes the chunk (status 0) or the load error (another status; a
    // chunk missing from this build is LUA_ERRFILE).
    static int Load(lua_State* L, const char* chunkName, const char* moduleName);
    // package.preload[moduleName] = a loader that runs the chunk with the
    // arguments of `require` and returns its result.
    static void RegisterPreload(lua_State* L, const char* moduleName, const char* chunkName);
};

} // namespace Kel

#endif
