/*
 * Turns the application's notification callbacks into Lua events and answers the runtime's
 * launch-argument commands. Events go out through Dispatch, which uses the runtime recorded by
 * DidLoadMain, so nothing reaches Lua before the main chunk has loaded. Execute is the other path:
 * it reads the launch options passed as its param and pushes the event table onto the stack
 * instead of dispatching it. The device token is turned into hexadecimal and handed to the shared
 * ZolvinNotificationsV2Helper before any event is sent.
 */
#include "platform/notifications/ZolvinNotificationsDelegate.h"

#include "platform/ios/ZolvinRuntime.h"
#include "platform/ios/kit/KitApplication.h"
#include "plugins/notifications/IPhoneLocalNotificationEvent.h"
#include "plugins/notifications/IPhoneRemoteNotificationEvent.h"
#include "plugins/notifications/IPhoneRemoteNotificationRegistrationEvent.h"
#include "plugins/notifications/NotificationsV2Plugin.h"
#include "plugins/notifications/ZolvinNotificationsV2Helper.h"

#include "Core/Log.h"

#include <cstring>

namespace Kel {

using Zolvin::IPhoneNotificationEvent;

const char ZolvinNotificationsDelegate::kClassName[] = "ZolvinNotificationsDelegate";

std::string ZolvinNotificationsDelegate::FormatToken(const std::string& bytes)
{
    std::string text;
    for (unsigned char byte : bytes)
    {
        char digits[3];
        // Each byte becomes exactly two lowercase digits; digits holds those two and the
        // terminator. For example, the bytes 0x0a 0xff give "0aff", so a 32-byte token gives 64
        // characters.
        snprintf(digits, sizeof digits, "%02lx", (unsigned long)byte);
        text += digits;
    }
    return text;
}

int ZolvinNotificationsDelegate::SystemState(const KitApplication& app)
{
    switch (app.GetState())
    {
        case KitApplication::kActive: return IPhoneNotificationEvent::kApplicationStateActive;
        case KitApplication::kInactive: return IPhoneNotificationEvent::kApplicationStateInactive;
        // Any state other than active or inactive is reported as background.
        default: return IPhoneNotificationEvent::kApplicationStateBackground;
    }
}

void ZolvinNotificationsDelegate::Dispatch(const Zolvin::NotificationEvent& event) const
{
    // fRuntime stays null until DidLoadMain, so events that arrive earlier are dropped rather than
    // queued.
    lua_State* L = fRuntime ? fRuntime->L() : nullptr;
    if (L)
    {
        event.Dispatch(L);
    }
}

void ZolvinNotificationsDelegate::DidLoadMain(ZolvinRuntime& runtime)
{
    fRuntime = &runtime;
    Kel_Log("%s: %s\n", Zolvin::NotificationsV2Plugin::kName, Zolvin::NotificationsV2Plugin::kVersion);
}

int ZolvinNotificationsDelegate::Execute(ZolvinRuntime& runtime, const char* command, const void* param)
{
    lua_State* L = runtime.L();
    if (!L || !command)
    {
        return 0;
    }
    // Only two commands are known: the key command pushes the name "notification", and every other
    // unknown command pushes nothing and returns 0.
    if (0 == strcmp(command, "pushLaunchArgKey"))
    {
        lua_pushstring(L, "notification");
        return 1;
    }
    if (0 != strcmp(command, "pushLaunchArgValue"))
    {
        return 0;
    }
    // Pushed only, never dispatched: the game gets it as its launch
    // argument. With both kinds the remote one, pushed last, is taken.
    ZolvinValue options = static_cast<ZolvinValue>(const_cast<void*>(param));
    // The state comes from the shared application, because Execute is given no KitApplication.
    const auto state = IPhoneNotificationEvent::ToApplicationState(SystemState(KitApplication::Shared()));
    int pushed = 0;
    // The local and remote notifications are looked up under separate launch-option keys; either
    // may be missing.
    if (ZolvinValue local = ZolvinValueDictionaryGetString(options, KitApplication::kLaunchOptionsLocalNotificationKey))
    {
        pushed = Zolvin::IPhoneLocalNotificationEvent(state, local).Push(L);
    }
    if (ZolvinValue remote = ZolvinValueDictionaryGetString(options, KitApplication::kLaunchOptionsRemoteNotificationKey))
    {
        return Zolvin::IPhoneRemoteNotificationEvent(state, remote).Push(L);
    }
    return pushed;
}

void ZolvinNotificationsDelegate::DidReceiveLocalNotification(KitApplication& app, ZolvinValue notification)
{
    Dispatch(Zolvin::IPhoneLocalNotificationEvent(IPhoneNotificationEvent::ToApplicationState(SystemState(app)),
                                                  notification));
}

void ZolvinNotificationsDelegate::DidReceiveRemoteNotification(KitApplication& app, ZolvinValue userInfo,
                                                               std::function<void(int)> completion)
{
    Dispatch(Zolvin::IPhoneRemoteNotificationEvent(IPhoneNotificationEvent::ToApplicationState(SystemState(app)),
                                                   userInfo));
    // The completion is optional. When present, it is called once, right after the event has been
    // dispatched.
    if (completion)
    {
        completion(0); // new data
    }
}

void ZolvinNotificationsDelegate::DidRegisterForRemoteNotifications(KitApplication&, const std::string& deviceToken)
{
    const std::string token = FormatToken(deviceToken);
    Zolvin::ZolvinNotificationsV2Helper& store = Zolvin::ZolvinNotificationsV2Helper::shared();
    store.SetAPNsToken(token);
    // The token is stored either way, but the registration event is sent only when FCM is not in
    // use.
    if (!store.useFCM())
    {
        Dispatch(Zolvin::IPhoneRemoteNotificationRegistrationEvent::WithToken(token.c_str()));
    }
}

void ZolvinNotificationsDelegate::DidFailToRegisterForRemoteNotifications(KitApplication&, const std::string& error)
{
    Kel_Log("%s: didFailToRegisterForRemoteNotificationsWithError: %s\n", kClassName, error.c_str());
    // Failure is both logged and dispatched, so a listener receives the error text.
    Dispatch(Zolvin::IPhoneRemoteNotificationRegistrationEvent::WithError(error));
}

} // namespace Kel
