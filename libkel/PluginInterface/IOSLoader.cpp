#include "PluginInterface/IOSLoader.h"

#include "ZolvinPlugin.h"

#include "Core/Log.h"
#include "Core/String.h"
#include "Lua/Lua.h"
#include "Lua/LuaArgs.h"
#include "Runtime/LuaContext.h"
#include "PlatformInterface/MPlatform.h"

#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <sys/stat.h>

namespace Zolvin {

namespace {

const char kPluginsFolderName[] = "plugins";

// Leaves the mangled name and "luaopen_" + it on the stack.
void PushOpenerNames(lua_State* L, const char* name)
{
    luaL_gsub(L, name, ".", "_");
    lua_pushfstring(L, "luaopen_%s", lua_tostring(L, -1));
}

// The executable's own exported symbol of that name, or null. A symbol of
// the same name in another shared object of the process does not count.
void* FindInExecutable(const char* symbol)
{
    static void* sProgram = dlopen(nullptr, RTLD_NOW); // the main program; never closed
    if (!sProgram)
    {
        return nullptr;
    }
    void* address = dlsym(sProgram, symbol);
    if (!address)
    {
        return nullptr;
    }
    Dl_info found;
    Dl_info engine;
    if (!dladdr(address, &found) || !dladdr(reinterpret_cast<void*>(&FindInExecutable), &engine)
        || found.dli_fbase != engine.dli_fbase)
    {
        return nullptr;
    }
    return address;
}

bool IsRegularFile(const std::string& path)
{
    struct stat info;
    return 0 == stat(path.c_str(), &info) && S_ISREG(info.st_mode);
}

} // namespace

void IOSLoader::Register(lua_State* L, void* context)
{
    ZolvinLuaInitializeContext(L, context, nullptr);
    ZolvinLuaInsertPackageLoader(L, SymbolLoader, -1);
    ZolvinLuaInsertPackageLoader(L, FrameworkSymbolLoader, -1);
}

bool IOSLoader::IsValidModuleName(const char* name, unsigned long length)
{
    if (!name || 0 == length)
    {
        return false;
    }
    for (unsigned long i = 0; i < length; ++i)
    {
        const char c = name[i];
        const bool valid = ('a' <= c && c <= 'z') || ('A' <= c && c <= 'Z') || ('0' <= c && c <= '9')
            || '.' == c || '_' == c || '-' == c;
        if (!valid)
        {
            return false;
        }
    }
    return true;
}

bool IOSLoader::GetPluginsFolder(lua_State* L, char* buffer, unsigned long size)
{
    const Kel::MPlatform* platform = Kel::LuaContext::GetPlatform(L);
    if (!platform || !buffer || 0 == size)
    {
        return false;
    }
    Kel::String folder(platform->GetAllocator());
    platform->PathForFile(nullptr, Kel::MPlatform::kResourceDir, 0, folder);
    const char* base = folder.GetString();
    if (!base || !*base)
    {
        return false;
    }
    const int n = snprintf(buffer, size, "%s/%s", base, kPluginsFolderName);
    return n > 0 && static_cast<unsigned long>(n) < size;
}

// What a loader that finds nothing returns is one line of `require`'s
// not-found message, in the form of Lua's own loaders ("\n\tno ...").

int IOSLoader::SymbolLoader(lua_State* L)
{
    size_t length = 0;
    const char* name = Kel::LuaArgs::CheckString(L, 1, &length);
    if (!IsValidModuleName(name, length))
    {
        return 0; // the plugin loader says why
    }
    PushOpenerNames(L, name);
    lua_CFunction opener = reinterpret_cast<lua_CFunction>(FindInExecutable(lua_tostring(L, -1)));
    if (opener)
    {
        lua_pushcfunction(L, opener);
    }
    else
    {
        lua_pushfstring(L, "\n\tno symbol '%s' exported by the program", lua_tostring(L, -1));
    }
    return 1;
}

int IOSLoader::FrameworkSymbolLoader(lua_State* L)
{
    size_t length = 0;
    const char* name = Kel::LuaArgs::CheckString(L, 1, &length);
    if (!IsValidModuleName(name, length))
    {
        // Nothing is looked up: such a name could reach outside the folder.
        lua_pushliteral(L, "\n\tno plugin for the module name '");
        lua_pushlstring(L, name, length); // whole, zero bytes included
        lua_pushliteral(L, "' (a plugin's module name holds only letters, digits, '.', '_' and '-')");
        lua_concat(L, 3);
        return 1;
    }
    char folder[4096];
    if (!GetPluginsFolder(L, folder, sizeof(folder)))
    {
        return 0; // a state without a game has no plugins
    }
    PushOpenerNames(L, name);
    const char* symbol = lua_tostring(L, -1);
    const std::string path = std::string(folder) + "/Zolvin_" + lua_tostring(L, -2) + ".so";
    if (!IsRegularFile(path))
    {
        lua_pushfstring(L, "\n\tno file '%s'", path.c_str());
        return 1;
    }
    // Bound at once, so that a plugin that needs a function the program
    // does not export fails here, with the loader's message, rather than at
    // its first call. Never closed: once its opener has run its functions
    // are in Lua, and unmapping its code would leave Lua calling into
    // nothing.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
    {
        const char* reason = dlerror();
        Kel_Log("WARNING: Could not load code in framework (%s)\n", path.c_str());
        lua_pushfstring(L, "\n\tno plugin loaded from '%s': %s", path.c_str(),
                        reason ? reason : "the dynamic loader gave no reason");
        return 1;
    }
    void* opener = dlsym(handle, symbol);
    if (opener)
    {
        lua_pushcfunction(L, reinterpret_cast<lua_CFunction>(opener));
    }
    else
    {
        lua_pushfstring(L, "\n\tno symbol '%s' in '%s'", symbol, path.c_str());
    }
    return 1;
}

} // namespace Zolvin
