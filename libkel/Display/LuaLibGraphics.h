// The `graphics` Lua library: masks, gradients, image sheets, textures,
// font metrics, outlines, effects, shell transforms and vertex extensions.
#ifndef KEL_DISPLAY_LUA_LIB_GRAPHICS_H
#define KEL_DISPLAY_LUA_LIB_GRAPHICS_H

struct lua_State;

namespace Kel {

class Display;

class LuaLibGraphics
{
public:
    // Opens the library on the state as the global `graphics`.
    static void Initialize(lua_State* L, Display* display);
};

} // namespace Kel

#endif
