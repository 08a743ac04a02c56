/*
 * Keeps one process-wide clock in seconds that either reads the engine's monotonic time or, when
 * stepped, holds a value that only AdvanceTo and Advance raise.
 */
#include "RunLoop/KitClock.h"

#include "Core/AbsoluteTime.h"

namespace Kel {

namespace {

bool sStepped = false;
double sSteppedNow = 0.0;

double RealSeconds()
{
    // Set on the first call, so the real clock reads about 0 at its first use.
    static const uint64_t sOrigin = Kel_GetAbsoluteTime();
    return (double)Kel_AbsoluteToMicroseconds(Kel_GetAbsoluteTime() - sOrigin) * 1e-6;
}

} // anonymous namespace

double KitClock::Now()
{
    return sStepped ? sSteppedNow : RealSeconds();
}

uint64_t KitClock::SecondsToAbsolute(double seconds)
{
    // Calibrated against the engine's conversion so that the units stay
    // those of Kel_GetAbsoluteTime whatever its timebase.
    static const double sUnitsPerMicrosecond =
        1.0e12 / (double)Kel_AbsoluteToMicroseconds(1000000000000ull);
    // With a nanosecond timebase, 1e12 units convert to 1e9 microseconds, giving 1000 units per
    // microsecond, so 1.5 s becomes 1.5e9 units; adding 0.5 rounds to the nearest unit.
    return seconds <= 0.0 ? 0 : (uint64_t)(seconds * 1e6 * sUnitsPerMicrosecond + 0.5);
}

uint64_t KitClock::NowAbsolute()
{
    return SecondsToAbsolute(Now());
}

void KitClock::SetStepped(bool stepped)
{
    if (stepped == sStepped)
    {
        return;
    }
    if (stepped)
    {
        sSteppedNow = RealSeconds();
    }
    sStepped = stepped;
}

bool KitClock::IsStepped()
{
    return sStepped;
}

void KitClock::AdvanceTo(double seconds)
{
    // Readings not ahead of the current one are ignored, and so is every call in real mode.
    if (sStepped && seconds > sSteppedNow)
    {
        sSteppedNow = seconds;
    }
}

void KitClock::Advance(double seconds)
{
    if (seconds > 0.0)
    {
        AdvanceTo(sSteppedNow + seconds);
    }
}

} // namespace Kel
