// Zolvin::MNotificationsClient: what plugin.notifications.v2 asks of the
// system's notification service: permission, remote registration, and the
// local notifications it schedules, cancels and delivers. The host
// installs its client at start-up (tests install a scripted one).
//
// A local notification is a dictionary value (ZolvinValue.h) under the
// keys below, the counterpart of the system's local-notification object:
// the client keeps its own reference to what it schedules, and the game's
// handle holds another. Delivery comes back through the application's
// delegate messages (the hub), not through this interface.
//
// Main thread only.
#ifndef ZOLVIN_PLUGINS_NOTIFICATIONS_MNOTIFICATIONSCLIENT_H
#define ZOLVIN_PLUGINS_NOTIFICATIONS_MNOTIFICATIONSCLIENT_H

#include "ZolvinValue.h"

#include <functional>

namespace Zolvin {

class MNotificationsClient
{
public:
    // Keys of a local notification.
    static const char kFireDateKey[];         // number: seconds since 1970, UTC
    static const char kAlertTitleKey[];       // string
    static const char kAlertBodyKey[];        // string
    static const char kAlertActionKey[];      // string: the button's text
    static const char kAlertLaunchImageKey[]; // string
    static const char kSoundNameKey[];        // string: a sound file of the bundle
    static const char kBadgeKey[];            // number
    static const char kUserInfoKey[];         // any value: the game's own data
    static const char kIdentifierKey[];       // number: given by ScheduleLocalNotification

    // Authorization options and notification types, as bits.
    enum
    {
        kBadge = 1,
        kSound = 2,
        kAlert = 4,
    };

    virtual ~MNotificationsClient() = default;

    // Asks for the permission; answer runs later on the main thread.
    virtual void RequestAuthorization(int options, std::function<void(bool granted)> answer) = 0;
    // The older way of asking, with the types to show.
    virtual void RegisterUserNotificationSettings(int types) = 0;
    // Whether the user authorized notifications; answers at once.
    virtual bool AreNotificationsEnabled() = 0;
    // The outcome arrives as the application's remote-registration message.
    virtual void RegisterForRemoteNotifications() = 0;

    // Keeps the notification and sets its identifier; false when it cannot
    // be kept.
    virtual bool ScheduleLocalNotification(ZolvinValue notification) = 0;
    virtual void CancelLocalNotification(ZolvinValue notification) = 0;
    virtual void CancelAllLocalNotifications() = 0;
    virtual void SetApplicationIconBadgeNumber(long number) = 0;

    // The client (not owned; null: none, which keeps nothing).
    static void Install(MNotificationsClient* client);
    static MNotificationsClient& Installed();
};

} // namespace Zolvin

#endif // ZOLVIN_PLUGINS_NOTIFICATIONS_MNOTIFICATIONSCLIENT_H
