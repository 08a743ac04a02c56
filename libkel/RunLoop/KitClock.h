// Kel::KitClock: the host's one clock, the counterpart of the media clock
// that animations, display links and delayed calls share.
//
// Real mode follows the engine's monotonic clock. Stepped mode stands still
// until the run loop (or a test) moves it: a headless run then advances
// exactly one frame period per frame however long the frame took, so runs
// are reproducible and fast. The platform answers the runtime's clock from
// here, so game time, the splash fade and replayed input agree.
//
// Main thread only, except Now (a plain read).
#ifndef KEL_PLATFORM_RUNLOOP_KITCLOCK_H
#define KEL_PLATFORM_RUNLOOP_KITCLOCK_H

#include <cstdint>

namespace Kel {

class KitClock
{
public:
    // Seconds since the process's clock origin.
    static double Now();
    // The same instant in the engine's absolute time units.
    static uint64_t NowAbsolute();

    // Switching to stepped mode keeps the current reading; switching back
    // to real mode continues from the real clock.
    static void SetStepped(bool stepped);
    static bool IsStepped();

    // Stepped mode only: moves the clock forward (never backward).
    static void AdvanceTo(double seconds);
    static void Advance(double seconds);

    static uint64_t SecondsToAbsolute(double seconds);
};

} // namespace Kel

#endif // KEL_PLATFORM_RUNLOOP_KITCLOCK_H
