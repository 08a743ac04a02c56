// The frame timer of the Linux platform. Like a display link on a 60 Hz
// screen, an interval of n milliseconds ticks 1000 / n times a second, at
// most 60: 33 ms gives 30 frames a second, 16 ms gives 60. The platform's
// run loop fires it; ticks missed while a frame ran too long are dropped.
#ifndef KEL_LINUX_TIMER_H
#define KEL_LINUX_TIMER_H

#include "PlatformInterface/PlatformTimer.h"

#include <cstdint>

namespace Kel {

class LinuxPlatform;

class LinuxTimer : public PlatformTimer
{
public:
    LinuxTimer(const LinuxPlatform& platform, MCallback& callback);
    ~LinuxTimer() override;

    void Start() override;
    void Stop() override;
    void SetInterval(uint32_t milliseconds) override;
    bool IsRunning() const override { return fRunning; }

    uint32_t GetInterval() const { return fInterval; }
    uint32_t GetTicksPerSecond() const { return fTicksPerSecond; }

    // The clock value at which the next tick is due.
    uint64_t GetDueTime() const;
    // Calls the callback and schedules the next tick after now.
    void Fire(uint64_t now);

private:
    uint64_t TickTime(uint64_t tick) const;

    const LinuxPlatform& fPlatform;
    uint32_t fInterval;
    uint32_t fTicksPerSecond;
    uint64_t fOrigin; // clock value at Start
    uint64_t fTick;   // ticks since Start, the next one included
    bool fRunning;
};

} // namespace Kel

#endif
