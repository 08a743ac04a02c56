// Base of every event class: the event table with its `name`, and delivery
// to the listeners of the global `Runtime` object.
#ifndef KEL_EVENT_BASE_H
#define KEL_EVENT_BASE_H

#include "Events/MEvent.h"

namespace Kel {

class EventBase : public MEvent
{
public:
    // Creates the event table with its `name` field; returns 1.
    int Push(lua_State* L) const override;
    // The Runtime route: Runtime:dispatchEvent(event) in a protected call.
    void Dispatch(lua_State* L, Runtime& runtime) const override;

    // Delivers the event to Runtime:dispatchEvent and leaves exactly nresults
    // values (nils when the delivery failed). Looking up Runtime and its
    // dispatchEvent happens inside the protected call, so a game that
    // replaced Runtime gets a reported Lua error and the raiser carries on.
    // Returns the Lua status.
    static int DispatchToRuntime(lua_State* L, const MEvent& event, int nresults);

protected:
    // Field setters on the event table on top. A null string, or an
    // enumeration value outside its names, leaves the field absent.
    static void SetString(lua_State* L, const char* field, const char* value);
    static void SetNumber(lua_State* L, const char* field, double value);
    static void SetInteger(lua_State* L, const char* field, int value);
    static void SetBoolean(lua_State* L, const char* field, bool value);
    static void SetEnum(lua_State* L, const char* field, int value, const char* const names[], int count);
};

} // namespace Kel

#endif
