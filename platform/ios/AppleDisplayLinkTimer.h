// Kel::AppleDisplayLinkTimer: a frame timer of its own, for hosts without a
// view controller to follow. It follows the screen's refresh (a display
// link at 60 Hz, every second refresh for intervals of 33 ms and more), or,
// when asked to, a plain repeating timer at the interval. Its ticks are
// main-run-loop timers; each calls the callback once.
#ifndef KEL_PLATFORM_IOS_APPLEDISPLAYLINKTIMER_H
#define KEL_PLATFORM_IOS_APPLEDISPLAYLINKTIMER_H

#include "PlatformInterface/PlatformTimer.h"

#include <cstdint>

namespace Kel {

class AppleDisplayLinkTimer : public PlatformTimer
{
public:
    explicit AppleDisplayLinkTimer(MCallback& callback);
    ~AppleDisplayLinkTimer() override;

    void Start() override;
    void Stop() override;
    void SetInterval(uint32_t milliseconds) override;
    bool IsRunning() const override { return 0 != fTimer; }

    // Back to the display link / to a fast 3 ms timer; a running timer keeps
    // running.
    void UseDisplayLink();
    void UseFastTimer();

    bool UsesDisplayLink() const { return fDisplayLink; }
    // Refreshes per tick with the display link: 2 from 33 ms on, else 1.
    int GetFrameInterval() const { return fInterval >= 33 ? 2 : 1; }
    // Seconds between ticks.
    double GetPeriod() const;

private:
    uint64_t fTimer;
    uint32_t fInterval;
    bool fDisplayLink;
    uint32_t fSavedInterval;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_APPLEDISPLAYLINKTIMER_H
