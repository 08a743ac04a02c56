// Kel::IPhoneViewTimer: the runtime's frame timer on the host view. It
// never calls the runtime itself: it sets the rate at which the view
// controller redraws the view, and each redraw runs one frame (the view's
// DrawRect). Stop does nothing: a suspended runtime is skipped by the
// redraw.
#ifndef KEL_PLATFORM_IOS_IPHONEVIEWTIMER_H
#define KEL_PLATFORM_IOS_IPHONEVIEWTIMER_H

#include "PlatformInterface/PlatformTimer.h"

namespace Kel {

class KitGLViewController;

class IPhoneViewTimer : public PlatformTimer
{
public:
    IPhoneViewTimer(MCallback& callback, KitGLViewController* controller);
    ~IPhoneViewTimer() override;

    void Start() override;
    void Stop() override;
    void SetInterval(uint32_t milliseconds) override;
    bool IsRunning() const override;

    uint32_t GetInterval() const { return fInterval; }
    // The integer part of 1000 / interval (16 ms: 62, 33 ms: 30).
    static int FramesPerSecondForInterval(uint32_t milliseconds);

private:
    uint32_t fInterval;
    KitGLViewController* fController;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_IPHONEVIEWTIMER_H
