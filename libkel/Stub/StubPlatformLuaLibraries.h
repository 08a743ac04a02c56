// Stand-in for the platform's Lua libraries that the Lua context opens: an
// empty `media` table. Replaced by the platform services' LuaLibMedia:
// delete this file and include theirs in its place. (`system` is
// Platform/LuaLibSystem, `native` Native/LuaLibNative.)
#ifndef KEL_STUB_PLATFORM_LUA_LIBRARIES_H
#define KEL_STUB_PLATFORM_LUA_LIBRARIES_H

struct lua_State;

namespace Kel {

class LuaLibMedia
{
public:
    static int Open(lua_State* L);
};

} // namespace Kel

#endif
