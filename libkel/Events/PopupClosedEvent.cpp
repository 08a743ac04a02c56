/*
 * Reports a closed popup: the caller's popup type string, not the event name, becomes the type
 * field, beside the cancelled flag. Only the pointer is stored, so the string must stay valid
 * until Push.
 */
#include "Events/PopupClosedEvent.h"

extern "C" {
#include "lua.h"
}

namespace Kel {

const char PopupClosedEvent::kName[] = "popupClosed";

PopupClosedEvent::PopupClosedEvent(const char* popupType, bool cancelled)
:   fType(popupType),
    fCancelled(cancelled)
{
}

const char* PopupClosedEvent::Name() const
{
    return kName;
}

int PopupClosedEvent::Push(lua_State* L) const
{
    EventBase::Push(L);
    SetString(L, "type", fType);
    SetBoolean(L, "cancelled", fCancelled);
    return 1;
}

} // namespace Kel
