// Zolvin::IPhoneLocalNotificationEvent: the event of a local notification
// that fired or that the user opened; and the making of local
// notifications from the Lua arguments of scheduleNotification.
#ifndef ZOLVIN_PLUGINS_NOTIFICATIONS_IPHONELOCALNOTIFICATIONEVENT_H
#define ZOLVIN_PLUGINS_NOTIFICATIONS_IPHONELOCALNOTIFICATIONEVENT_H

#include "IPhoneNotificationEvent.h"

#include <cstdint>

namespace Zolvin {

class IPhoneLocalNotificationEvent : public IPhoneNotificationEvent
{
public:
    IPhoneLocalNotificationEvent(_ApplicationState state, ZolvinValue notification)
    :   IPhoneNotificationEvent(kLocal, state, notification) {}

    int Push(lua_State* L) const override;

    // A new local notification (the caller's reference) from the time at
    // index (seconds from now, or a date table in UTC) and the options
    // table after it, scheduled with the installed client. A time of
    // another kind raises Lua's argument error.
    static ZolvinValue CreateAndSchedule(lua_State* L, int index);

    // Seconds since 1970 of a UTC date; day, hour, minute and second carry
    // over into the neighbouring units. Never overflows for 32-bit fields.
    static double SecondsOfUTCDate(int64_t year, int64_t month, int64_t day, int64_t hour, int64_t minute,
                                   int64_t second);

private:
    static double FireDate(lua_State* L, int index);
    static void ReadOptions(lua_State* L, int index, ZolvinValue notification);
};

} // namespace Zolvin

#endif // ZOLVIN_PLUGINS_NOTIFICATIONS_IPHONELOCALNOTIFICATIONEVENT_H
