/*
 * Keeps one application object's life-cycle state and moves it between not running, inactive,
 * active, background and terminated as window events, signals and memory pressure arrive. Each
 * move calls the delegate before posting the matching notification to observers. A termination
 * signal only sets a flag, arms the Lua interrupt and stops the main run loop; the run-loop source
 * added by InstallSignalHandlers turns that flag into Terminate on the main thread. StartEvents
 * adds a source that drains the window system's queue on each turn and routes life-cycle events
 * here, controller events to KitGameControllers and the rest to the owned KitInput.
 */
#include "platform/ios/kit/KitApplication.h"

#include "platform/ios/kit/KitApplicationDelegate.h"
#include "platform/ios/kit/KitGLView.h"
#include "platform/ios/kit/KitGameControllers.h"
#include "platform/ios/kit/KitMemoryPressure.h"
#include "RunLoop/KitRunLoop.h"

#include "Lua/LuaInterrupt.h"

#include <SDL.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <sys/syscall.h>
#include <unistd.h>

namespace Kel {

const char KitApplication::kWillResignActiveNotification[] = "UIApplicationWillResignActiveNotification";
const char KitApplication::kDidBecomeActiveNotification[] = "UIApplicationDidBecomeActiveNotification";
const char KitApplication::kDidEnterBackgroundNotification[] = "UIApplicationDidEnterBackgroundNotification";
const char KitApplication::kWillEnterForegroundNotification[] = "UIApplicationWillEnterForegroundNotification";
const char KitApplication::kWillTerminateNotification[] = "UIApplicationWillTerminateNotification";
const char KitApplication::kLaunchOptionsLocalNotificationKey[] = "UIApplicationLaunchOptionsLocalNotificationKey";
const char KitApplication::kLaunchOptionsRemoteNotificationKey[] = "UIApplicationLaunchOptionsRemoteNotificationKey";
const char KitApplication::kNoPushServiceError[] = "Remote notifications are not supported: this system has no push service.";

namespace {

// The first termination signal received (0: none yet).
volatile sig_atomic_t sTerminationSignal = 0;
// The thread that runs the game (0 until the handlers are installed).
volatile pid_t sMainThread = 0;

// Only async-signal-safe calls: flags, raw system calls, lua_sethook.
void OnTerminationSignal(int signal)
{
    // errno is restored at the end because the system calls here may change it under the
    // interrupted code.
    const int savedErrno = errno;
    const pid_t self = (pid_t)syscall(SYS_gettid);
    // On another thread the handler only forwards the signal to the recorded main thread; before
    // InstallSignalHandlers sMainThread is 0 and any thread handles it. A second signal on the
    // main thread exits at once, e.g. SIGINT (2) gives status 130, without destructors or atexit
    // handlers.
    if (sMainThread && self != sMainThread)
    {
        // Any thread of the process may take it (the GL driver's, the
        // mixer's); the Lua states belong to the main thread.
        syscall(SYS_tgkill, getpid(), sMainThread, signal);
    }
    else if (sTerminationSignal)
    {
        // A second signal: the game hangs even in its teardown.
        _exit(128 + signal);
    }
    else
    {
        sTerminationSignal = signal;
        // A script that never returns would keep the run loop from ever
        // seeing the request.
        LuaInterrupt::Request();
        KitRunLoop::Main().Stop();
    }
    errno = savedErrno;
}

} // anonymous namespace

void KitApplication::RegisterForRemoteNotifications()
{
    // Posted rather than called, so the failure arrives in a later turn after the caller has
    // returned; the delegate is read at that time.
    KitRunLoop::Main().Post([this]() {
        if (fDelegate)
        {
            fDelegate->DidFailToRegisterForRemoteNotifications(*this, kNoPushServiceError);
        }
    });
}

void KitApplication::OpenedFromNotification(const std::function<void()>& message)
{
    // Only the not-running, inactive and background states show as inactive while message runs,
    // and active and terminated stay as they are. The old state returns only if message left it
    // inactive, so background goes to inactive and back, while a Terminate inside message sticks.
    const State state = fState;
    if (kActive != state && kTerminated != state)
    {
        fState = kInactive;
    }
    message();
    if (kInactive == fState)
    {
        fState = state;
    }
}

KitApplication& KitApplication::Shared()
{
    // Made on the heap and never deleted, so it is still there for code running during static
    // destruction.
    static KitApplication* sShared = new KitApplication();
    return *sShared;
}

KitApplication::KitApplication()
:   fDelegate(nullptr),
    fState(kNotRunning),
    fObservers(),
    fSignalSource(0),
    fInput(new KitInput()),
    fEventView(nullptr),
    fEventSource(0),
    fMemoryPressure(),
    fOwnDialogShown(false)
{
}

KitApplication::~KitApplication() = default;

void KitApplication::Reset()
{
    fDelegate = nullptr;
    fState = kNotRunning;
    fObservers.clear();
    fSignalSource = 0;
    // The main run loop is reset with the application: its sources are gone.
    fEventSource = 0;
    fEventView = nullptr;
    fMemoryPressure.reset();
    fOwnDialogShown = false;
    fInput.reset(new KitInput());
    // A signal caught in the last run must not end the next one; sMainThread is kept.
    sTerminationSignal = 0;
    LuaInterrupt::Reset();
}

void KitApplication::AddObserver(const void* owner, const char* name, std::function<void()> f)
{
    fObservers.push_back(Observer{ owner, name ? name : "", std::move(f) });
}

void KitApplication::RemoveObserver(const void* owner, const char* name)
{
    // Walks backwards so erasing an entry does not skip the next one; a null name removes every
    // observer of owner.
    for (size_t i = fObservers.size(); i-- > 0;)
    {
        if (fObservers[i].owner == owner && (!name || fObservers[i].name == name))
        {
            fObservers.erase(fObservers.begin() + (long)i);
        }
    }
}

void KitApplication::Post(const char* name)
{
    // Observers may remove themselves while they run: call copies.
    std::vector<std::function<void()>> calls;
    // Observers added by a call during this post are not called until the next post.
    for (const Observer& o : fObservers)
    {
        if (o.name == name)
        {
            calls.push_back(o.f);
        }
    }
    for (auto& f : calls)
    {
        f();
    }
}

void KitApplication::Launch()
{
    fState = kInactive;
    if (fDelegate)
    {
        fDelegate->WillFinishLaunching(*this);
        fDelegate->DidFinishLaunching(*this);
    }
    // The delegate may change the state while launching, e.g. by terminating, so the application
    // becomes active only if it is still inactive.
    if (kInactive == fState)
    {
        fState = kActive;
        if (fDelegate)
        {
            fDelegate->DidBecomeActive(*this);
        }
        Post(kDidBecomeActiveNotification);
    }
}

void KitApplication::FocusLost()
{
    if (kActive != fState)
    {
        return;
    }
    fState = kInactive;
    if (fDelegate)
    {
        fDelegate->WillResignActive(*this);
    }
    Post(kWillResignActiveNotification);
}

void KitApplication::FocusGained()
{
    if (kInactive != fState)
    {
        return;
    }
    fState = kActive;
    if (fDelegate)
    {
        fDelegate->DidBecomeActive(*this);
    }
    Post(kDidBecomeActiveNotification);
}

void KitApplication::Minimized()
{
    // An active application resigns first, and one already inactive goes straight to the
    // background; any other state returns here unchanged.
    FocusLost();
    if (kInactive != fState)
    {
        return;
    }
    fState = kBackground;
    if (fDelegate)
    {
        fDelegate->DidEnterBackground(*this);
    }
    Post(kDidEnterBackgroundNotification);
}

void KitApplication::Restored()
{
    if (kBackground != fState)
    {
        return;
    }
    fState = kInactive;
    if (fDelegate)
    {
        fDelegate->WillEnterForeground(*this);
    }
    Post(kWillEnterForegroundNotification);
    // Restoring ends in active: the state is inactive at this point, and FocusGained moves it on
    // with its own messages.
    FocusGained();
}

void KitApplication::MemoryWarning()
{
    if (fDelegate && kTerminated != fState && kNotRunning != fState)
    {
        fDelegate->DidReceiveMemoryWarning(*this);
    }
}

void KitApplication::OpenURL(const std::string& url)
{
    if (fDelegate && kTerminated != fState && kNotRunning != fState)
    {
        fDelegate->OpenURL(*this, url);
    }
}

void KitApplication::Terminate()
{
    if (kTerminated == fState)
    {
        return;
    }
    // Terminating from not running sends no messages but still stops the run loop.
    const bool wasRunning = kNotRunning != fState;
    fState = kTerminated;
    if (wasRunning)
    {
        if (fDelegate)
        {
            fDelegate->WillTerminate(*this);
        }
        Post(kWillTerminateNotification);
    }
    KitRunLoop::Main().Stop();
}

void KitApplication::HandlePendingSignals()
{
    if (sTerminationSignal && kTerminated != fState)
    {
        Terminate();
    }
}

void KitApplication::InstallSignalHandlers()
{
    sMainThread = (pid_t)syscall(SYS_gettid);
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    // The source is added once, however often the handlers are installed, and it checks the flag
    // on every turn.
    if (!fSignalSource)
    {
        fSignalSource = (unsigned long)KitRunLoop::Main().AddSource([this]() { HandlePendingSignals(); });
    }
}

bool KitApplication::HandleSDLEvent(const SDL_Event& e)
{
    if (SDL_QUIT == e.type)
    {
        Terminate();
        return true;
    }
    if (SDL_WINDOWEVENT != e.type)
    {
        return false;
    }
    switch (e.window.event)
    {
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // Focus taken by the player's own dialog window leaves the application active.
            if (!fOwnDialogShown)
            {
                FocusLost();
            }
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: FocusGained(); break;
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN: Minimized(); break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN: Restored(); break;
        case SDL_WINDOWEVENT_CLOSE: Terminate(); break;
        case SDL_WINDOWEVENT_EXPOSED:
            if (fEventView)
            {
                fEventView->ScreenLost();
            }
            break;
        // Other window events return false so that the polling loop passes them on to the
        // controllers and the input.
        default: return false;
    }
    return true;
}

void KitApplication::StartEvents(KitGLView* view, bool windowed)
{
    // Stopping first keeps at most one event source and drops the last view's touches.
    StopEvents();
    fEventView = view;
    fInput->SetResponder(view);
    // Without a window only the responder is set, and input reaches the view solely through
    // GetInput.
    if (!windowed)
    {
        return;
    }
    fEventSource = KitRunLoop::Main().AddSource([this]() {
        SDL_Event e;
        // Drains every queued event on each turn; events taken by the life cycle or the
        // controllers never reach the input, which gets the view's bounds and a factor of 1.
        while (SDL_PollEvent(&e))
        {
            if (HandleSDLEvent(e) || KitGameControllers::Shared().HandleSDLEvent(e))
            {
                continue;
            }
            if (fEventView)
            {
                fInput->HandleSDLEvent(e, fEventView->BoundsWidth(), fEventView->BoundsHeight(), 1.f);
            }
        }
    });
}

void KitApplication::StopEvents()
{
    if (fEventSource)
    {
        KitRunLoop::Main().RemoveSource(fEventSource);
        fEventSource = 0;
    }
    // The view may be on its way out: the fingers still down are dropped
    // without telling it.
    fEventView = nullptr;
    fInput->SetResponder(nullptr);
    fInput->CancelAll();
    // Memory warnings end with the events; StartMemoryWarnings builds a new monitor afterwards.
    fMemoryPressure.reset();
}

bool KitApplication::StartMemoryWarnings()
{
    // The monitor is made once until StopEvents drops it; the result is whatever its Start
    // reports.
    if (!fMemoryPressure)
    {
        fMemoryPressure.reset(new KitMemoryPressure([this]() { MemoryWarning(); }));
    }
    return fMemoryPressure->Start();
}

} // namespace Kel
