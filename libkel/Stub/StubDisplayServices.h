// Stand-in for the `display` and `graphics` Lua libraries as far as the Lua
// context and the Lua-side runtime module use them: the libraries exist, and
// `display` has the profiling functions over the display's frame profiler
// (_initProfiling, _allocateProfile, _beginProfile, _addProfileEntry,
// _endProfile, getTimings, getSums; Profiling::RegisterLuaFunctions) and
// _collectOrphans. Also the placeholder for the current stage's proxy table
// stored in Runtime._stage. Replaced by the display bindings' LuaLibDisplay
// and LuaLibGraphics: delete this file and include theirs in its place.
#ifndef KEL_STUB_DISPLAY_SERVICES_H
#define KEL_STUB_DISPLAY_SERVICES_H

struct lua_State;

namespace Kel {

class Display;

class LuaLibDisplay
{
public:
    static void Initialize(lua_State* L, Display* display);
    // Pushes the proxy table of the display's current stage.
    static void PushStage(lua_State* L, Display* display);
};

class LuaLibGraphics
{
public:
    static void Initialize(lua_State* L, Display* display);
};

} // namespace Kel

#endif
