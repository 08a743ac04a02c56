#include "Stub/StubPlatformLuaLibraries.h"

#include "LuaContext.h"
#include "LuaStackGuard.h"
#include "LuaConstant.h"
#include "LuaProxy.h"
#include "Platform/MPlatform.h"
#include "Display/Display.h"
#include "Physics/PhysicsWorld.h"
#include "Runtime.h"

#include <cstring>

extern "C" {
#include "lua.h"
#include "lauxlib.h"
}

namespace Kel {

static int GetTimer(lua_State* L)
{
    Runtime* runtime = LuaContext::GetRuntime(L);
    lua_pushnumber(L, runtime ? runtime->GetElapsedMS() : 0.0);
    return 1;
}

// The physics events are built only while someone listens for them: the
// first listener sets the world's bit, the last one to go clears it.
static void SetPhysicsListener(lua_State* L, bool on)
{
    static const struct { const char* name; uint32_t bit; } kEvents[] = {
        { "collision", PhysicsWorld::kCollisionListener },
        { "preCollision", PhysicsWorld::kPreCollisionListener },
        { "postCollision", PhysicsWorld::kPostCollisionListener },
        { "particleCollision", PhysicsWorld::kParticleCollisionListener },
    };
    const char* name = LUA_TSTRING == lua_type(L, 1) ? lua_tostring(L, 1) : nullptr;
    Runtime* runtime = LuaContext::GetRuntime(L);
    for (const auto& event : kEvents)
    {
        if (name && runtime && 0 == strcmp(name, event.name))
        {
            runtime->GetPhysicsWorld().SetProperty(event.bit, on);
        }
    }
}

static int BeginListener(lua_State* L)
{
    SetPhysicsListener(L, true);
    return 0;
}

static int EndListener(lua_State* L)
{
    SetPhysicsListener(L, false);
    return 0;
}

static int HasEventSource(lua_State* L)
{
    lua_pushboolean(L, 0);
    return 1;
}

static int GetInfo(lua_State* L)
{
    // A key that is no string asks for nothing.
    const char* key = LUA_TSTRING == lua_type(L, 1) ? lua_tostring(L, 1) : nullptr;
    if (key && 0 == strcmp(key, "environment"))
    {
        lua_pushstring(L, "device");
    }
    else if (key && 0 == strcmp(key, "platform"))
    {
        lua_pushstring(L, "linux");
    }
    else
    {
        lua_pushnil(L);
    }
    return 1;
}

int LuaLibSystem::Open(lua_State* L)
{
    static const luaL_Reg kFunctions[] =
    {
        { "getTimer", KEL_LUA_CHECKED(GetTimer) },
        { "beginListener", KEL_LUA_CHECKED(BeginListener) },
        { "endListener", KEL_LUA_CHECKED(EndListener) },
        { "hasEventSource", KEL_LUA_CHECKED(HasEventSource) },
        { "getInfo", KEL_LUA_CHECKED(GetInfo) },
        { "__proxyindex", KEL_LUA_CHECKED(LuaProxy::ProxyIndex) },
        { "__proxynewindex", KEL_LUA_CHECKED(LuaProxy::ProxyNewIndex) },
        { "__proxyregister", KEL_LUA_CHECKED(LuaProxy::ProxyRegister) },
        { nullptr, nullptr }
    };
    luaL_register(L, "system", kFunctions);
    // The property accessors of every display object: closures that keep
    // what they look up on each access.
    LuaProxy::PushAccessor(L, KEL_LUA_CHECKED(LuaProxy::ProxyIndex));
    lua_setfield(L, -2, "__proxyindex");
    LuaProxy::PushAccessor(L, KEL_LUA_CHECKED(LuaProxy::ProxyNewIndex));
    lua_setfield(L, -2, "__proxynewindex");
    lua_pop(L, 1);
    return 0;
}

const void* LuaLibSystem::GetDirectoryTokenBase()
{
    // Only the addresses base + i matter; nothing is read through them.
    static const char kBase[] = "01234567";
    return kBase;
}

int LuaLibSystem::ReadPathArgs(lua_State* L, const MPlatform& platform, int index, String& path)
{
    const char* fileName = lua_tolstring(L, index, nullptr);
    int directory = MPlatform::kResourceDir;
    int next = index + 1;
    if (lua_type(L, index + 1) == LUA_TLIGHTUSERDATA)
    {
        directory = LuaConstant::ToIndex(L, index + 1, GetDirectoryTokenBase(), kDirectoryCount, MPlatform::kResourceDir);
        next = index + 2;
    }
    platform.PathForFile(fileName, directory, 0, path);
    return next;
}

int LuaLibNative::Open(lua_State* L)
{
    lua_newtable(L);
    lua_setglobal(L, "native");
    return 0;
}

PlatformFont* LuaLibNative::CreateFont(lua_State* L, const MPlatform& platform, int index, float size)
{
    if (size < 1.0f)
    {
        Runtime* runtime = LuaContext::GetRuntime(L);
        size = platform.GetStandardFontSize() * (runtime ? runtime->GetDisplay().GetContentScaleX() : 1.0f);
    }
    const int type = lua_type(L, index);
    if (LUA_TSTRING == type || LUA_TNUMBER == type)
    {
        // A copy, so that a number is not turned into a string in place.
        lua_pushvalue(L, index);
        PlatformFont* font = platform.CreateFont(lua_tostring(L, -1), size);
        lua_pop(L, 1);
        if (font)
        {
            return font;
        }
    }
    return platform.CreateFont(MPlatform::kSystemFont, size);
}

int LuaLibMedia::Open(lua_State* L)
{
    lua_newtable(L);
    lua_setglobal(L, "media");
    return 0;
}

} // namespace Kel
