/*
 * Pushes a compass reading as the "heading" event, with `geographic` and `magnetic` numbers copied
 * from the constructor's values.
 */
#include "Events/HeadingEvent.h"

extern "C" {
#include "lua.h"
}

namespace Kel {

const char HeadingEvent::kName[] = "heading";

HeadingEvent::HeadingEvent(double geographic, double magnetic)
:   fGeographic(geographic),
    fMagnetic(magnetic)
{
}

const char* HeadingEvent::Name() const
{
    return kName;
}

int HeadingEvent::Push(lua_State* L) const
{
    EventBase::Push(L);
    // Both fields are always set; no value is treated as missing.
    SetNumber(L, "geographic", fGeographic);
    SetNumber(L, "magnetic", fMagnetic);
    return 1;
}

} // namespace Kel
