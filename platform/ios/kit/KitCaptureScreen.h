// Kel::KitCaptureScreen: the camera's capture screen, drawn by the player
// over the game through the presenter: the live picture of a running
// camera source (aspect fit on black) above two buttons, "Cancel" (button
// 0, bottom left) and the action (button 1, bottom right: "Take" for a
// picture, "Record" and "Stop" for a video). The button handler hears the
// button; the owner takes the picture shown. A recording owner hears every
// refresh tick, after the picture shown was updated.
#ifndef KEL_PLATFORM_IOS_KIT_KITCAPTURESCREEN_H
#define KEL_PLATFORM_IOS_KIT_KITCAPTURESCREEN_H

#include "platform/ios/kit/KitCameraSource.h"
#include "platform/ios/kit/KitModalLayer.h"

#include <cstdint>
#include <functional>

namespace Kel {

class KitOverlay;

class KitCaptureScreen : public KitModalLayer
{
public:
    enum
    {
        kCancel = 0,
        kTake = 1,
    };

    static constexpr float kBarHeight = 64.f;

public:
    // The source and `shown` (where the picture on screen is kept, for the
    // owner to take once the screen is gone) must outlive the screen.
    KitCaptureScreen(KitCameraSource& source, KitCameraSource::Frame& shown, const char* action = "Take");
    ~KitCaptureScreen() override;

public:
    void Attach(KitGLView& view) override;
    void Detach(KitGLView& view) override;
    int ButtonCount() const override { return 2; }
    int ButtonAt(float x, float y) const override;

    // Called on every refresh tick while the screen shows.
    void SetTickHandler(std::function<void()> handler) { fOnTick = std::move(handler); }

private:
    void Refresh();

private:
    KitCameraSource& fSource;
    KitCameraSource::Frame& fFrame; // number 0 while none came
    const char* fAction;
    std::function<void()> fOnTick;
    KitOverlay* fRoot;
    KitOverlay* fPreview;
    uint64_t fTimer;
    float fWidth;
    float fHeight;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_KIT_KITCAPTURESCREEN_H
