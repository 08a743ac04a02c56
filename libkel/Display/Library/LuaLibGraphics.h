// The `graphics` Lua library: masks, gradients, image sheets, textures,
// font metrics, outlines, effects, shell transforms and vertex extensions.
//
// Every library function has one upvalue: a light userdata pointing to a
// heap box that holds the runtime's display. The box is anchored in the
// registry by a full userdata whose finalizer frees the box (never the
// display), so it lives as long as the Lua state.
//
// Textures made by graphics.newTexture are retained by the texture factory
// under their names until graphics.releaseTextures (or the texture's own
// releaseSelf) lets them go, so they outlive every Lua reference.
#ifndef KEL_DISPLAY_LUA_LIB_GRAPHICS_H
#define KEL_DISPLAY_LUA_LIB_GRAPHICS_H

struct lua_State;

namespace Kel {

class Display;

class LuaLibGraphics
{
public:
    // Registers the "FilePath" and "ImageSheet" metatables and the module
    // loader "graphics", requires it and stores it as the global `graphics`.
    static void Initialize(lua_State* L, Display* display);
    // The module loader: builds the library table (left on the stack).
    static int Open(lua_State* L);

    // The display of a library function (its upvalue box).
    static Display* ToDisplay(lua_State* L);

private:
    // Resources.
    static int newMask(lua_State* L);
    static int newGradient(lua_State* L);
    static int newImageSheet(lua_State* L);
    static int newOutline(lua_State* L);
    static int newTexture(lua_State* L);
    static int releaseTextures(lua_State* L);
    static int getFontMetrics(lua_State* L);

    // Renderer extensions.
    static int defineEffect(lua_State* L);
    static int defineShellTransform(lua_State* L);
    static int defineVertexExtension(lua_State* L);
    static int listEffects(lua_State* L);
    static int undefineEffect(lua_State* L);
};

} // namespace Kel

#endif
