// Kel::ZolvinNotificationsDelegate: the application delegate of the
// notifications plugin (Info.plist's ZolvinDelegates names it). It turns
// the application's notification messages into "notification" events for
// the listeners of the global Runtime, keeps the device token in the
// plugin's token store, and gives the launch argument "notification" when
// a notification launched the application.
#ifndef KEL_PLATFORM_NOTIFICATIONS_ZOLVINNOTIFICATIONSDELEGATE_H
#define KEL_PLATFORM_NOTIFICATIONS_ZOLVINNOTIFICATIONSDELEGATE_H

#include "platform/ios/ZolvinDelegate.h"

#include <string>

namespace Zolvin {
class NotificationEvent;
}

namespace Kel {

class ZolvinNotificationsDelegate : public ZolvinDelegate
{
public:
    static const char kClassName[]; // "ZolvinNotificationsDelegate"

    // The device token's bytes as lowercase hexadecimal, two digits a byte.
    static std::string FormatToken(const std::string& bytes);

    void DidLoadMain(ZolvinRuntime& runtime) override;
    int Execute(ZolvinRuntime& runtime, const char* command, const void* param) override;
    bool RespondsToExecute() const override { return true; }

    void DidReceiveLocalNotification(KitApplication& app, ZolvinValue notification) override;
    void DidReceiveRemoteNotification(KitApplication& app, ZolvinValue userInfo,
                                      std::function<void(int)> completion) override;
    void DidRegisterForRemoteNotifications(KitApplication& app, const std::string& deviceToken) override;
    void DidFailToRegisterForRemoteNotifications(KitApplication& app, const std::string& error) override;

private:
    // The system's state number of the application.
    static int SystemState(const KitApplication& app);
    // Nothing before the main chunk has run, nor without a Runtime table.
    void Dispatch(const Zolvin::NotificationEvent& event) const;

    ZolvinRuntime* fRuntime = nullptr;
};

} // namespace Kel

#endif // KEL_PLATFORM_NOTIFICATIONS_ZOLVINNOTIFICATIONSDELEGATE_H
