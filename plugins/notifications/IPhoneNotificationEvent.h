// Zolvin::IPhoneNotificationEvent: a notification event about a system
// object (a local notification, a remote notification's user info), which
// outlives the event and is not retained by it.
#ifndef ZOLVIN_PLUGINS_NOTIFICATIONS_IPHONENOTIFICATIONEVENT_H
#define ZOLVIN_PLUGINS_NOTIFICATIONS_IPHONENOTIFICATIONEVENT_H

#include "NotificationEvent.h"

namespace Zolvin {

class IPhoneNotificationEvent : public NotificationEvent
{
public:
    // The system's application states.
    enum
    {
        kApplicationStateActive = 0,
        kApplicationStateInactive = 1,
        kApplicationStateBackground = 2,
    };

    IPhoneNotificationEvent(_Type type, _ApplicationState state, ZolvinValue object)
    :   NotificationEvent(type, state), fObject(object) {}

    // The system's state to the event's: active and inactive as they are,
    // background and anything else as background.
    static _ApplicationState ToApplicationState(int systemState);

protected:
    ZolvinValue Object() const { return fObject; }

private:
    ZolvinValue fObject;
};

} // namespace Zolvin

#endif // ZOLVIN_PLUGINS_NOTIFICATIONS_IPHONENOTIFICATIONEVENT_H
