#include "LinuxTimer.h"

#include "Core/MCallback.h"
#include "LinuxPlatform.h"

namespace Kel {

static const uint32_t kMaxTicksPerSecond = 60;

LinuxTimer::LinuxTimer(const LinuxPlatform& platform, MCallback& callback)
:   PlatformTimer(callback),
    fPlatform(platform),
    fInterval(0),
    fTicksPerSecond(kMaxTicksPerSecond),
    fOrigin(0),
    fTick(1),
    fRunning(false)
{
    fPlatform.AddTimer(this);
}

LinuxTimer::~LinuxTimer()
{
    fPlatform.RemoveTimer(this);
}

void LinuxTimer::Start()
{
    fOrigin = fPlatform.GetAbsoluteTime();
    fTick = 1;
    fRunning = true;
}

void LinuxTimer::Stop()
{
    fRunning = false;
}

void LinuxTimer::SetInterval(uint32_t milliseconds)
{
    fInterval = milliseconds;
    uint32_t rate = milliseconds > 0 ? 1000 / milliseconds : kMaxTicksPerSecond;
    if (rate < 1)
    {
        rate = 1;
    }
    if (rate > kMaxTicksPerSecond)
    {
        rate = kMaxTicksPerSecond;
    }
    fTicksPerSecond = rate;
    if (fRunning)
    {
        Start();
    }
}

uint64_t LinuxTimer::TickTime(uint64_t tick) const
{
    // From the origin each time, so that periods that are not whole clock
    // units do not accumulate rounding.
    return fOrigin + LinuxPlatform::UnitsForNanoseconds(tick * 1000000000ull / fTicksPerSecond);
}

uint64_t LinuxTimer::GetDueTime() const
{
    return TickTime(fTick);
}

void LinuxTimer::Fire(uint64_t now)
{
    // Schedule first: the callback may stop or restart the timer.
    ++fTick;
    while (TickTime(fTick) <= now)
    {
        ++fTick;
    }
    GetCallback()();
}

} // namespace Kel
