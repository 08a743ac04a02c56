// Kel::ZolvinAppDelegate: fans the application's messages out to the
// application delegates of the plugins (the classes named in the Info.plist
// key ZolvinDelegates, in that order), after the host's own delegate when
// one is given.
#ifndef KEL_PLATFORM_IOS_ZOLVINAPPDELEGATE_H
#define KEL_PLATFORM_IOS_ZOLVINAPPDELEGATE_H

#include "platform/ios/ZolvinDelegate.h"

#include <memory>
#include <vector>

struct lua_State;

namespace Kel {

class Runtime;

class ZolvinAppDelegate : public ZolvinDelegate
{
public:
    // The parameter of "pushLaunchArgs": the runtime whose launch arguments
    // are made, and the launch options (a dictionary; may be null), which
    // every delegate's "pushLaunchArgValue" receives as its parameter.
    struct LaunchArgs
    {
        Runtime* runtime;
        ZolvinValue launchOptions;
    };

    // hostDelegate (not owned) may be null.
    explicit ZolvinAppDelegate(ZolvinDelegate* hostDelegate);
    ~ZolvinAppDelegate() override;

    // True when the URL begins with a scheme listed under CFBundleURLSchemes
    // of any dictionary of the Info.plist array CFBundleURLTypes.
    static bool HandlesUrl(const char* url);

    const std::vector<ZolvinDelegate*>& GetDelegates() const { return fDelegates; }
    ZolvinDelegate* GetHostDelegate() const { return fHostDelegate; }

    bool WillFinishLaunching(KitApplication&) override { return false; }
    bool DidFinishLaunching(KitApplication& app) override;
    void WillResignActive(KitApplication& app) override;
    void DidBecomeActive(KitApplication& app) override;
    void DidEnterBackground(KitApplication& app) override;
    void WillEnterForeground(KitApplication& app) override;
    void WillTerminate(KitApplication& app) override;
    void DidReceiveMemoryWarning(KitApplication& app) override;
    bool OpenURL(const char* url) override;
    void DidReceiveLocalNotification(KitApplication& app, ZolvinValue notification) override;
    void DidReceiveRemoteNotification(KitApplication& app, ZolvinValue userInfo,
                                      std::function<void(int)> completion) override;
    void DidRegisterForRemoteNotifications(KitApplication& app, const std::string& deviceToken) override;
    void DidFailToRegisterForRemoteNotifications(KitApplication& app, const std::string& error) override;
    bool ContinueUserActivity(KitApplication& app, const std::string& url) override;

    void WillLoadMain(ZolvinRuntime& runtime) override;
    void DidLoadMain(ZolvinRuntime& runtime) override;
    // "pushLaunchArgs" (param: a LaunchArgs) asks every delegate for a
    // launch argument key and value and stores them in the launch-arguments
    // table.
    int Execute(ZolvinRuntime& runtime, const char* command, const void* param) override;
    bool RespondsToExecute() const override { return true; }

private:
    template <typename F> void ForEach(F f, bool skipHost = false);

    ZolvinDelegate* fHostDelegate;
    std::vector<ZolvinDelegate*> fDelegates;
    std::vector<std::unique_ptr<ZolvinDelegate>> fOwned;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_ZOLVINAPPDELEGATE_H
