// Zolvin::IPhoneRemoteNotificationRegistrationEvent: the outcome of the
// remote registration: the device token, or the error that ended it.
#ifndef ZOLVIN_PLUGINS_NOTIFICATIONS_IPHONEREMOTENOTIFICATIONREGISTRATIONEVENT_H
#define ZOLVIN_PLUGINS_NOTIFICATIONS_IPHONEREMOTENOTIFICATIONREGISTRATIONEVENT_H

#include "NotificationEvent.h"

#include <string>

namespace Zolvin {

class IPhoneRemoteNotificationRegistrationEvent : public NotificationEvent
{
public:
    // A token (null: "unknown").
    static IPhoneRemoteNotificationRegistrationEvent WithToken(const char* token);
    // An error, by its localized description.
    static IPhoneRemoteNotificationRegistrationEvent WithError(const std::string& description);

    int Push(lua_State* L) const override;

private:
    IPhoneRemoteNotificationRegistrationEvent(bool isError, const std::string& text)
    :   NotificationEvent(kRemoteRegistration, kActive), fIsError(isError), fText(text) {}

    bool fIsError;
    std::string fText; // the token, or the error's description
};

} // namespace Zolvin

#endif // ZOLVIN_PLUGINS_NOTIFICATIONS_IPHONEREMOTENOTIFICATIONREGISTRATIONEVENT_H
