/*
 * Binds the display library's capture, save, colour-sampling, status-bar, draw-mode, safe-area and
 * statistics entries: capture, captureBounds, captureScreen, save and colorSample raise a Lua
 * error naming the call, and the others push nothing and return zero results.
 */
#include "Display/LuaLibDisplay.h"

extern "C" {
#include "lua.h"
#include "lauxlib.h"
}

namespace Kel {

int LuaLibDisplay::setStatusBar(lua_State*) { return 0; }
// luaL_error does not return, so its result is returned only to fit the C function signature.
int LuaLibDisplay::capture(lua_State* L) { return luaL_error(L, "display.capture() is not available yet"); }
int LuaLibDisplay::captureBounds(lua_State* L) { return luaL_error(L, "display.captureBounds() is not available yet"); }
int LuaLibDisplay::captureScreen(lua_State* L) { return luaL_error(L, "display.captureScreen() is not available yet"); }
int LuaLibDisplay::save(lua_State* L) { return luaL_error(L, "display.save() is not available yet"); }
int LuaLibDisplay::colorSample(lua_State* L) { return luaL_error(L, "display.colorSample() is not available yet"); }
int LuaLibDisplay::setDrawMode(lua_State*) { return 0; }
int LuaLibDisplay::getSafeAreaInsets(lua_State*) { return 0; }
int LuaLibDisplay::enableStatistics(lua_State*) { return 0; }
int LuaLibDisplay::getStatistics(lua_State*) { return 0; }

} // namespace Kel
