// Kel::KitRunLoop: the main thread's run loop, the counterpart of the
// system's main run loop with its posted blocks, delayed performs and
// repeating timers (a display link is a repeating timer).
//
// One turn: poll the event sources (window input, signals, replayed input),
// run the calls posted so far, then fire every timer that is due, earliest
// first. When nothing is due the loop waits for the earliest timer: on the
// real clock it sleeps in short slices so that input still arrives; on a
// stepped clock it jumps the clock to that timer at once.
//
// A repeating timer's ticks are counted from its start (due = start + n x
// interval), so periods that are not whole clock units do not drift; ticks
// that a slow turn missed are dropped, as a display link drops frames.
//
// Main thread only; Stop may also be called from a signal handler, and
// PostFromAnyThread from any thread (the sound devices' threads hand their
// reports to the main thread with it).
#ifndef KEL_PLATFORM_RUNLOOP_KITRUNLOOP_H
#define KEL_PLATFORM_RUNLOOP_KITRUNLOOP_H

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace Kel {

class KitRunLoop
{
public:
    using Function = std::function<void()>;
    using TimerId = uint64_t;

    static KitRunLoop& Main();

    KitRunLoop();
    KitRunLoop(const KitRunLoop&) = delete;
    KitRunLoop& operator=(const KitRunLoop&) = delete;

    // Runs f in the next turn, after the calls posted before it.
    void Post(Function f);
    // The same from any thread: f runs in a later turn on the main thread.
    void PostFromAnyThread(Function f);

    // Runs f once after the delay (seconds; 0 or less: in the next turn's
    // timers). The target only groups calls for cancellation and may be null.
    TimerId PerformAfterDelay(const void* target, double seconds, Function f);
    // Drops every delayed call of the target that has not run yet.
    void CancelPreviousPerformRequests(const void* target);

    // Calls f every interval seconds from now on (the first call one
    // interval from now).
    TimerId AddRepeatingTimer(double interval, Function f);
    // The next tick comes one new interval after the last one.
    void SetRepeatingInterval(TimerId id, double interval);
    // Removes a delayed call or a timer; unknown ids are ignored.
    void Cancel(TimerId id);
    bool IsScheduled(TimerId id) const;

    // Called at the start of every turn. Returns an id for RemoveSource.
    TimerId AddSource(Function poll);
    void RemoveSource(TimerId id);

    // Runs turns until Stop, or until nothing is left that could ever run
    // (no timers, nothing posted).
    void Run();
    // One turn; with wait, first waits (or steps the clock) for the earliest
    // timer when nothing is ready. False when nothing could run any more.
    bool RunOnce(bool wait);
    // Turns until the clock reaches the given reading (stepped clock: the
    // clock is moved there and everything due on the way runs).
    void RunUntil(double seconds);
    void Stop() { fStopRequested = true; }
    bool IsStopRequested() const { return fStopRequested; }
    void ClearStop() { fStopRequested = false; }

    // Called whenever a loop is about to wait on the real clock, and when
    // Run or RunUntil returns (a window shows a picture it held back). One
    // for the process, kept across Reset.
    static void SetWillWaitHook(void (*hook)());

    // Earliest due time of the timers; negative when there is none.
    double NextDueTime() const;
    // Drops everything (between tests).
    void Reset();

private:
    struct Timer
    {
        TimerId id;
        const void* target;
        double start;
        double interval; // 0: once
        uint64_t tick;   // repeating: the next tick's number
        double due;
        Function f;
    };
    struct Source
    {
        TimerId id;
        Function poll;
    };

    void PollSources();
    static void WillWait();
    bool RunPosted();
    bool FireDue(double now);

    std::vector<Function> fPosted;
    std::mutex fForeignMutex;
    std::vector<Function> fForeign; // posted from other threads
    std::vector<Timer> fTimers;
    std::vector<Source> fSources;
    TimerId fNextId;
    std::atomic<bool> fStopRequested;
    std::atomic<bool> fHasForeign;
};

} // namespace Kel

#endif // KEL_PLATFORM_RUNLOOP_KITRUNLOOP_H
