/*
 * Connects the runtime's start-up to the host. After the Lua libraries load, it registers the
 * view's plugin context. After the config loads, it sets application.metadata.appId to the main
 * bundle's identifier unless a string is already there, creating the missing tables along the way.
 */
#include "platform/ios/ZolvinViewRuntimeDelegate.h"

#include "platform/ios/ZolvinView.h"
#include "platform/ios/kit/KitBundle.h"

#include "ZolvinPlugin.h"
#include "Runtime/Runtime.h"

extern "C" {
#include "lua.h"
}

#include <string>

namespace Kel {

ZolvinRuntime* ZolvinViewRuntimeDelegate::GetPluginContext() const
{
    return fView ? fView->GetPluginContext() : nullptr;
}

void ZolvinViewRuntimeDelegate::DidInitializeLuaLibraries(Runtime& runtime)
{
    // The Lua context has put the plugin loaders in place already; what
    // the host adds is the context plugins receive.
    lua_State* L = runtime.L();
    ZolvinRuntime* context = GetPluginContext();
    if (L && context)
    {
        ZolvinLuaInitializeContext(L, context, nullptr);
    }
}

void ZolvinViewRuntimeDelegate::SetDefaultApplicationIdentifier(lua_State* L, const char* identifier)
{
    // The saved top is restored at the end, so the caller's stack is unchanged whichever tables
    // were created.
    const int top = lua_gettop(L);
    lua_getglobal(L, "application");
    if (!lua_istable(L, -1))
    {
        lua_pop(L, 1);
        lua_newtable(L);
        // The new table is copied before it is stored, so a reference stays on the stack for the
        // field lookups that follow.
        lua_pushvalue(L, -1);
        lua_setglobal(L, "application");
    }
    lua_getfield(L, -1, "metadata");
    if (!lua_istable(L, -1))
    {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_setfield(L, -3, "metadata");
    }
    lua_getfield(L, -1, "appId");
    // Only a string counts as already set; a number or any other value at appId is overwritten.
    const bool hasId = LUA_TSTRING == lua_type(L, -1);
    lua_pop(L, 1);
    if (!hasId)
    {
        lua_pushstring(L, identifier ? identifier : "");
        lua_setfield(L, -2, "appId");
    }
    lua_settop(L, top);
}

void ZolvinViewRuntimeDelegate::DidLoadConfig(Runtime&, lua_State* L)
{
    if (L)
    {
        SetDefaultApplicationIdentifier(L, KitBundle::MainBundle().BundleIdentifier().c_str());
    }
}

} // namespace Kel
