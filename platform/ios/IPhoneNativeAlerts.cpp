/*
 * Shows one native alert at a time and routes its button press or cancel to a Lua listener. Show
 * owns the listener from its first line, so every early return deletes it; only a presented alert
 * stores it, with its id and layer. Finished and Cancel match the id against fShownId and clear
 * the state before reporting, so a stale handle or a late press does nothing.
 */
#include "platform/ios/IPhoneNativeAlerts.h"

#include "platform/ios/IPhoneHostView.h"
#include "platform/ios/kit/KitAlertView.h"
#include "platform/ios/kit/KitPresenter.h"
#include "RunLoop/KitRunLoop.h"

#include "Runtime/LuaResource.h"
#include "Native/LuaLibNative.h"

#include <string>
#include <vector>

namespace Kel {

IPhoneNativeAlerts::~IPhoneNativeAlerts()
{
    KitPresenter& presenter = KitPresenter::Shared();
    // Dismisses only if this alert's layer is the one presented.
    if (fShown && presenter.Presented() == fShown)
    {
        presenter.Dismiss(fShown);
    }
    KitRunLoop::Main().CancelPreviousPerformRequests(this);
}

void* IPhoneNativeAlerts::Show(IPhoneHostView* view, const char* title, const char* message, const char** labels,
                               unsigned count, LuaResource* listener)
{
    std::unique_ptr<LuaResource> owned(listener);
    KitGLView* glView = view ? view->GetOverlayView() : nullptr;
    KitPresenter& presenter = KitPresenter::Shared();
    // Refuses while the presenter shows anything at all.
    if (!glView || presenter.IsPresenting())
    {
        return nullptr;
    }
    std::vector<std::string> buttons;
    for (unsigned i = 0; i < count; ++i)
    {
        buttons.push_back(labels[i] ? labels[i] : "");
    }
    std::unique_ptr<KitAlertView> alert(new KitAlertView(title, message, buttons));
    // Ids start at 1, so 0 never names an alert and stands for "none" in fShownId and Cancel.
    const uint64_t id = fNextId++;
    alert->SetButtonHandler([this, id](int index) { Finished(id, index); });
    KitModalLayer* layer = alert.get();
    if (!presenter.Present(*glView, std::move(alert)))
    {
        return nullptr;
    }
    fShownId = id;
    fShown = layer;
    fListener.reset(owned.release());
    return (void*)(uintptr_t)id;
}

void IPhoneNativeAlerts::Finished(uint64_t id, int index)
{
    if (id != fShownId)
    {
        return;
    }
    // Clearing the state before the listener runs lets the listener show the next alert.
    std::shared_ptr<LuaResource> listener = std::move(fListener);
    fShownId = 0;
    fShown = nullptr;
    if (listener)
    {
        LuaLibNative::OnAlertComplete(*listener, index, false);
    }
}

void IPhoneNativeAlerts::Cancel(void* handle, int index)
{
    const uint64_t id = (uint64_t)(uintptr_t)handle;
    if (0 == id || id != fShownId)
    {
        return;
    }
    KitPresenter& presenter = KitPresenter::Shared();
    if (presenter.Presented() == fShown)
    {
        presenter.Dismiss(fShown);
    }
    std::shared_ptr<LuaResource> listener = std::move(fListener);
    fShownId = 0;
    fShown = nullptr;
    if (listener)
    {
        // Reported after the Lua call that cancelled, as a dismissal's
        // completion would be.
        KitRunLoop::Main().PerformAfterDelay(this, 0.0, [listener, index]() {
            LuaLibNative::OnAlertComplete(*listener, index, true);
        });
    }
}

} // namespace Kel
