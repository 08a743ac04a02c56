/*
 * Holds at most one modal layer over one GL view and routes button presses, the Escape key and
 * touches to it. Present attaches a layer and Dismiss detaches and destroys it. ClickButton takes
 * the layer's handler, dismisses the layer, then runs the handler. TouchBegan records the button
 * under the finger, and TouchEnded acts on it. ViewWillGo drops the layer without detaching it.
 */
#include "platform/ios/kit/KitPresenter.h"

#include "platform/ios/kit/KitGLView.h"
#include "platform/ios/kit/KitModalLayer.h"

#include <functional>

namespace Kel {

KitPresenter& KitPresenter::Shared()
{
    static KitPresenter presenter;
    return presenter;
}

KitPresenter::KitPresenter()
:   fView(nullptr),
    fLayer(),
    fPressedButton(-1),
    fTouching(false)
{
}

bool KitPresenter::Present(KitGLView& view, std::unique_ptr<KitModalLayer> layer)
{
    // A rejected layer is destroyed when the unique_ptr parameter goes out of scope.
    if (fLayer || !layer)
    {
        return false;
    }
    fView = &view;
    fLayer = std::move(layer);
    fPressedButton = -1;
    fTouching = false;
    fLayer->Attach(view);
    return true;
}

void KitPresenter::Dismiss(const KitModalLayer* layer)
{
    if (!fLayer || fLayer.get() != layer)
    {
        return;
    }
    // The layer leaves fLayer before Detach runs, so anything Detach triggers already sees no
    // layer showing; it is destroyed when the method returns.
    std::unique_ptr<KitModalLayer> gone = std::move(fLayer);
    if (fView)
    {
        gone->Detach(*fView);
    }
    fView = nullptr;
    fPressedButton = -1;
}

bool KitPresenter::ClickButton(int index)
{
    if (!fLayer || index < 0 || index >= fLayer->ButtonCount())
    {
        return false;
    }
    // Taken before Dismiss destroys the layer and called only after it, so the handler may present
    // the next layer.
    std::function<void(int)> handler = fLayer->TakeButtonHandler();
    Dismiss(fLayer.get());
    if (handler)
    {
        handler(index);
    }
    return true;
}

bool KitPresenter::KeyPressed(uint32_t keyCode)
{
    const uint32_t kEscape = 41;
    if (!fLayer || kEscape != keyCode)
    {
        return false;
    }
    return ClickButton(fLayer->EscapeButton());
}

void KitPresenter::TouchBegan(float x, float y)
{
    fPressedButton = fLayer ? fLayer->ButtonAt(x, y) : -1;
    fTouching = nullptr != fLayer;
}

void KitPresenter::TouchEnded(float x, float y)
{
    // Touch state is cleared before ClickButton or Tapped run, so a layer they present starts with
    // no touch.
    const int pressed = fPressedButton;
    const bool touching = fTouching;
    fPressedButton = -1;
    fTouching = false;
    // A press counts only when the touch ends on the button it began on: a touch that began on
    // button 2 and ended on button 3 presses nothing.
    if (fLayer && pressed >= 0 && fLayer->ButtonAt(x, y) == pressed)
    {
        ClickButton(pressed);
    }
    else if (fLayer && touching && pressed < 0 && fLayer->ButtonAt(x, y) < 0)
    {
        fLayer->Tapped(x, y);
    }
}

void KitPresenter::TouchCancelled()
{
    fPressedButton = -1;
    fTouching = false;
}

void KitPresenter::ViewWillGo(const KitGLView* view)
{
    if (fLayer && fView == view)
    {
        fLayer.reset();
        fView = nullptr;
        fPressedButton = -1;
    }
}

} // namespace Kel
