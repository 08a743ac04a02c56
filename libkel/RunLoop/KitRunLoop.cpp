/*
 * Runs main-thread work of three kinds, each turn in a fixed order: polled sources, then posted
 * calls, then timers, which are one-shot when their interval is 0 and repeating otherwise. Timer
 * and source ids come from one counter, so an id names at most one of them. Only the queue fed
 * from other threads is locked, and every wait depends on whether KitClock is stepped.
 */
#include "RunLoop/KitRunLoop.h"

#include "RunLoop/KitClock.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace Kel {

KitRunLoop& KitRunLoop::Main()
{
    static KitRunLoop* sMain = new KitRunLoop();
    return *sMain;
}

KitRunLoop::KitRunLoop()
:   fNextId(1),
    fStopRequested(false),
    fHasForeign(false)
{
}

void KitRunLoop::Post(Function f)
{
    fPosted.push_back(std::move(f));
}

void KitRunLoop::PostFromAnyThread(Function f)
{
    std::lock_guard<std::mutex> lock(fForeignMutex);
    fForeign.push_back(std::move(f));
    // Lets RunPosted skip the mutex on turns when no other thread has posted.
    fHasForeign = true;
}

KitRunLoop::TimerId KitRunLoop::PerformAfterDelay(const void* target, double seconds, Function f)
{
    const double now = KitClock::Now();
    // A negative delay is clamped to now. Interval 0 marks the call as one-shot, which
    // CancelPreviousPerformRequests relies on.
    Timer t{ fNextId++, target, now, 0.0, 0, now + std::max(0.0, seconds), std::move(f) };
    fTimers.push_back(std::move(t));
    return fTimers.back().id;
}

void KitRunLoop::CancelPreviousPerformRequests(const void* target)
{
    // Only one-shot calls match, so repeating timers, whose target is null, are never dropped
    // here.
    fTimers.erase(std::remove_if(fTimers.begin(), fTimers.end(),
                                 [target](const Timer& t) { return 0.0 == t.interval && t.target == target; }),
                  fTimers.end());
}

KitRunLoop::TimerId KitRunLoop::AddRepeatingTimer(double interval, Function f)
{
    const double now = KitClock::Now();
    // Intervals are raised to at least 0.1 ms. With tick 1 and due = now + interval, the rule due
    // = start + tick x interval already holds.
    interval = std::max(interval, 1e-4);
    Timer t{ fNextId++, nullptr, now, interval, 1, now + interval, std::move(f) };
    fTimers.push_back(std::move(t));
    return fTimers.back().id;
}

void KitRunLoop::SetRepeatingInterval(TimerId id, double interval)
{
    for (Timer& t : fTimers)
    {
        if (t.id == id && t.interval > 0.0)
        {
            // This is the previous tick's time. With interval 0.1 and due 1.3 it is 1.2, so a new
            // interval of 0.05 restarts counting at 1.2 and the next tick comes at 1.25.
            const double last = t.due - t.interval;
            t.interval = std::max(interval, 1e-4);
            t.start = last;
            t.tick = 1;
            t.due = last + t.interval;
        }
    }
}

void KitRunLoop::Cancel(TimerId id)
{
    fTimers.erase(std::remove_if(fTimers.begin(), fTimers.end(), [id](const Timer& t) { return t.id == id; }),
                  fTimers.end());
}

bool KitRunLoop::IsScheduled(TimerId id) const
{
    return std::any_of(fTimers.begin(), fTimers.end(), [id](const Timer& t) { return t.id == id; });
}

KitRunLoop::TimerId KitRunLoop::AddSource(Function poll)
{
    fSources.push_back(Source{ fNextId++, std::move(poll) });
    return fSources.back().id;
}

void KitRunLoop::RemoveSource(TimerId id)
{
    fSources.erase(std::remove_if(fSources.begin(), fSources.end(), [id](const Source& s) { return s.id == id; }),
                   fSources.end());
}

double KitRunLoop::NextDueTime() const
{
    double next = -1.0;
    for (const Timer& t : fTimers)
    {
        if (next < 0.0 || t.due < next)
        {
            next = t.due;
        }
    }
    return next;
}

void KitRunLoop::Reset()
{
    fPosted.clear();
    {
        std::lock_guard<std::mutex> lock(fForeignMutex);
        fForeign.clear();
        fHasForeign = false;
    }
    fTimers.clear();
    fSources.clear();
    fStopRequested = false;
}

void KitRunLoop::PollSources()
{
    // A source may remove itself or add others while it runs.
    std::vector<TimerId> ids;
    // Ids are taken up front. A source added during the pass first runs next turn, and one removed
    // earlier in the pass is skipped.
    for (const Source& s : fSources)
    {
        ids.push_back(s.id);
    }
    for (TimerId id : ids)
    {
        for (size_t i = 0; i < fSources.size(); ++i)
        {
            if (fSources[i].id == id)
            {
                Function poll = fSources[i].poll; // copy: the list may change
                poll();
                break;
            }
        }
    }
}

bool KitRunLoop::RunPosted()
{
    if (fHasForeign)
    {
        std::lock_guard<std::mutex> lock(fForeignMutex);
        for (Function& f : fForeign)
        {
            fPosted.push_back(std::move(f));
        }
        fForeign.clear();
        fHasForeign = false;
    }
    if (fPosted.empty())
    {
        return false;
    }
    std::vector<Function> posted;
    // Swapped out so that calls posted while these run wait for the next turn.
    posted.swap(fPosted);
    for (Function& f : posted)
    {
        f();
    }
    return true;
}

bool KitRunLoop::FireDue(double now)
{
    bool fired = false;
    for (;;)
    {
        // Checked before every call, so a Stop made inside a callback ends the firing at once.
        if (fStopRequested)
        {
            break;
        }
        // Earliest due timer first; ties in the order they were made.
        int best = -1;
        // The timers are scanned again after each call, because a callback may add or cancel
        // timers. The strict < keeps the lowest index when due times are equal.
        for (size_t i = 0; i < fTimers.size(); ++i)
        {
            const Timer& t = fTimers[i];
            if (t.due <= now && (best < 0 || t.due < fTimers[best].due))
            {
                best = (int)i;
            }
        }
        if (best < 0)
        {
            break;
        }
        Timer& t = fTimers[best];
        // Copied because the erase below, or a cancel made inside the call, destroys the timer's
        // own function.
        Function f = t.f;
        if (t.interval > 0.0)
        {
            // Schedule the next tick first: the call may cancel the timer.
            do
            {
                // Missed ticks are skipped. With start 0, interval 1, due 1 and now 3.5, the tick
                // moves to 2 (due 2), then 3 (due 3), then 4 (due 4, past now), so only one call
                // is made.
                ++t.tick;
                t.due = t.start + (double)t.tick * t.interval;
            } while (t.due <= now);
        }
        else
        {
            fTimers.erase(fTimers.begin() + best);
        }
        f();
        fired = true;
    }
    return fired;
}

namespace {

void (*sWillWaitHook)() = nullptr;

} // anonymous namespace

void KitRunLoop::SetWillWaitHook(void (*hook)())
{
    sWillWaitHook = hook;
}

void KitRunLoop::WillWait()
{
    if (sWillWaitHook)
    {
        sWillWaitHook();
    }
}

bool KitRunLoop::RunOnce(bool wait)
{
    PollSources();
    bool ran = RunPosted();
    double now = KitClock::Now();
    if (!ran && wait && !fStopRequested)
    {
        const double due = NextDueTime();
        if (due < 0.0)
        {
            // Only a window (real clock) can still bring something to do.
            if (fSources.empty() || KitClock::IsStepped())
            {
                // A stepped clock has no real time to wait for, and with no sources nothing new
                // can arrive, so the loop reports it is finished.
                return false;
            }
            WillWait();
            // Returning true keeps Run polling the sources every 2 ms while no timer exists.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            return true;
        }
        if (due > now)
        {
            if (KitClock::IsStepped())
            {
                KitClock::AdvanceTo(due);
            }
            else
            {
                WillWait();
                // Short slices, so that window input is polled while waiting.
                const double slice = std::min(due - now, 0.002);
                std::this_thread::sleep_for(std::chrono::microseconds((long)(slice * 1e6)));
            }
            now = KitClock::Now();
        }
    }
    ran = FireDue(now) || ran;
    // Run stops at the first false, which comes only when no timer, posted call or source is left.
    return ran || !fTimers.empty() || !fPosted.empty() || !fSources.empty();
}

void KitRunLoop::Run()
{
    while (!fStopRequested)
    {
        if (!RunOnce(true))
        {
            break;
        }
    }
    WillWait();
}

void KitRunLoop::RunUntil(double seconds)
{
    while (!fStopRequested)
    {
        PollSources();
        RunPosted();
        const double due = NextDueTime();
        if (KitClock::IsStepped())
        {
            // Each timer due before the target is reached by jumping the clock to its due time, so
            // timers fire in order at their own times.
            if (due >= 0.0 && due <= seconds)
            {
                KitClock::AdvanceTo(due);
                FireDue(KitClock::Now());
                continue;
            }
            // After the last timer the clock lands exactly on the target, and calls posted by that
            // final firing still run before returning.
            KitClock::AdvanceTo(seconds);
            FireDue(KitClock::Now());
            RunPosted();
            break;
        }
        if (KitClock::Now() >= seconds)
        {
            FireDue(KitClock::Now());
            break;
        }
        // On the real clock each wait lasts at most about 2 ms, so the target is checked again
        // soon after each one.
        RunOnce(true);
    }
    WillWait();
}

} // namespace Kel
