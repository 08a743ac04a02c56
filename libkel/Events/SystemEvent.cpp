/*
 * Reports an application life-cycle change: Push turns the stored type byte into its Lua name.
 */
#include "Events/SystemEvent.h"

extern "C" {
#include "lua.h"
}

namespace Kel {

const char SystemEvent::kName[] = "system";

SystemEvent::SystemEvent(uint8_t type)
:   fType(type)
{
}

const char* SystemEvent::Name() const
{
    return kName;
}

int SystemEvent::Push(lua_State* L) const
{
    EventBase::Push(L);
    SetString(L, "type", StringForType(fType));
    return 1;
}

const char* SystemEvent::StringForType(int type)
{
    static const char* const kNames[] =
    {
        "applicationExit", "applicationStart", "applicationSuspend", "applicationResume", "applicationOpen",
    };
    // The table order matches Type, so 4 gives "applicationOpen", while 5 or more, or a negative
    // value, gives null.
    return (type >= 0 && type < 5) ? kNames[type] : nullptr;
}

} // namespace Kel
