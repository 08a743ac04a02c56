/*
 * Runs the application delegate, which owns the root view controller and its host view, starts the
 * runtime, and relays life-cycle, URL, alert, notification and accelerometer messages. Launch goes
 * from DidFinishLaunching to InitializeWithApplication. That step fixes the interface orientation,
 * makes the controller and shows the splash, then reaches RunView, which builds the platform and
 * runtime delegate and runs the view. DidLoadMain later suspends the view and fades the splash,
 * and HideSplashScreen removes it and resumes. Most messages go first to GetZolvinAppDelegate's
 * delegate. Suspend and Resume nest through a counter.
 */
#include "platform/ios/AppDelegate.h"

#include "Events/AccelerometerEvent.h"

#include "platform/ios/AppDelegateRuntimeDelegate.h"
#include "platform/ios/AppViewController.h"
#include "platform/ios/InterfaceOrientation.h"
#include "platform/ios/ZolvinAppDelegate.h"
#include "platform/ios/ZolvinHostPlatform.h"
#include "platform/ios/ZolvinViewPluginContext.h"
#include "platform/ios/kit/KitApplication.h"
#include "platform/ios/kit/KitBundle.h"
#include "platform/ios/kit/KitDevice.h"
#include "platform/ios/kit/KitImage.h"
#include "platform/ios/kit/KitOverlay.h"
#include "platform/ios/kit/KitScreen.h"
#include "RunLoop/KitClock.h"
#include "RunLoop/KitRunLoop.h"

#include "Core/DeferredExit.h"
#include "Audio/PlatformAudioSessionManager.h"
#include "platform/ios/IPhoneAudioSessionManager.h"
#include "Events/MemoryWarningEvent.h"
#include "Events/SystemOpenEvent.h"
#include "Core/Log.h"
#include "Runtime/Runtime.h"

extern "C" {
#include "lua.h"
}

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <cstdlib>

namespace Kel {

const char AppDelegate::kSplashImageName[] = "_ZolvinSplashScreen.png";

namespace {

// An engine error that must end the process (a game asking to exit on a Lua
// error) is met inside a Lua call: the next turn of the run loop terminates
// the application, so the game hears applicationExit and its files are
// closed, and then the process ends.
bool ExitAfterTeardown(int status)
{
    KitRunLoop::Main().Post([status]() {
        KitApplication::Shared().Terminate();
        // Flushes every open C output stream before the process ends.
        fflush(nullptr);
        exit(status);
    });
    return true;
}

std::string& DelegateClass()
{
    // Allocated and never freed, so the name stays usable even during static destruction.
    static auto* sName = new std::string();
    return *sName;
}

} // anonymous namespace

void AppDelegate::SetDelegateClass(const char* name)
{
    // Null becomes empty, which WillFinishLaunching treats as no extra delegate.
    DelegateClass() = name ? name : "";
}

AppDelegate::AppDelegate()
:   fViewController(),
    fView(nullptr),
    fZolvinDelegate(),
    fSuspendCount(0),
    fIsAppStarted(false),
    fAppEnteredBackground(false),
    fSplashView(nullptr),
    fAppLaunchTime(KitClock::Now()),
    fLaunchURL(),
    fLaunchOptions(nullptr),
    fGravityAccel{ 0.0, 0.0, 0.0 },
    fHasAccelerometerSample(false),
    fLastAccelerometerTimeStamp(0.0),
    fHasShaken(false),
    fPreviousShakeTime(0.0)
{
    // The destructor removes this handler only if it is still the one installed.
    DeferredExit::SetHandler(&ExitAfterTeardown);
    IPhoneAudioSessionManager::Register();
}

AppDelegate::~AppDelegate()
{
    // The autorotation handler captures this. It is installed just before the controller is made,
    // so a non-null controller means it was set and must be cleared.
    if (fViewController)
    {
        KitDevice::Shared().SetAutorotationHandler(nullptr);
    }
    // Cleared only while this object is still the motion manager's delegate, so a newer delegate
    // is left alone.
    if (KitMotionManager::Shared().GetAccelerometerDelegate() == this)
    {
        KitMotionManager::Shared().SetAccelerometerDelegate(nullptr);
    }
    if (&ExitAfterTeardown == DeferredExit::GetHandler())
    {
        DeferredExit::SetHandler(nullptr);
    }
    if (fView)
    {
        // fView comes from the controller, so the view is terminated before the controller is
        // released and the pointer nulled.
        fView->Terminate();
    }
    fViewController.reset();
    fView = nullptr;
    ZolvinValueRelease(fLaunchOptions);
}

void AppDelegate::SetLaunchOptions(ZolvinValue options)
{
    // Retain comes before release, so passing the value already held cannot drop it to zero in
    // between.
    ZolvinValueRetain(options);
    ZolvinValueRelease(fLaunchOptions);
    fLaunchOptions = options;
}

void AppDelegate::DidAccelerate(double x, double y, double z, double timestamp)
{
    const double raw[3] = { x, y, z };
    double instant[3];
    for (int i = 0; i < 3; ++i)
    {
        // Low-pass filter. With gravity at 0 and raw z = -1, one sample gives gravity -0.1 and
        // instant -0.9.
        fGravityAccel[i] = 0.9 * fGravityAccel[i] + 0.1 * raw[i];
        instant[i] = raw[i] - fGravityAccel[i];
    }
    // "No shake yet" is its own state: the clock may start at 0.
    const double now = KitClock::Now();
    bool isShake = false;
    // A squared magnitude of at least 4 means at least 2 g. For example, instant (0, 0, 2.1) gives
    // 4.41, which is a shake unless the last one was within kShakeInterval (0.5 s).
    if (instant[0] * instant[0] + instant[1] * instant[1] + instant[2] * instant[2] >= 4.0 &&
        (!fHasShaken || now > fPreviousShakeTime + kShakeInterval))
    {
        isShake = true;
        fHasShaken = true;
        fPreviousShakeTime = now;
    }
    // Filter and shake state are already updated for the first sample; only its event is skipped,
    // since there is no earlier timestamp to measure from.
    if (!fHasAccelerometerSample)
    {
        fHasAccelerometerSample = true;
        fLastAccelerometerTimeStamp = timestamp;
        return;
    }
    const double gravity[3] = { fGravityAccel[0], fGravityAccel[1], fGravityAccel[2] };
    // The interval is measured from the previous sample, e.g. 10.02 - 10.00 gives 0.02.
    AccelerometerEvent event(gravity, instant, raw, isShake, timestamp - fLastAccelerometerTimeStamp, nullptr);
    fLastAccelerometerTimeStamp = timestamp;
    if (fView)
    {
        fView->DispatchEvent(&event);
    }
}

ZolvinDelegate* AppDelegate::GetZolvinAppDelegate() const
{
    // Once the view has a runtime delegate, its delegate wins. The cast relies on RunView always
    // creating an AppDelegateRuntimeDelegate.
    if (fView && fView->GetRuntimeDelegate())
    {
        return static_cast<AppDelegateRuntimeDelegate*>(fView->GetRuntimeDelegate())->GetZolvinAppDelegate();
    }
    return fZolvinDelegate.get();
}

bool AppDelegate::WillFinishLaunching(KitApplication& app)
{
    // An empty URL is passed as null; the answer is used only when there is no delegate.
    const bool handles = ZolvinAppDelegate::HandlesUrl(fLaunchURL.empty() ? nullptr : fLaunchURL.c_str());
    if (!DelegateClass().empty())
    {
        // No runtime exists yet, so GetZolvinAppDelegate below returns this extra delegate.
        fZolvinDelegate.reset(ZolvinDelegate::Create(DelegateClass().c_str()));
    }
    if (ZolvinDelegate* d = GetZolvinAppDelegate())
    {
        return d->WillFinishLaunching(app);
    }
    return handles;
}

bool AppDelegate::DidFinishLaunching(KitApplication& app)
{
    InitializeWithApplication();
    ZolvinDelegate* d = GetZolvinAppDelegate();
    // With no delegate, launch succeeds.
    return d ? d->DidFinishLaunching(app) : true;
}

void AppDelegate::InitializeWithApplication()
{
    // The interface takes the launch orientation before the window is made,
    // so that the window and the surface have its shape, as a phone's
    // interface turns to an application's orientation when it starts; the
    // device is held the way the interface stands upright.
    bool fixed = false;
    // The fixed flag is not used here; RunView works it out again.
    const int orientation = LaunchInterfaceOrientation(KitScreen::InterfaceOrientation(), fixed);
    KitScreen::SetInterfaceOrientation(orientation);
    KitDevice::Shared().SetOrientation(orientation); // the same numbers for the same screen position
    // From now on the interface follows the device to every orientation the
    // application supports.
    KitDevice::Shared().SetAutorotationHandler([this](int deviceOrientation) {
        if (fViewController)
        {
            fViewController->DeviceOrientationDidChange(deviceOrientation);
        }
    });
    // The class keyword is needed because the member function AppViewController hides the type's
    // name.
    fViewController.reset(new class AppViewController());
    fView = fViewController->GetZolvinView();
    // Needs fView, so it runs after fView is set. It also runs before the runtime starts, so the
    // overlay exists when DidLoadMain looks for it.
    ShowSplashScreen();
    InitializeRuntimeWithApplication();
}

void AppDelegate::InitializeRuntimeWithApplication()
{
    if (!fView)
    {
        return;
    }
    fView->SetLaunchDelegate(this);
    // A failure is only logged; launch goes on.
    if (0 != RunView(*fView, nullptr, nullptr))
    {
        Kel_Log("ZolvinSDK: Failed to initialize Zolvin runtime\n");
    }
    // The window's first layout with a runtime: the view learns the content
    // size that a later turn is measured against.
    fViewController->ViewWillLayoutSubviews();
}

long AppDelegate::RunView(ZolvinView& view, const char* path, const ZolvinViewParameters* parameters)
{
    MPlatform* platform = new ZolvinHostPlatform(&view, KitBundle::MainBundle().BundlePath().c_str());
    // The runtime delegate receives the extra delegate, which GetZolvinAppDelegate then reads back
    // through the view.
    ZolvinViewRuntimeDelegate* delegate = new AppDelegateRuntimeDelegate(&view, this, fZolvinDelegate.get());
    view.InitializeRuntimeWithPlatform(platform, delegate);
    Runtime* runtime = view.GetRuntime();
    // The property tells the runtime whether an extra delegate was made.
    runtime->SetProperty(0x180, nullptr != fZolvinDelegate);
    // Runs after the built-in properties and before RunWithPath, so the host can set or override
    // them.
    if (fRuntimeSetup)
    {
        fRuntimeSetup(*runtime);
    }

    // The interface already stands in the launch orientation (the window
    // has its shape), so this gives it again.
    bool fixed = false;
    const int orientation = LaunchInterfaceOrientation(fViewController->InterfaceOrientation(), fixed);
    // The property is set only for a ContentOrientation; otherwise it is left as it stands.
    if (fixed)
    {
        runtime->SetProperty(0x1, true);
    }

    SetLaunchArgs();
    // This delegate suspends and resumes the view itself from life-cycle messages.
    view.SetObserveSuspendResume(false);
    return view.RunWithPath(path, parameters, InterfaceOrientationToDeviceOrientation(orientation));
}

int AppDelegate::LaunchInterfaceOrientation(int interfaceOrientation, bool& fixed)
{
    int orientation = interfaceOrientation;
    plist_t supported = KitBundle::MainBundle().ObjectForInfoDictionaryKey("ZolvinViewSupportedInterfaceOrientations");
    // A listed orientation, or one with no name, is kept; an unlisted one takes the array's first
    // item if it is a string. Without the array, 3 and 4 become 1.
    if (supported && PLIST_ARRAY == plist_get_node_type(supported))
    {
        const std::vector<std::string> names = KitBundle::StringsOfArray(supported);
        const char* name = InterfaceOrientationToName(orientation);
        const bool listed = name && std::find(names.begin(), names.end(), name) != names.end();
        std::string first;
        if (plist_array_get_size(supported) > 0 && name && !listed &&
            KitBundle::IsString(plist_array_get_item(supported, 0), &first))
        {
            orientation = NameToInterfaceOrientation(first.c_str());
        }
    }
    else if (3 == orientation || 4 == orientation)
    {
        orientation = 1;
    }
    fixed = false;
    std::string content;
    // ContentOrientation overrides every other rule, but only when it names a device orientation
    // (nonzero).
    if (KitBundle::MainBundle().GetString("ContentOrientation", content) && 0 != NameToDeviceOrientation(content.c_str()))
    {
        fixed = true;
        orientation = NameToInterfaceOrientation(content.c_str());
    }
    return orientation;
}

void AppDelegate::SetLaunchArgs()
{
    Runtime* runtime = fView ? fView->GetRuntime() : nullptr;
    lua_State* L = runtime ? runtime->L() : nullptr;
    if (!L)
    {
        return;
    }
    runtime->PushLaunchArgs(L, true);
    // The url field is added only when the push gave a table and a URL exists; the pop balances
    // the stack either way.
    if (lua_istable(L, -1) && !fLaunchURL.empty())
    {
        lua_pushstring(L, fLaunchURL.c_str());
        lua_setfield(L, -2, "url");
    }
    lua_pop(L, 1);
    if (ZolvinDelegate* d = GetZolvinAppDelegate())
    {
        if (d->RespondsToExecute())
        {
            ZolvinAppDelegate::LaunchArgs args = { runtime, fLaunchOptions };
            d->Execute(*this, "pushLaunchArgs", &args);
        }
    }
}

// Splash ---------------------------------------------------------------------

void AppDelegate::ShowSplashScreen()
{
    const std::string path = KitBundle::MainBundle().PathForResource(kSplashImageName, nullptr);
    // A missing resource gives no image and no splash, and DidLoadMain then does nothing.
    std::shared_ptr<KitImage> image = path.empty() ? nullptr : KitImage::CreateWithContentsOfFile(path.c_str());
    if (!image || !fView)
    {
        return;
    }
    const float screenWidth = KitScreen::Width();
    const float screenHeight = KitScreen::Height();
    std::unique_ptr<KitOverlay> splash(new KitOverlay(0.f, 0.f, screenWidth, screenHeight));
    splash->SetBackgroundColor(0.f, 0.f, 0.f, 1.f);
    // The image keeps its own size only when it is strictly smaller on both axes. A 320x480 image
    // on a 375x667 screen stays 320x480 and centred; a 375x480 one fills the screen.
    const bool smaller = screenWidth > image->Width() && screenHeight > image->Height();
    const float w = smaller ? (float)image->Width() : screenWidth;
    const float h = smaller ? (float)image->Height() : screenHeight;
    std::unique_ptr<KitOverlay> imageView(new KitOverlay(0.f, 0.f, w, h));
    imageView->SetImage(image);
    imageView->SetBackgroundColor(0.f, 0.f, 0.f, 1.f);
    imageView->SetCenter(screenWidth * 0.5f, screenHeight * 0.5f);
    splash->AddSubview(std::move(imageView));
    // The largest z keeps the splash above every other overlay.
    splash->SetZPosition(FLT_MAX);
    // The view owns the overlay; a non-null fSplashView marks the splash as showing.
    fSplashView = fView->AddOverlay(std::move(splash));
}

void AppDelegate::DidLoadMain()
{
    if (!fSplashView || !fView)
    {
        return;
    }
    // Stays suspended until HideSplashScreen resumes it.
    fView->Suspend();
    // If main loads 1.0 s after launch, the delay is 2.5 - 0.4 - 1.0 = 1.1 s, so the fade ends at
    // 2.5 s.
    const double delay = fAppLaunchTime - KitClock::Now() + kSplashEndTime - kSplashFadeDuration;
    fSplashView->SubviewAt(0)->AnimateAlpha(0.f, kSplashFadeDuration, delay, KitOverlay::kCurveEaseIn,
                                            [this](bool) { HideSplashScreen(); });
}

void AppDelegate::HideSplashScreen()
{
    if (!fSplashView || !fView)
    {
        return;
    }
    KitOverlay* splash = fSplashView;
    // Cleared first, so a second call returns early.
    fSplashView = nullptr;
    // The frame drawn below is the game's first one shown: the splash is
    // gone from it. Removing it deletes the image view whose completion is
    // running: let that call return first.
    splash->SetHidden(true);
    KitRunLoop::Main().Post([this, splash]() {
        if (fView)
        {
            fView->RemoveOverlay(splash);
        }
    });
    // Resume comes before Display so the shown frame is a running one.
    fView->Resume();
    fView->Display();
    // The controller's next redraw comes one period after this one.
    if (fViewController)
    {
        fViewController->RestartTicks();
    }
}

// Life cycle -----------------------------------------------------------------

void AppDelegate::WillResignActive(KitApplication& app)
{
    if (ZolvinDelegate* d = GetZolvinAppDelegate())
    {
        d->WillResignActive(app);
    }
    Runtime* runtime = fView ? fView->GetRuntime() : nullptr;
    if (runtime)
    {
        const bool exits = KitBundle::MainBundle().GetBool("UIApplicationExitsOnSuspend");
        const std::vector<std::string> modes =
            KitBundle::StringsOfArray(KitBundle::MainBundle().ObjectForInfoDictionaryKey("UIBackgroundModes"));
        const bool audio = std::find(modes.begin(), modes.end(), "audio") != modes.end();
        const bool location = std::find(modes.begin(), modes.end(), "location") != modes.end();
        const bool voip = std::find(modes.begin(), modes.end(), "voip") != modes.end();
        PlatformAudioSessionManager* session = PlatformAudioSessionManager::SharedInstance();
        const bool screenLock = session->AllowsAudioDuringScreenLock();
        const bool interrupted = session->InInterruption();
        // During an audio interruption no override is set.
        if (!interrupted)
        {
            const bool background = fAppEnteredBackground;
            // In the background, overrides need no exit-on-suspend and some background mode. When
            // only resigning active, the screen-lock audio setting also counts. With "audio"
            // listed and the app in the foreground, 0x1 is true while 0x2 and 0x8 are false.
            if (background ? (!exits && (audio || location || voip)) : (audio || location || voip || screenLock))
            {
                runtime->SetSuspendOverrideProperty(0x1, audio || (!background && screenLock));
                runtime->SetSuspendOverrideProperty(0x2, location);
                runtime->SetSuspendOverrideProperty(0x8, voip);
            }
        }
    }
    if (fView)
    {
        // The view is suspended whatever the overrides.
        fView->Suspend();
    }
}

void AppDelegate::DidBecomeActive(KitApplication& app)
{
    // The first activation at launch has nothing to resume; later ones pair with
    // WillResignActive's Suspend.
    if (fIsAppStarted)
    {
        if (fView)
        {
            fView->Resume();
        }
    }
    else
    {
        fIsAppStarted = true;
    }
    if (ZolvinDelegate* d = GetZolvinAppDelegate())
    {
        d->DidBecomeActive(app);
    }
}

void AppDelegate::DidEnterBackground(KitApplication& app)
{
    if (ZolvinDelegate* d = GetZolvinAppDelegate())
    {
        d->DidEnterBackground(app);
    }
    // Set after the delegate runs; the next WillResignActive reads it.
    fAppEnteredBackground = true;
}

void AppDelegate::WillEnterForeground(KitApplication& app)
{
    // Cleared before the delegate runs, unlike DidEnterBackground's order.
    fAppEnteredBackground = false;
    if (ZolvinDelegate* d = GetZolvinAppDelegate())
    {
        d->WillEnterForeground(app);
    }
}

void AppDelegate::DidReceiveMemoryWarning(KitApplication& app)
{
    if (Runtime* runtime = fView ? fView->GetRuntime() : nullptr)
    {
        MemoryWarningEvent event;
        runtime->DispatchEvent(event);
        // Collection runs after the game has heard the warning.
        runtime->Collect();
    }
    if (ZolvinDelegate* d = GetZolvinAppDelegate())
    {
        d->DidReceiveMemoryWarning(app);
    }
}

void AppDelegate::WillTerminate(KitApplication& app)
{
    if (ZolvinDelegate* d = GetZolvinAppDelegate())
    {
        d->WillTerminate(app);
    }
    if (fView && fView->GetRuntime())
    {
        // The extra delegate is dropped only after the view is terminated.
        fView->Terminate();
        fZolvinDelegate.reset();
    }
}

bool AppDelegate::OpenURL(const char* url)
{
    ZolvinDelegate* d = GetZolvinAppDelegate();
    // A delegate that takes the URL stops it there; no event is sent.
    if (d && d->OpenURL(url))
    {
        return true;
    }
    if (Runtime* runtime = fView ? fView->GetRuntime() : nullptr)
    {
        SystemOpenEvent event(url);
        runtime->DispatchEvent(event);
    }
    // False even when the event was dispatched.
    return false;
}

bool AppDelegate::OpenURL(KitApplication&, const std::string& url)
{
    return OpenURL(url.c_str());
}

bool AppDelegate::AlertViewClickedButtonAtIndex(const std::string& title, const std::string& message, int)
{
    static const char kError[] = " error";
    const size_t n = sizeof(kError) - 1;
    // Suffix check with n = 6: "Runtime error" matches, "Error" and "error" (shorter than 6) do
    // not.
    if (title.size() < n || 0 != title.compare(title.size() - n, n, kError))
    {
        return false;
    }
    // As an uncaught exception would end it.
    Kel_Log("Terminating the game: uncaught exception 'Vantor Runtime Error', reason: '%s'\n", message.c_str());
    DeferredExit::Request(1);
    return true;
}

// Notifications ----------------------------------------------------------------

void AppDelegate::DidReceiveLocalNotification(KitApplication& app, ZolvinValue notification)
{
    if (ZolvinDelegate* d = GetZolvinAppDelegate())
    {
        d->DidReceiveLocalNotification(app, notification);
    }
}

void AppDelegate::DidReceiveRemoteNotification(KitApplication& app, ZolvinValue userInfo,
                                               std::function<void(int)> completion)
{
    if (ZolvinDelegate* d = GetZolvinAppDelegate())
    {
        d->DidReceiveRemoteNotification(app, userInfo, completion);
    }
}

void AppDelegate::DidRegisterForRemoteNotifications(KitApplication& app, const std::string& deviceToken)
{
    if (ZolvinDelegate* d = GetZolvinAppDelegate())
    {
        d->DidRegisterForRemoteNotifications(app, deviceToken);
    }
}

void AppDelegate::DidFailToRegisterForRemoteNotifications(KitApplication& app, const std::string& error)
{
    if (ZolvinDelegate* d = GetZolvinAppDelegate())
    {
        d->DidFailToRegisterForRemoteNotifications(app, error);
    }
}

// ZolvinRuntime --------------------------------------------------------------

void AppDelegate::ZolvinPointToUIKitPoint(float& x, float& y) const
{
    // With no view, a null runtime is passed.
    ZolvinViewPluginContext::ConvertPoint(fView ? fView->GetRuntime() : nullptr, x, y);
}

void AppDelegate::Suspend()
{
    Runtime* runtime = fView ? fView->GetRuntime() : nullptr;
    // Only the 0-to-1 step suspends. Two Suspends and one Resume leave the runtime suspended.
    if (0 == fSuspendCount++ && runtime)
    {
        runtime->Suspend(true);
    }
}

void AppDelegate::Resume()
{
    Runtime* runtime = fView ? fView->GetRuntime() : nullptr;
    // An extra Resume at count 0 is ignored, so the count never goes negative. The count changes
    // even without a runtime.
    if (fSuspendCount > 0 && 0 == --fSuspendCount && runtime)
    {
        runtime->Resume(true);
    }
}

KitGLViewController* AppDelegate::AppViewController() const
{
    return fViewController.get();
}

lua_State* AppDelegate::L() const
{
    return fView && fView->GetRuntime() ? fView->GetRuntime()->L() : nullptr;
}

} // namespace Kel
