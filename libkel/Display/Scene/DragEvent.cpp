#include "Display/Scene/DragEvent.h"

#include <cmath>

extern "C" {
#include "lua.h"
}

namespace Kel
{

const char DragEvent::kName[] = "drag";

DragEvent::DragEvent(Real xStart, Real yStart, Real x, Real y)
:   HitEvent(x, y),
    fXDelta(x - xStart),
    fYDelta(y - yStart)
{
}

const char* DragEvent::Name() const
{
    return kName;
}

int DragEvent::Push(lua_State* L) const
{
    HitEvent::Push(L);
    // Screen-point deltas, truncated toward zero (as numbers: a delta no
    // integer holds is not converted into one).
    lua_pushnumber(L, std::trunc(lua_Number(fXDelta)));
    lua_setfield(L, -2, "xDelta");
    lua_pushnumber(L, std::trunc(lua_Number(fYDelta)));
    lua_setfield(L, -2, "yDelta");
    return 1;
}

} // namespace Kel
