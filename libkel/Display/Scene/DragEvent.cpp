#include "Display/Scene/DragEvent.h"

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
    // Screen-point deltas, truncated toward zero.
    lua_pushinteger(L, (lua_Integer)fXDelta);
    lua_setfield(L, -2, "xDelta");
    lua_pushinteger(L, (lua_Integer)fYDelta);
    lua_setfield(L, -2, "yDelta");
    return 1;
}

} // namespace Kel
