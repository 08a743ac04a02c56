// Kel::KitPresenter: the one presenter of modal layers (alerts, the
// full-screen player, capture screens, dialogs) over the GL view. One layer
// at a time: presenting while another shows fails, as a view controller
// that is already presenting refuses another.
//
// A button of the layer is pressed by a touch that begins and ends on it
// (the host view hands touches here while the layer shows) or by number
// (the event script's "alert N"). Either way the layer is dismissed first
// and its handler runs after, so the handler may present the next layer.
// A touch that begins and ends on no button goes to the layer's own
// controls (Tapped), and the layer stays.
//
// Main thread only.
#ifndef KEL_PLATFORM_IOS_KIT_KITPRESENTER_H
#define KEL_PLATFORM_IOS_KIT_KITPRESENTER_H

#include <cstdint>
#include <memory>

namespace Kel {

class KitGLView;
class KitModalLayer;

class KitPresenter
{
public:
    static KitPresenter& Shared();

    KitPresenter();
    KitPresenter(const KitPresenter&) = delete;
    KitPresenter& operator=(const KitPresenter&) = delete;

    // False (and the layer is deleted) when a layer already shows.
    bool Present(KitGLView& view, std::unique_ptr<KitModalLayer> layer);
    bool IsPresenting() const { return nullptr != fLayer; }
    KitModalLayer* Presented() const { return fLayer.get(); }
    // Takes the layer off the screen without calling its handler.
    void Dismiss(const KitModalLayer* layer);

    // Presses button index (from 0): false when nothing shows or the
    // layer has no such button.
    bool ClickButton(int index);

    // A key pressed while a layer shows (keyCode: USB HID usage): Escape
    // presses the layer's Escape button, if it has one. False when the key
    // did nothing.
    bool KeyPressed(uint32_t keyCode);
    // Touches while a layer shows, in points of the view.
    void TouchBegan(float x, float y);
    void TouchEnded(float x, float y);
    void TouchCancelled();

    // The view goes away: its layer goes with it, unreported.
    void ViewWillGo(const KitGLView* view);

private:
    KitGLView* fView;
    std::unique_ptr<KitModalLayer> fLayer;
    int fPressedButton;
    bool fTouching; // a touch began while the layer showed
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_KIT_KITPRESENTER_H
