// Stand-in for the platform's Lua libraries that the Lua context opens:
// `system` with what the Lua-side runtime module and the timer code call
// (getTimer, beginListener, endListener, hasEventSource, getInfo,
// __proxyregister), and empty `native` and `media` tables; plus the
// "PlatformData" metatable. Event sources are recorded but no platform
// device delivers them. Replaced by the platform services' LuaLibSystem,
// LuaLibNative, LuaLibMedia and PlatformData: delete this file and include
// theirs in its place.
#ifndef KEL_STUB_PLATFORM_LUA_LIBRARIES_H
#define KEL_STUB_PLATFORM_LUA_LIBRARIES_H

struct lua_State;

namespace Kel {

class LuaLibSystem
{
public:
    static int Open(lua_State* L);
};

class LuaLibNative
{
public:
    static int Open(lua_State* L);
};

class LuaLibMedia
{
public:
    static int Open(lua_State* L);
};

class PlatformData
{
public:
    static void InitializeMetatable(lua_State* L);
};

} // namespace Kel

#endif
