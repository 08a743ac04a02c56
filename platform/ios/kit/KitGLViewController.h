// Kel::KitGLViewController: the controller of a GL view that redraws it at
// a settable rate, the counterpart of a GL view controller. Its ticks are a
// repeating timer of the main run loop at preferredFramesPerSecond; each
// tick is one Display of the view.
#ifndef KEL_PLATFORM_IOS_KIT_KITGLVIEWCONTROLLER_H
#define KEL_PLATFORM_IOS_KIT_KITGLVIEWCONTROLLER_H

#include <cstdint>
#include <functional>

namespace Kel {

class KitGLView;

class KitGLViewController
{
public:
    KitGLViewController();
    virtual ~KitGLViewController();
    KitGLViewController(const KitGLViewController&) = delete;
    KitGLViewController& operator=(const KitGLViewController&) = delete;

    // Made on first use by LoadView.
    KitGLView* GetView();
    bool IsViewLoaded() const { return nullptr != fView; }

    void SetPreferredFramesPerSecond(int fps);
    int GetPreferredFramesPerSecond() const { return fFramesPerSecond; }
    // The screen refreshes at 60 Hz: a higher preferred rate redraws at 60.
    static const int kScreenRefreshRate = 60;
    int GetEffectiveFramesPerSecond() const;

    bool IsPaused() const { return fPaused; }
    void SetPaused(bool paused);

    // The next redraw comes one period from now (after a redraw made out of
    // turn, so that redraws stay one period apart).
    void RestartTicks();

    uint64_t GetTickCount() const { return fTicks; }
    // Called after every redraw (hosts count frames with it).
    void SetAfterTick(std::function<void()> f) { fAfterTick = std::move(f); }

protected:
    // Makes the view (SetView) and whatever it needs.
    virtual void LoadView() = 0;
    virtual void ViewDidLoad() {}
    void SetView(KitGLView* view) { fView = view; } // not owned

private:
    void Schedule();
    void Tick();

    KitGLView* fView;
    int fFramesPerSecond;
    bool fPaused;
    uint64_t fTimer;
    uint64_t fTicks;
    std::function<void()> fAfterTick;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_KIT_KITGLVIEWCONTROLLER_H
