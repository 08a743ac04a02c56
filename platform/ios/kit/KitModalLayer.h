// Kel::KitModalLayer: a layer that the presenter shows over everything
// (an alert, a full-screen player, a dialog): it builds its overlays on the
// view when presented and takes them away when dismissed. While one shows,
// touches and keys reach nothing under it; its buttons are found by point
// or by number.
#ifndef KEL_PLATFORM_IOS_KIT_KITMODALLAYER_H
#define KEL_PLATFORM_IOS_KIT_KITMODALLAYER_H

#include <functional>

namespace Kel {

class KitGLView;

class KitModalLayer
{
public:
    virtual ~KitModalLayer() = default;

    // Adds the layer's overlays to the view / removes them.
    virtual void Attach(KitGLView& view) = 0;
    virtual void Detach(KitGLView& view) = 0;

    virtual int ButtonCount() const = 0;
    // The button (from 0) under a point of the view, in points; -1 for none.
    virtual int ButtonAt(float x, float y) const = 0;

    // The button the Escape key presses; -1: the key does nothing.
    virtual int EscapeButton() const { return -1; }
    // A touch that began and ended on the layer but on none of its buttons
    // (points of the view): the layer's own controls act on it while the
    // layer stays.
    virtual void Tapped(float /*x*/, float /*y*/) {}
    // Called with the button's number once the layer is gone.
    void SetButtonHandler(std::function<void(int)> handler) { fOnButton = std::move(handler); }
    std::function<void(int)> TakeButtonHandler() { return std::move(fOnButton); }

private:
    std::function<void(int)> fOnButton;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_KIT_KITMODALLAYER_H
