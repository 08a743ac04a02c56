// Kel::KitApplication: the running application and its life-cycle state,
// the counterpart of the application object with its notifications.
//
// Linux has no application life cycle of its own; these are the changes
// that stand for it:
//   - the window loses the keyboard focus: the application resigns active;
//     it gets the focus back: it becomes active again. The focus taken by
//     a dialog of the player's own (the file chooser) does not count: a
//     picker over the game leaves a phone's application active;
//   - the window is minimised (or hidden): it resigns active if it was and
//     enters the background; restored: it enters the foreground and
//     becomes active;
//   - the kernel reports memory pressure (KitMemoryPressure, once the host
//     asked for it with StartMemoryWarnings): a memory warning;
//   - SIGTERM, SIGINT or closing the window: it terminates, and the run
//     loop stops. A signal also interrupts the Lua code that runs at the
//     time (LuaInterrupt), so that a game that never returns still ends; a
//     second signal ends the process at once, with status 128 + signal.
// Each change calls the delegate first and then posts the notification of
// the same name to the observers (the host view watches resign-active and
// become-active this way).
//
// The application owns the input (KitInput) of its view: with a window,
// StartEvents adds the window system's event source to the main run loop,
// which turns window events into the changes above and hands the rest to
// that input; replayed input (KitEventScript) goes to the same input.
//
// Main thread only; the signal handlers only set a flag that a run-loop
// source turns into the termination, and arm the Lua interrupt.
#ifndef KEL_PLATFORM_IOS_KIT_KITAPPLICATION_H
#define KEL_PLATFORM_IOS_KIT_KITAPPLICATION_H

#include "platform/ios/kit/KitInput.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

union SDL_Event;

namespace Kel {

class KitApplicationDelegate;
class KitGLView;
class KitMemoryPressure;

class KitApplication
{
public:
    enum State
    {
        kNotRunning = 0,
        kInactive,
        kActive,
        kBackground,
        kTerminated,
    };

    static const char kWillResignActiveNotification[];
    static const char kDidBecomeActiveNotification[];
    static const char kDidEnterBackgroundNotification[];
    static const char kWillEnterForegroundNotification[];
    static const char kWillTerminateNotification[];

    // Keys of the launch options: the notification that launched the
    // application (a local notification's dictionary, a remote one's user
    // info).
    static const char kLaunchOptionsLocalNotificationKey[];
    static const char kLaunchOptionsRemoteNotificationKey[];
    // What a failed remote registration says: there is no push service.
    static const char kNoPushServiceError[];

    static KitApplication& Shared();

    KitApplication();
    ~KitApplication();
    KitApplication(const KitApplication&) = delete;
    KitApplication& operator=(const KitApplication&) = delete;

    void SetDelegate(KitApplicationDelegate* delegate) { fDelegate = delegate; }
    KitApplicationDelegate* GetDelegate() const { return fDelegate; }
    State GetState() const { return fState; }

    // Launch messages, then the application becomes active.
    void Launch();

    void FocusLost();
    void FocusGained();
    void Minimized();
    void Restored();
    void MemoryWarning();
    // The system asks the running application to open a URL (its delegate
    // decides what that means).
    void OpenURL(const std::string& url);
    // Tells the delegate, then stops the main run loop. Once only.
    void Terminate();

    // SIGTERM and SIGINT terminate through the main run loop. Called on the
    // thread that runs the game.
    void InstallSignalHandlers();
    // A window event (focus, minimise, restore, close) or SDL's quit. True
    // when the event was one of them.
    bool HandleSDLEvent(const SDL_Event& event);

    // The input of the view: touches and presses reach the view through it.
    KitInput& GetInput() { return *fInput; }
    // The view receives the input from now on; windowed, the window's events
    // are polled on every turn of the main run loop (window events to the
    // life cycle, the others to the input in the view's points).
    void StartEvents(KitGLView* view, bool windowed);
    // The window's events are no longer polled and the view no longer gets
    // input, and memory warnings stop. Before the view goes.
    void StopEvents();
    // The system's memory pressure raises MemoryWarning from now on, until
    // StopEvents; false when this system reports none (nothing to do).
    bool StartMemoryWarnings();

    // Observers of a notification by name; the owner key removes them.
    void AddObserver(const void* owner, const char* name, std::function<void()> f);
    void RemoveObserver(const void* owner, const char* name = nullptr);

    // The view that receives the input (StartEvents), over which dialogs of
    // the system show; null before.
    KitGLView* GetEventView() const { return fEventView; }

    // Registration for remote notifications: with no push service here it
    // always ends, in a later turn, in the delegate's failure message.
    void RegisterForRemoteNotifications();
    // The user opened a notification: message runs with the application
    // inactive (as it is between the tap and becoming active), then the
    // state is as it was.
    void OpenedFromNotification(const std::function<void()>& message);

    // While a dialog of the player's own shows in a window of its own, the
    // game's window losing the focus to it does not resign active.
    void SetOwnDialogShown(bool shown) { fOwnDialogShown = shown; }

    // Turns a termination signal that arrived into Terminate (the run loop
    // does this every turn; hosts call it once more after the loop ends).
    void HandlePendingSignals();

    // Back to the start (between tests).
    void Reset();

private:
    void Post(const char* name);

    struct Observer
    {
        const void* owner;
        std::string name;
        std::function<void()> f;
    };

    KitApplicationDelegate* fDelegate;
    State fState;
    std::vector<Observer> fObservers;
    unsigned long fSignalSource;
    // Made again by Reset: a new run counts no taps of the last one.
    std::unique_ptr<KitInput> fInput;
    KitGLView* fEventView;
    unsigned long fEventSource;
    std::unique_ptr<KitMemoryPressure> fMemoryPressure;
    bool fOwnDialogShown;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_KIT_KITAPPLICATION_H
