// The platform of a game run without a host view: the application platform
// of the iOS layer (paths, files, fonts, bitmaps, the services' answers) over
// the game's folder as its bundle, with a monotonic clock (or a stepped one),
// frame timers driven by a run loop on the calling thread, and the engine log
// on standard output.
//
// Clock: in stepped mode the clock moves only when the run loop fires a
// timer (it jumps to the tick's due time) or when AdvanceClock is called, so
// frames run back to back and game time advances exactly one frame period
// per frame, the same on every machine.
#ifndef KEL_LINUX_PLATFORM_H
#define KEL_LINUX_PLATFORM_H

#include "platform/ios/IPhoneAppPlatform.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace Kel {

class LinuxTimer;

class LinuxPlatform : public IPhoneAppPlatform
{
public:
    enum ClockMode
    {
        kRealClock,
        kSteppedClock,
    };

    typedef IPhoneAppPlatform Super;

    // resourceDirectory: the game's folder (resources and, for a bundle, the
    // archive); its user data lives in the folder's home (KitFileManager).
    LinuxPlatform(const char* resourceDirectory, ClockMode clock);
    ~LinuxPlatform() override;

    LinuxPlatform(const LinuxPlatform&) = delete;
    LinuxPlatform& operator=(const LinuxPlatform&) = delete;

    // MPlatform
    PlatformTimer* CreateTimerWithCallback(MCallback& callback) const override;
    void RaiseError(int code, const char* message) const override;
    void BeginRuntime(const Runtime& runtime) const override;
    void EndRuntime(const Runtime& runtime) const override;
    void Suspend() const override;
    void Resume() const override;
    void RuntimeErrorNotification(const char* label, const char* message, const char* stackTrace) const override;
    uint64_t GetAbsoluteTime() const override;

    // Fires the running timers when they are due, on this thread, until
    // maxTicks ticks have fired (negative: no limit), StopRunLoop is called,
    // or no timer is running. Returns the number of ticks fired.
    long RunLoop(long maxTicks);
    // Safe from a signal handler and from other threads.
    void StopRunLoop() { fStopRequested = true; }

    // Stepped clock only: moves it by the given nanoseconds.
    void AdvanceClock(uint64_t nanoseconds);
    ClockMode GetClockMode() const { return fClockMode; }
    // Clock units in the given nanoseconds.
    static uint64_t UnitsForNanoseconds(uint64_t nanoseconds);

    // What the platform was asked, for tests and the host.
    int GetRuntimeDepth() const { return fRuntimeDepth; }
    int GetErrorNotificationCount() const { return fErrorNotifications; }
    int GetRaisedErrorCount() const { return fRaisedErrors; }
    int GetSuspendCount() const { return fSuspends; }
    int GetResumeCount() const { return fResumes; }

private:
    friend class LinuxTimer;
    void AddTimer(LinuxTimer* timer) const;
    void RemoveTimer(LinuxTimer* timer) const;

    ClockMode fClockMode;
    uint64_t fSteppedNow;
    std::atomic<bool> fStopRequested;
    mutable std::vector<LinuxTimer*> fTimers;
    mutable int fRuntimeDepth;
    mutable int fErrorNotifications;
    mutable int fRaisedErrors;
    mutable int fSuspends;
    mutable int fResumes;
};

} // namespace Kel

#endif
