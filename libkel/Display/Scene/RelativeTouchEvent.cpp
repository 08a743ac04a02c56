/*
 * Adds a tap count to the touch table on the ended phase, and sends the event straight to
 * `Runtime` without any stage or focus lookup.
 */
#include "Display/Scene/RelativeTouchEvent.h"

extern "C" {
#include "lua.h"
}

namespace Kel
{

const char RelativeTouchEvent::kName[] = "relativeTouch";

RelativeTouchEvent::RelativeTouchEvent(uint16_t phase, int64_t tapCount, Real x, Real y)
:   TouchEvent(phase, x, y, 0, 0, -1),
    fTapCount(tapCount)
{
}

const char* RelativeTouchEvent::Name() const
{
    return kName;
}

int RelativeTouchEvent::Push(lua_State* L) const
{
    TouchEvent::Push(L);
    // Other phases push no tapCount field at all.
    if (kEnded == GetPhase())
    {
        lua_pushinteger(L, (lua_Integer)fTapCount);
        lua_setfield(L, -2, "tapCount");
    }
    return 1;
}

void RelativeTouchEvent::Dispatch(lua_State* L, Runtime&) const
{
    DispatchToRuntime(L, *this, 0);
}

} // namespace Kel
