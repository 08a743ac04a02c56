/*
 * Attach covers the view's current bounds with one opaque overlay in the constructor's colour,
 * which swallows input. Detach removes that overlay. ButtonAt maps any point inside the overlay to
 * button 0 and every other point to -1. The overlay's size is fixed when it is attached.
 */
#include "platform/applovin/KitTestAdLayer.h"

#include "platform/ios/kit/KitGLView.h"
#include "platform/ios/kit/KitOverlay.h"

namespace Kel {

KitTestAdLayer::KitTestAdLayer(float r, float g, float b)
:   fColor{ r, g, b },
    fCreative(nullptr)
{
}

void KitTestAdLayer::Attach(KitGLView& view)
{
    std::unique_ptr<KitOverlay> creative(new KitOverlay(0.f, 0.f, view.BoundsWidth(), view.BoundsHeight()));
    creative->SetBackgroundColor(fColor[0], fColor[1], fColor[2], 1.f);
    creative->SetSwallowsInput(true);
    fCreative = view.AddOverlay(std::move(creative));
}

void KitTestAdLayer::Detach(KitGLView& view)
{
    if (fCreative)
    {
        view.RemoveOverlay(fCreative);
        fCreative = nullptr;
    }
}

int KitTestAdLayer::ButtonAt(float x, float y) const
{
    // The whole creative closes it.
    return fCreative && fCreative->ContainsPoint(x, y) ? 0 : -1;
}

} // namespace Kel
