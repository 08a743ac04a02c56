// Stand-in for the platform's Lua libraries that the Lua context opens:
// empty `native` and `media` tables. Replaced by the platform services'
// LuaLibNative and LuaLibMedia: delete this file and include theirs in its
// place. (`system` is Platform/LuaLibSystem.)
#ifndef KEL_STUB_PLATFORM_LUA_LIBRARIES_H
#define KEL_STUB_PLATFORM_LUA_LIBRARIES_H

struct lua_State;

namespace Kel {

class MPlatform;
class PlatformFont;

class LuaLibNative
{
public:
    static int Open(lua_State* L);

    // The font of the value at index for text objects: a font name (string
    // or number) at size, falling back to the system font; any other value
    // gives the system font. A size below 1 means the platform's standard
    // size in content units. The caller owns the result (null when the
    // platform makes none). "native.Font" values arrive with the native
    // library.
    static PlatformFont* CreateFont(lua_State* L, const MPlatform& platform, int index, float size);
};

class LuaLibMedia
{
public:
    static int Open(lua_State* L);
};

} // namespace Kel

#endif
