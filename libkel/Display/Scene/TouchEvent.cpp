/*
 * Builds the Lua table for a touch and dispatches it. The constructor keeps the start point in
 * screen units and fixes the deltas from screen positions. Each dispatch, whether to the objects
 * under the point or to a focus chain, first converts the start point into content units through
 * the display. After that, Push reports the start in content units while the deltas stay in screen
 * units; a Push before any dispatch reports the screen start.
 */
#include "Display/Scene/TouchEvent.h"

#include "Display/Objects/DisplayObject.h"
#include "Display/Scene/Display.h"
#include "Runtime/Runtime.h"

#include <cmath>

extern "C" {
#include "lua.h"
}

namespace Kel
{

// The deltas are fixed here from the screen arguments: for example, x 130 and xStart 100 give
// xDelta 30 whatever the content scale.
TouchEvent::TouchEvent(uint16_t phase, Real x, Real y, Real xStart, Real yStart, Real pressure)
:   HitEvent(x, y),
    fPhase(phase),
    fXStartScreen(xStart),
    fYStartScreen(yStart),
    fXStart(xStart),
    fYStart(yStart),
    fPressure(pressure),
    fXDelta(x - xStart),
    fYDelta(y - yStart)
{
}

uint8_t TouchEvent::GetListenerMask() const
{
    return DisplayObject::kTouchListener;
}

int TouchEvent::Push(lua_State* L) const
{
    static const char* const kPhases[] = { "began", "moved", "stationary", "ended", "cancelled" };
    HitEvent::Push(L);
    // A phase beyond the five names leaves the field unset instead of reading past the table.
    if (fPhase < sizeof kPhases / sizeof kPhases[0])
    {
        lua_pushstring(L, kPhases[fPhase]);
        lua_setfield(L, -2, "phase");
    }
    lua_pushnumber(L, fXStart);
    lua_setfield(L, -2, "xStart");
    lua_pushnumber(L, fYStart);
    lua_setfield(L, -2, "yStart");
    // Screen-point deltas, truncated toward zero (as numbers: a delta no
    // integer holds is not converted into one).
    lua_pushnumber(L, std::trunc(lua_Number(fXDelta)));
    lua_setfield(L, -2, "xDelta");
    lua_pushnumber(L, std::trunc(lua_Number(fYDelta)));
    lua_setfield(L, -2, "yDelta");
    // A negative pressure leaves the field out of the table.
    if (fPressure >= 0)
    {
        lua_pushnumber(L, fPressure);
        lua_setfield(L, -2, "pressure");
    }
    // The id field appears only for a non-null id.
    if (GetId())
    {
        lua_pushlightuserdata(L, GetId());
        lua_setfield(L, -2, "id");
    }
    return 1;
}

void TouchEvent::ConvertStart(Runtime& runtime) const
{
    ScreenToContent(runtime.GetDisplay(), fXStartScreen, fYStartScreen, fXStart, fYStart);
}

void TouchEvent::Dispatch(lua_State* L, Runtime& runtime) const
{
    ConvertStart(runtime);
    HitEvent::Dispatch(L, runtime);
}

bool TouchEvent::DispatchToFocus(lua_State* L, Runtime& runtime, StageObject*, DisplayObject* focus) const
{
    ConvertStart(runtime);
    return DispatchToFocusChain(L, runtime, focus);
}

} // namespace Kel
