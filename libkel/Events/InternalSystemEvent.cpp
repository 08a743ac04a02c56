/*
 * Pushes the "_internalSystem" event, whose `type` string comes from SystemEvent's mapping of the
 * same numeric type.
 */
#include "Events/InternalSystemEvent.h"

#include "Events/SystemEvent.h"

extern "C" {
#include "lua.h"
}

namespace Kel {

const char InternalSystemEvent::kName[] = "_internalSystem";

InternalSystemEvent::InternalSystemEvent(uint8_t type)
:   fType(type)
{
}

const char* InternalSystemEvent::Name() const
{
    return kName;
}

int InternalSystemEvent::Push(lua_State* L) const
{
    EventBase::Push(L);
    // If the mapping gives null, `type` is left out of the table.
    SetString(L, "type", SystemEvent::StringForType(fType));
    return 1;
}

} // namespace Kel
