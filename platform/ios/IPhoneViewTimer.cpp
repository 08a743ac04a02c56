/*
 * Turns the timer's interval into a preferred redraw rate on the view controller. The timer counts
 * as running while the controller exists and is not paused.
 */
#include "platform/ios/IPhoneViewTimer.h"

#include "platform/ios/kit/KitGLViewController.h"

namespace Kel {

IPhoneViewTimer::IPhoneViewTimer(MCallback& callback, KitGLViewController* controller)
:   PlatformTimer(callback),
    fInterval(0x8000000),
    fController(controller)
{
}

IPhoneViewTimer::~IPhoneViewTimer()
{
    fController = nullptr;
}

int IPhoneViewTimer::FramesPerSecondForInterval(uint32_t milliseconds)
{
    // A zero interval gives 60 instead of dividing by zero; any interval above 1000 ms gives 0.
    return milliseconds ? (int)(1000.0 / milliseconds) : 60;
}

void IPhoneViewTimer::Start()
{
    // Start only sets the rate, and only while the controller is paused; it does not unpause the
    // controller.
    if (fController && !IsRunning())
    {
        fController->SetPreferredFramesPerSecond(FramesPerSecondForInterval(fInterval));
    }
}

void IPhoneViewTimer::Stop()
{
}

void IPhoneViewTimer::SetInterval(uint32_t milliseconds)
{
    // An unchanged interval makes no call to the controller.
    if (milliseconds == fInterval)
    {
        return;
    }
    fInterval = milliseconds;
    if (fController)
    {
        fController->SetPreferredFramesPerSecond(FramesPerSecondForInterval(fInterval));
    }
}

bool IPhoneViewTimer::IsRunning() const
{
    return fController && !fController->IsPaused();
}

} // namespace Kel
