// Zolvin::IPhoneRemoteNotificationEvent: the event of a remote (push)
// notification, read from its user-info dictionary in either of its two
// shapes: the system's own ("aps") and the messaging service's
// ("notification", or a "gcm.message_id").
#ifndef ZOLVIN_PLUGINS_NOTIFICATIONS_IPHONEREMOTENOTIFICATIONEVENT_H
#define ZOLVIN_PLUGINS_NOTIFICATIONS_IPHONEREMOTENOTIFICATIONEVENT_H

#include "IPhoneNotificationEvent.h"

namespace Zolvin {

class IPhoneRemoteNotificationEvent : public IPhoneNotificationEvent
{
public:
    IPhoneRemoteNotificationEvent(_ApplicationState state, ZolvinValue userInfo)
    :   IPhoneNotificationEvent(kRemote, state, userInfo) {}

    int Push(lua_State* L) const override;

private:
    static void SetBadge(lua_State* L, ZolvinValue part);
};

} // namespace Zolvin

#endif // ZOLVIN_PLUGINS_NOTIFICATIONS_IPHONEREMOTENOTIFICATIONEVENT_H
