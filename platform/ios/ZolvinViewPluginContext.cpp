/*
 * Forwards plugin requests to the controller's current view and runtime. Each call checks the
 * owner, the view and the runtime for null, and does nothing or answers null when any of them is
 * missing.
 */
#include "platform/ios/ZolvinViewPluginContext.h"

#include "platform/ios/ZolvinView.h"
#include "platform/ios/ZolvinViewController.h"

#include "Display/Scene/Display.h"
#include "Runtime/Runtime.h"

#include <cmath>

namespace Kel {

void ZolvinViewPluginContext::ConvertPoint(const Runtime* runtime, float& x, float& y)
{
    if (!runtime)
    {
        return;
    }
    const Display& display = runtime->GetDisplay();
    // Content units per screen unit.
    const float sx = display.GetContentScaleX();
    const float sy = display.GetContentScaleY();
    // If the scale is within float epsilon of 1 on both axes, the point is left as it is, offset
    // included.
    if (std::fabs(1.f - sx) < 1.1920929e-7f && std::fabs(1.f - sy) < 1.1920929e-7f)
    {
        return;
    }
    // A zero scale also leaves the point unchanged, which avoids dividing by zero.
    if (0.f == sx || 0.f == sy)
    {
        return;
    }
    // With an offset of 10, a scale of 2 and x of 30, this gives (30 + 10) / 2 = 20.
    x = (x + display.GetContentOffsetX()) / sx;
    y = (y + display.GetContentOffsetY()) / sy;
}

void ZolvinViewPluginContext::ZolvinPointToUIKitPoint(float& x, float& y) const
{
    ConvertPoint(fOwner && fOwner->GetZolvinView() ? fOwner->GetZolvinView()->GetRuntime() : nullptr, x, y);
}

void ZolvinViewPluginContext::Suspend()
{
    if (fOwner && fOwner->GetZolvinView())
    {
        fOwner->GetZolvinView()->Suspend();
    }
}

void ZolvinViewPluginContext::Resume()
{
    if (fOwner && fOwner->GetZolvinView())
    {
        fOwner->GetZolvinView()->Resume();
    }
}

KitGLViewController* ZolvinViewPluginContext::AppViewController() const
{
    return fOwner;
}

lua_State* ZolvinViewPluginContext::L() const
{
    ZolvinView* view = fOwner ? fOwner->GetZolvinView() : nullptr;
    return view && view->GetRuntime() ? view->GetRuntime()->L() : nullptr;
}

} // namespace Kel
