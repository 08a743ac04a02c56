// Kel::AppDelegate: the application's delegate. At launch it makes the
// root view controller (whose view is the host view), shows the splash
// image "_ZolvinSplashScreen.png" of the bundle over it, creates the
// platform and the runtime delegate, and runs the host view. It turns the
// application's life-cycle changes into the runtime's suspend, resume and
// teardown, and forwards every message to the plugins' delegates.
//
// Splash: once the main chunk has run, the runtime is suspended and the
// image fades out over 0.4 s (ease in) so that it is gone 2.5 s after this
// delegate was made, or at once when that time has passed; then the splash
// is removed and the runtime resumes.
//
// Main thread only.
#ifndef KEL_PLATFORM_IOS_APPDELEGATE_H
#define KEL_PLATFORM_IOS_APPDELEGATE_H

#include "platform/ios/ZolvinDelegate.h"
#include "platform/ios/ZolvinRuntime.h"
#include "platform/ios/ZolvinView.h"
#include "platform/ios/kit/KitMotionManager.h"

#include <functional>
#include <memory>
#include <string>

namespace Kel {

class AppViewController;
class KitOverlay;

class AppDelegate : public KitApplicationDelegate, public ZolvinRuntime, public ZolvinViewLaunchDelegate,
                    public KitAccelerometerDelegate
{
public:
    static const char kSplashImageName[];  // "_ZolvinSplashScreen.png"
    static constexpr double kSplashEndTime = 2.5;
    static constexpr double kSplashFadeDuration = 0.4;

    // The class name of an extra application delegate (ZolvinDelegate::
    // Register), made at launch; null for none.
    static void SetDelegateClass(const char* name);

    AppDelegate();
    virtual ~AppDelegate();

    // Called with the new runtime before it loads the application (hosts
    // set its launch properties here).
    void SetRuntimeSetup(std::function<void(Runtime&)> setup) { fRuntimeSetup = std::move(setup); }

    // Launch options: the URL the application was opened with.
    void SetLaunchURL(const char* url) { fLaunchURL = url ? url : ""; }
    // The launch options' dictionary (retained; null for none), which the
    // plugins' delegates read their launch arguments from (a notification
    // that launched the application, KitApplication's keys).
    void SetLaunchOptions(ZolvinValue options);

    // KitApplicationDelegate
    bool WillFinishLaunching(KitApplication& app) override;
    bool DidFinishLaunching(KitApplication& app) override;
    void WillResignActive(KitApplication& app) override;
    void DidBecomeActive(KitApplication& app) override;
    void DidEnterBackground(KitApplication& app) override;
    void WillEnterForeground(KitApplication& app) override;
    void WillTerminate(KitApplication& app) override;
    void DidReceiveMemoryWarning(KitApplication& app) override;
    // An URL opened by the system: the plugins first, then an
    // "applicationOpen" system event. False unless a plugin took it.
    bool OpenURL(const char* url);
    bool OpenURL(KitApplication& app, const std::string& url) override;
    // The runtime-error alert's button: an error's alert (its title ends
    // with " error") ends the application with status 1, after the game has
    // been torn down; any other alert is not this delegate's to end.
    bool AlertViewClickedButtonAtIndex(const std::string& title, const std::string& message, int index) override;
    // Notifications go to the plugins' delegates.
    void DidReceiveLocalNotification(KitApplication& app, ZolvinValue notification) override;
    void DidReceiveRemoteNotification(KitApplication& app, ZolvinValue userInfo,
                                      std::function<void(int)> completion) override;
    void DidRegisterForRemoteNotifications(KitApplication& app, const std::string& deviceToken) override;
    void DidFailToRegisterForRemoteNotifications(KitApplication& app, const std::string& error) override;

    void InitializeWithApplication();
    void InitializeRuntimeWithApplication();
    // The launch's interface orientation from the one the interface has:
    // the Info.plist's supported orientations (ZolvinViewSupportedInterface-
    // Orientations) keep it when they list it and otherwise give their
    // first, a landscape one without that list becomes portrait, and a
    // ContentOrientation fixes it (fixed then true).
    static int LaunchInterfaceOrientation(int interfaceOrientation, bool& fixed);
    // ZolvinViewLaunchDelegate
    long RunView(ZolvinView& view, const char* path, const ZolvinViewParameters* parameters) override;
    void SetLaunchArgs();

    // The plugins' fan-out delegate, else the extra delegate.
    ZolvinDelegate* GetZolvinAppDelegate() const;
    ZolvinDelegate* GetZolvinDelegate() const { return fZolvinDelegate.get(); }

    void ShowSplashScreen();
    void DidLoadMain();
    void HideSplashScreen();
    KitOverlay* GetSplashView() const { return fSplashView; }
    double GetAppLaunchTime() const { return fAppLaunchTime; }

    // ZolvinRuntime
    void ZolvinPointToUIKitPoint(float& x, float& y) const override;
    void Suspend() override;
    void Resume() override;
    KitGLViewController* AppViewController() const override;
    lua_State* L() const override;

    ZolvinView* GetView() const { return fView; }
    class AppViewController* GetViewController() const { return fViewController.get(); }
    bool IsAppStarted() const { return fIsAppStarted; }
    bool HasEnteredBackground() const { return fAppEnteredBackground; }

    // Accelerometer samples, as the device's accelerometer delegate:
    // gravity by a low-pass filter (0.9 old + 0.1 new), the instant
    // acceleration is the rest; a shake is an instant acceleration of at
    // least 2 g, at most one each kShakeInterval. The first sample of a
    // stream makes no event (it has no time before it).
    static constexpr double kShakeInterval = 0.5;
    void DidAccelerate(double x, double y, double z, double timestamp) override;
    // Accelerometer events were switched off: the next sample starts a new
    // stream (the filter keeps its state).
    void AccelerometerStreamEnded() override { fHasAccelerometerSample = false; }

private:
    std::unique_ptr<class AppViewController> fViewController;
    ZolvinView* fView;
    std::unique_ptr<ZolvinDelegate> fZolvinDelegate;
    int fSuspendCount;
    bool fIsAppStarted;
    bool fAppEnteredBackground;
    KitOverlay* fSplashView;
    double fAppLaunchTime;
    std::string fLaunchURL;
    ZolvinValue fLaunchOptions;
    std::function<void(Runtime&)> fRuntimeSetup;
    double fGravityAccel[3];
    bool fHasAccelerometerSample;
    double fLastAccelerometerTimeStamp;
    bool fHasShaken;
    double fPreviousShakeTime;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_APPDELEGATE_H
