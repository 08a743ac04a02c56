// Stand-in for the platform's Lua libraries that the Lua context opens:
// `system` with what the Lua-side runtime module and the timer code call
// (getTimer, beginListener, endListener, hasEventSource, getInfo) with the
// proxy metamethods __proxyindex, __proxynewindex and __proxyregister (the
// engine's own, from LuaProxy), and empty `native` and `media` tables. The
// physics events' listener bits are the real thing (the physics world's
// properties); other event sources are recorded but no platform device
// delivers them. The system directories' constant family and the
// reading of a file name with its directory (ReadPathArgs) are the engine's
// own and move to the system library with it. Replaced by the platform services' LuaLibSystem,
// LuaLibNative and LuaLibMedia: delete this file and include
// theirs in its place.
#ifndef KEL_STUB_PLATFORM_LUA_LIBRARIES_H
#define KEL_STUB_PLATFORM_LUA_LIBRARIES_H

struct lua_State;

namespace Kel {

class MPlatform;
class PlatformFont;
class String;

class LuaLibSystem
{
public:
    enum { kDirectoryCount = 12 };

    static int Open(lua_State* L);

    // The base of the light-userdata family of the system directories
    // (ResourceDirectory is member 0, DocumentsDirectory 1, ...).
    static const void* GetDirectoryTokenBase();
    // Reads a file name at index and an optional directory constant after
    // it, and resolves them with the platform; answers the next index.
    static int ReadPathArgs(lua_State* L, const MPlatform& platform, int index, String& path);
};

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
