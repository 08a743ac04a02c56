/*
 * Builds the event for the outcome of remote registration and pushes it to Lua as a "token" or
 * "error" field, never both. Both factories create the event in the active state, and a null token
 * is reported as "unknown".
 */
#include "IPhoneRemoteNotificationRegistrationEvent.h"

namespace Zolvin {

IPhoneRemoteNotificationRegistrationEvent IPhoneRemoteNotificationRegistrationEvent::WithToken(const char* token)
{
    return IPhoneRemoteNotificationRegistrationEvent(false, token ? token : "unknown");
}

IPhoneRemoteNotificationRegistrationEvent IPhoneRemoteNotificationRegistrationEvent::WithError(
    const std::string& description)
{
    return IPhoneRemoteNotificationRegistrationEvent(true, description);
}

int IPhoneRemoteNotificationRegistrationEvent::Push(lua_State* L) const
{
    NotificationEvent::Push(L);
    lua_pushlstring(L, fText.data(), fText.size());
    // The field name is chosen by the kind of event, so a Lua listener tells success from failure
    // by which field is set.
    lua_setfield(L, -2, fIsError ? "error" : "token");
    return 1;
}

} // namespace Zolvin
