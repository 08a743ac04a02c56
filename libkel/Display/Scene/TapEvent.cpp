/*
 * Gives the tap event its Lua name, its table of hit fields plus numTaps, and the listener bit
 * that picks which objects receive it.
 */
#include "Display/Scene/TapEvent.h"

#include "Display/Objects/DisplayObject.h"

extern "C" {
#include "lua.h"
}

namespace Kel
{

const char TapEvent::kName[] = "tap";

TapEvent::TapEvent(int32_t numTaps, Real x, Real y)
:   HitEvent(x, y),
    fNumTaps(numTaps)
{
}

const char* TapEvent::Name() const
{
    return kName;
}

int TapEvent::Push(lua_State* L) const
{
    HitEvent::Push(L);
    // Adds the tap count to the event table HitEvent::Push has just pushed.
    SetInteger(L, "numTaps", fNumTaps);
    return 1;
}

uint8_t TapEvent::GetListenerMask() const
{
    return DisplayObject::kTapListener;
}

} // namespace Kel
