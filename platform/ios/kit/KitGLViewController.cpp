/*
 * Redraws a GL view, made on first use, from a repeating timer on the main run loop. GetView loads
 * the view and starts the timer. Pausing, rate changes and RestartTicks cancel, retime or recreate
 * the timer. Each tick counts itself, displays the view and then runs the after-tick callback.
 */
#include "platform/ios/kit/KitGLViewController.h"

#include "platform/ios/kit/KitGLView.h"
#include "RunLoop/KitRunLoop.h"

namespace Kel {

KitGLViewController::KitGLViewController()
:   fView(nullptr),
    fFramesPerSecond(30),
    fPaused(false),
    fTimer(0),
    fTicks(0),
    fAfterTick()
{
}

KitGLViewController::~KitGLViewController()
{
    // The timer's callback captures this, so the timer is cancelled before the object goes away.
    if (fTimer)
    {
        KitRunLoop::Main().Cancel(fTimer);
    }
}

KitGLView* KitGLViewController::GetView()
{
    if (!fView)
    {
        // LoadView is expected to call SetView; if it leaves the view null, the next GetView calls
        // it again.
        LoadView();
        if (fView)
        {
            ViewDidLoad();
            Schedule();
        }
    }
    return fView;
}

void KitGLViewController::SetPreferredFramesPerSecond(int fps)
{
    // Zero or negative rates fall back to 30. A running timer takes the new period, capped by the
    // screen rate: 120 gives 1/60 s.
    fFramesPerSecond = fps > 0 ? fps : 30;
    if (fTimer)
    {
        KitRunLoop::Main().SetRepeatingInterval(fTimer, 1.0 / GetEffectiveFramesPerSecond());
    }
}

int KitGLViewController::GetEffectiveFramesPerSecond() const
{
    return fFramesPerSecond < kScreenRefreshRate ? fFramesPerSecond : kScreenRefreshRate;
}

void KitGLViewController::SetPaused(bool paused)
{
    fPaused = paused;
    Schedule();
}

void KitGLViewController::RestartTicks()
{
    if (fTimer)
    {
        KitRunLoop::Main().Cancel(fTimer);
        fTimer = 0;
    }
    Schedule();
}

void KitGLViewController::Schedule()
{
    KitRunLoop& loop = KitRunLoop::Main();
    // A timer id of 0 means no timer. A paused controller or one with no view keeps none, and a
    // running timer is never created twice.
    if (fPaused || !fView)
    {
        if (fTimer)
        {
            loop.Cancel(fTimer);
            fTimer = 0;
        }
    }
    else if (!fTimer)
    {
        fTimer = loop.AddRepeatingTimer(1.0 / GetEffectiveFramesPerSecond(), [this]() { Tick(); });
    }
}

void KitGLViewController::Tick()
{
    ++fTicks;
    if (fView)
    {
        fView->Display();
    }
    if (fAfterTick)
    {
        fAfterTick();
    }
}

} // namespace Kel
