// Kel::IPhoneActivityOverlay: the full-screen activity indicator: black at
// 70 % over the whole view with a spinner in its middle, above everything
// the game shows. While it shows it takes every touch and key. Made on the
// view when first shown; shown twice it is still one overlay.
#ifndef KEL_PLATFORM_IOS_IPHONEACTIVITYOVERLAY_H
#define KEL_PLATFORM_IOS_IPHONEACTIVITYOVERLAY_H

#include <cstdint>

namespace Kel {

class IPhoneHostView;
class KitGLView;
class KitOverlay;

class IPhoneActivityOverlay
{
public:
    IPhoneActivityOverlay() = default;
    ~IPhoneActivityOverlay();
    IPhoneActivityOverlay(const IPhoneActivityOverlay&) = delete;
    IPhoneActivityOverlay& operator=(const IPhoneActivityOverlay&) = delete;

    void SetVisible(IPhoneHostView* view, bool visible);
    bool IsVisible() const;

    // The spinner's side in points.
    static constexpr float kSpinnerSize = 37.f;

private:
    KitGLView* fView = nullptr;
    KitOverlay* fOverlay = nullptr;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_IPHONEACTIVITYOVERLAY_H
