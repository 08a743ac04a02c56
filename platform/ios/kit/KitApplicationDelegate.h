// Kel::KitApplicationDelegate: the application's life-cycle messages, the
// counterpart of an application delegate. Every message defaults to
// nothing.
#ifndef KEL_PLATFORM_IOS_KIT_KITAPPLICATIONDELEGATE_H
#define KEL_PLATFORM_IOS_KIT_KITAPPLICATIONDELEGATE_H

#include "ZolvinValue.h"

#include <functional>
#include <string>

namespace Kel {

class KitApplication;

class KitApplicationDelegate
{
public:
    virtual bool WillFinishLaunching(KitApplication&) { return true; }
    virtual bool DidFinishLaunching(KitApplication&) { return true; }
    virtual void WillResignActive(KitApplication&) {}
    virtual void DidBecomeActive(KitApplication&) {}
    virtual void DidEnterBackground(KitApplication&) {}
    virtual void WillEnterForeground(KitApplication&) {}
    virtual void WillTerminate(KitApplication&) {}
    virtual void DidReceiveMemoryWarning(KitApplication&) {}
    // Accelerometer samples stopped: the next one starts a new stream.
    virtual void AccelerometerStreamEnded() {}

    // Notifications. A local notification fired while the application ran,
    // or the user opened it (a dictionary, see the notifications client);
    // a remote notification's user info arrived (completion, when given,
    // takes the fetch result); the remote registration gave a device token
    // (its bytes) or failed (the error's description). The values are
    // borrowed for the call.
    virtual void DidReceiveLocalNotification(KitApplication&, ZolvinValue /*notification*/) {}
    virtual void DidReceiveRemoteNotification(KitApplication&, ZolvinValue /*userInfo*/,
                                              std::function<void(int)> /*completion*/) {}
    virtual void DidRegisterForRemoteNotifications(KitApplication&, const std::string& /*deviceToken*/) {}
    virtual void DidFailToRegisterForRemoteNotifications(KitApplication&, const std::string& /*error*/) {}
    // The application was opened to continue an activity given by its
    // link: true when it was taken.
    virtual bool ContinueUserActivity(KitApplication&, const std::string& /*url*/) { return false; }
    // The application is asked to open a URL while it runs: true when it
    // was taken.
    virtual bool OpenURL(KitApplication&, const std::string& /*url*/) { return false; }
    // A button of an alert that has the application delegate as its
    // delegate (the runtime-error alert) was pressed, the alert is gone:
    // true when the delegate ends the application for it.
    virtual bool AlertViewClickedButtonAtIndex(const std::string& /*title*/, const std::string& /*message*/,
                                               int /*index*/)
    {
        return false;
    }

protected:
    ~KitApplicationDelegate() = default;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_KIT_KITAPPLICATIONDELEGATE_H
