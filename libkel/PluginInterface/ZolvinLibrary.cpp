// The ZolvinLibrary functions of the plugin interface: library tables that
// are instances of the Lua class ZolvinLibrary, provider classes, and calls
// into libraries by name; plus the event keys, ZolvinLog and the version.
//
// The class modules themselves are Lua (ZolvinPrototype, ZolvinLibrary,
// ZolvinProvider), embedded in the executable and reached through
// package.preload; every call into them is protected.
#include "ZolvinPlugin.h"

#include "PluginInterface/BuiltInModules.h"
#include "Core/Log.h"
#include "Lua/Lua.h"
#include "PluginInterface/PluginEntry.h"

#include <initializer_list>
#include <string>

using Kel::Lua;
using Kel::PluginEntry;
using Kel::PluginEntryVoid;

namespace {

// Whether the value at index is an instance of ZolvinLibrary, asked of its
// own instanceOf method through a protected call. The stack is unchanged.
bool IsLibraryInstance(lua_State* L, int index)
{
    index = Lua::Normalize(L, index);
    if (!lua_istable(L, index))
    {
        return false;
    }
    lua_getfield(L, index, "instanceOf");
    if (!lua_isfunction(L, -1))
    {
        lua_pop(L, 1);
        return false;
    }
    lua_pushvalue(L, index);
    if (!Lua::PushModule(L, ZolvinLibraryClassName()))
    {
        lua_pop(L, 2);
        return false;
    }
    bool result = false;
    if (0 == Lua::DoCall(L, 2, 1))
    {
        result = lua_toboolean(L, -1);
        lua_pop(L, 1);
    }
    return result;
}

// The preload loader of a provider base module "ZolvinProvider.<library>":
// a class derived from ZolvinProvider, named after the module.
int DefineProviderClass(lua_State* L)
{
    const char* moduleName = lua_tostring(L, 1);
    if (!moduleName || !Lua::PushModule(L, "ZolvinProvider"))
    {
        return 0;
    }
    if (!lua_istable(L, -1))
    {
        lua_pop(L, 1);
        Kel_Log("ERROR: Could not define a new provider class (%s).\n", moduleName);
        return 0;
    }
    lua_getfield(L, -1, "newClass");
    lua_insert(L, -2); // newClass, ZolvinProvider
    lua_pushstring(L, moduleName);
    if (0 != Lua::DoCall(L, 2, 1))
    {
        Kel_Log("ERROR: Could not define a new provider class (%s).\n", moduleName);
        return 0;
    }
    return 1;
}

// The library module's value on top replaced by its field key; nil when the
// value cannot be indexed.
void ReplaceByField(lua_State* L, const char* key)
{
    if (key && (lua_istable(L, -1) || lua_isuserdata(L, -1)))
    {
        lua_getfield(L, -1, key);
    }
    else
    {
        lua_pushnil(L);
    }
    lua_remove(L, -2);
}

} // namespace

// ----------------------------------------------------------------------------
// Libraries

void ZolvinLibraryInitialize(lua_State* L)
{
    PluginEntryVoid(__func__, [&] {
        // ZolvinArgs: the argument checks the class modules report with.
        for (const char* name : { "ZolvinArgs", "ZolvinPrototype", "ZolvinLibrary", "ZolvinProvider" })
        {
            Kel::BuiltInModules::RegisterPreload(L, name, name);
        }
    });
}

const char* ZolvinLibraryClassName(void)
{
    return "ZolvinLibrary";
}

int ZolvinLibraryNew(lua_State* L, const char* name, const char* publisherId, int version, int revision,
                     const ZolvinLuaFunction functions[], void* userData)
{
    return PluginEntry(__func__, 0, [&] {
        lua_createtable(L, 0, 8);
        Lua::SetFunctions(L, functions, userData, "library", name);
        if (name)
        {
            lua_pushstring(L, name);
            lua_setfield(L, -2, "name");
        }
        else
        {
            Kel_Log("ERROR: %s must have a 'name' parameter.\n", "ZolvinLibraryNew");
        }
        if (publisherId)
        {
            lua_pushstring(L, publisherId);
            lua_setfield(L, -2, "publisherId");
        }
        else
        {
            Kel_Log("ERROR: %s must have a 'publisherId' parameter.\n", "ZolvinLibraryNew");
        }
        lua_pushinteger(L, version);
        lua_setfield(L, -2, "version");
        lua_pushinteger(L, revision);
        lua_setfield(L, -2, "revision");

        if (!Lua::PushModule(L, ZolvinLibraryClassName()))
        {
            return 1; // the plain table
        }
        if (!lua_istable(L, -1))
        {
            lua_pop(L, 1);
            return 1;
        }
        // ZolvinLibrary:new(t) makes t itself the instance; a failure (a bad
        // property, a provider that cannot load) was reported by the call
        // and the table is still the library.
        lua_getfield(L, -1, "new");
        lua_insert(L, -2);  // new, ZolvinLibrary
        lua_pushvalue(L, -3);
        if (0 == Lua::DoCall(L, 2, 1))
        {
            lua_pop(L, 1);
        }
        return 1;
    });
}

int ZolvinLibraryNewWithFactory(lua_State* L, lua_CFunction factory, const ZolvinLuaFunction functions[], void* userData)
{
    return PluginEntry(__func__, 0, [&] {
        if (!factory)
        {
            return 0;
        }
        const int n = factory(L);
        if (n <= 0)
        {
            return 0;
        }
        if (!IsLibraryInstance(L, -1))
        {
            // The factory's results sit on top, whatever it did below them.
            lua_pop(L, n < lua_gettop(L) ? n : lua_gettop(L));
            return 0;
        }
        if (functions)
        {
            // The library's own name, for the error line of a hole in the list.
            lua_pushliteral(L, "name");
            lua_rawget(L, -2);
            const std::string name = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
            lua_pop(L, 1);
            Lua::SetFunctions(L, functions, userData, "library", name.c_str());
        }
        return 1;
    });
}

void ZolvinLibrarySetExtension(lua_State* L, int index)
{
    PluginEntryVoid(__func__, [&] {
        index = Lua::Normalize(L, index);
        if (lua_isfunction(L, -1) && IsLibraryInstance(L, index))
        {
            lua_getfield(L, index, "setExtension");
            lua_pushvalue(L, index);
            lua_pushvalue(L, -3); // the extension
            Lua::DoCall(L, 2, 0);
        }
        lua_pop(L, 1);
    });
}

// ----------------------------------------------------------------------------
// Providers

void ZolvinLibraryProviderDefine(lua_State* L, const char* libraryName)
{
    PluginEntryVoid(__func__, [&] {
        if (!libraryName)
        {
            return;
        }
        lua_pushfstring(L, "ZolvinProvider.%s", libraryName);
        Lua::RegisterModuleLoader(L, lua_tostring(L, -1), DefineProviderClass, 0);
        lua_pop(L, 1);
    });
}

int ZolvinLibraryProviderNew(lua_State* L, const char* libraryName, const char* providerName, const char* publisherId)
{
    return PluginEntry(__func__, 0, [&] {
        const int top = lua_gettop(L);
        const char* name = providerName ? providerName : "(null)";
        const char* publisher = publisherId ? publisherId : "(null)";
        const char* library = libraryName ? libraryName : "(null)";
        bool loaded = false;
        if (libraryName)
        {
            lua_getglobal(L, "require");
            lua_pushfstring(L, "ZolvinProvider.%s", libraryName);
            loaded = (0 == Lua::DoCall(L, 1, 1)) && lua_istable(L, -1);
        }
        if (!loaded)
        {
            Kel_Log("ERROR: Could not create a new provider {name=%s, publisherId=%s} for library (%s). The base provider module does not exist.\n",
                    name, publisher, library);
            lua_settop(L, top);
            return 0;
        }
        lua_getfield(L, -1, "new");
        lua_insert(L, -2); // new, base class
        lua_createtable(L, 0, 2);
        lua_pushstring(L, providerName);
        lua_setfield(L, -2, "name");
        lua_pushstring(L, publisherId);
        lua_setfield(L, -2, "publisherId");
        if (0 != Lua::DoCall(L, 2, 1) || !lua_istable(L, -1))
        {
            Kel_Log("ERROR: Could not create a new provider {name=%s, publisherId=%s} for library (%s). There was an error with the base provider.\n",
                    name, publisher, library);
            lua_settop(L, top);
            return 0;
        }
        return 1;
    });
}

// ----------------------------------------------------------------------------
// Calls into libraries by module name

void ZolvinLibraryPushProperty(lua_State* L, const char* libraryName, const char* key)
{
    PluginEntryVoid(__func__, [&] {
        const int top = lua_gettop(L);
        if (!libraryName || !key || !Lua::PushModule(L, libraryName))
        {
            lua_settop(L, top);
            lua_pushnil(L);
            return;
        }
        ReplaceByField(L, key);
    });
}

int ZolvinLibraryCallFunctionV(lua_State* L, const char* libraryName, const char* functionName,
                               const char* signature, va_list arguments)
{
    return PluginEntry(__func__, 0, [&] {
        if (!Lua::PushModule(L, libraryName))
        {
            return 0;
        }
        ReplaceByField(L, functionName);
        return Lua::CallV(L, signature, arguments, nullptr);
    });
}

int ZolvinLibraryCallFunction(lua_State* L, const char* libraryName, const char* functionName, const char* signature, ...)
{
    va_list arguments;
    va_start(arguments, signature);
    int result = ZolvinLibraryCallFunctionV(L, libraryName, functionName, signature, arguments);
    va_end(arguments);
    return result;
}

int ZolvinLibraryCallMethodV(lua_State* L, const char* libraryName, const char* methodName,
                             const char* signature, va_list arguments)
{
    return PluginEntry(__func__, 0, [&] {
        if (!Lua::PushModule(L, libraryName))
        {
            return 0;
        }
        return Lua::CallV(L, signature, arguments, methodName);
    });
}

int ZolvinLibraryCallMethod(lua_State* L, const char* libraryName, const char* methodName, const char* signature, ...)
{
    va_list arguments;
    va_start(arguments, signature);
    int result = ZolvinLibraryCallMethodV(L, libraryName, methodName, signature, arguments);
    va_end(arguments);
    return result;
}

// ----------------------------------------------------------------------------
// Logging, version and event keys

void ZolvinLogV(const char* format, va_list arguments)
{
    Kel_VLog(format, arguments);
}

void ZolvinLog(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    Kel_VLog(format, arguments);
    va_end(arguments);
}

const char* ZolvinVersionBuildString(void) { return "2025.3722"; }

const char* ZolvinEventNameKey(void) { return "name"; }
const char* ZolvinEventProviderKey(void) { return "provider"; }
const char* ZolvinEventPhaseKey(void) { return "phase"; }
const char* ZolvinEventTypeKey(void) { return "type"; }
const char* ZolvinEventResponseKey(void) { return "response"; }
const char* ZolvinEventIsErrorKey(void) { return "isError"; }
const char* ZolvinEventErrorCodeKey(void) { return "errorCode"; }
const char* ZolvinEventDataKey(void) { return "data"; }
const char* ZolvinEventAdsRequestName(void) { return "adsRequest"; }
const char* ZolvinEventGameNetworkName(void) { return "gameNetwork"; }
const char* ZolvinEventPopupName(void) { return "popup"; }
