/*
 * Reports the window moving: Push writes phase "foreground" when the stored flag is true and
 * "background" otherwise, on the table from EventBase::Push.
 */
#include "Events/WindowStateEvent.h"

extern "C" {
#include "lua.h"
}

namespace Kel {

const char WindowStateEvent::kName[] = "windowState";

WindowStateEvent::WindowStateEvent(bool foreground)
:   fForeground(foreground)
{
}

const char* WindowStateEvent::Name() const
{
    return kName;
}

int WindowStateEvent::Push(lua_State* L) const
{
    EventBase::Push(L);
    SetString(L, "phase", fForeground ? "foreground" : "background");
    return 1;
}

} // namespace Kel
