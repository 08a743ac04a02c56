/*
 * Drives a repeating callback on the main run loop. Its period comes either from the display-link
 * frame interval or from the plain millisecond interval. A change of interval or mode stops a
 * running timer and starts it again so the new period takes effect. UseFastTimer saves the current
 * interval, and UseDisplayLink restores it.
 */
#include "platform/ios/AppleDisplayLinkTimer.h"

#include "RunLoop/KitRunLoop.h"

#include "Core/MCallback.h"

namespace Kel {

static const double kRefreshRate = 60.0;

// The initial interval is at least 33, so the first display-link period is 2/60 s.
AppleDisplayLinkTimer::AppleDisplayLinkTimer(MCallback& callback)
:   PlatformTimer(callback),
    fTimer(0),
    fInterval(0x8000000),
    fDisplayLink(true),
    fSavedInterval(0x8000000)
{
}

AppleDisplayLinkTimer::~AppleDisplayLinkTimer()
{
    Stop();
}

double AppleDisplayLinkTimer::GetPeriod() const
{
    // In display-link mode the period counts refreshes at 60 Hz, e.g. an interval of 40 ms gives
    // 2/60 ≈ 0.033 s. Otherwise it is milliseconds, e.g. 3 ms gives 0.003 s.
    return fDisplayLink ? GetFrameInterval() / kRefreshRate : fInterval / 1000.0;
}

void AppleDisplayLinkTimer::Start()
{
    if (IsRunning())
    {
        return;
    }
    MCallback& callback = GetCallback();
    // The lambda holds a reference to the callback, so the callback must outlive the timer; the
    // destructor's Stop cancels the timer.
    fTimer = KitRunLoop::Main().AddRepeatingTimer(GetPeriod(), [&callback]() { callback(); });
}

void AppleDisplayLinkTimer::Stop()
{
    if (fTimer)
    {
        KitRunLoop::Main().Cancel(fTimer);
        fTimer = 0;
    }
}

void AppleDisplayLinkTimer::SetInterval(uint32_t milliseconds)
{
    // An equal interval changes nothing, so a running timer is not restarted.
    if (milliseconds == fInterval)
    {
        return;
    }
    const bool running = IsRunning();
    Stop();
    fInterval = milliseconds;
    if (running)
    {
        Start();
    }
}

void AppleDisplayLinkTimer::UseDisplayLink()
{
    if (fDisplayLink)
    {
        return;
    }
    const bool running = IsRunning();
    Stop();
    fInterval = fSavedInterval;
    fDisplayLink = true;
    if (running)
    {
        Start();
    }
}

void AppleDisplayLinkTimer::UseFastTimer()
{
    const bool running = IsRunning();
    Stop();
    fDisplayLink = false;
    // The interval is saved before 3 ms replaces it, so UseDisplayLink can restore it.
    fSavedInterval = fInterval;
    fInterval = 3;
    if (running)
    {
        Start();
    }
}

} // namespace Kel
