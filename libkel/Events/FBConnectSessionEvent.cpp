/*
 * Builds the common "fbconnect" table with `type`, `isError` and `response`, which the subclasses
 * extend.
 */
#include "Events/FBConnectSessionEvent.h"

extern "C" {
#include "lua.h"
}

namespace Kel {

const char FBConnectSessionEvent::kName[] = "fbconnect";

// The type-only form carries no response and no error.
FBConnectSessionEvent::FBConnectSessionEvent(int type)
:   fType(type),
    fResponse(nullptr),
    fIsError(false)
{
}

FBConnectSessionEvent::FBConnectSessionEvent(int type, const char* response, bool isError)
:   fType(type),
    fResponse(response),
    fIsError(isError)
{
}

const char* FBConnectSessionEvent::Name() const
{
    return kName;
}

int FBConnectSessionEvent::Push(lua_State* L) const
{
    static const char* const kTypes[] = { "session", "request", "dialog" };
    EventBase::Push(L);
    // A type outside 0..2 leaves `type` out of the table.
    SetEnum(L, "type", fType, kTypes, 3);
    SetBoolean(L, "isError", fIsError);
    // A null response becomes an empty string, so `response` is always present, unlike the other
    // string fields.
    SetString(L, "response", fResponse ? fResponse : "");
    return 1;
}

} // namespace Kel
