// Kel::KitTestAdLayer: the creative of a local full-screen test ad: the
// whole view in one opaque colour. A tap anywhere, or its one button by
// number (the event script's "alert 1"), closes it.
#ifndef KEL_PLATFORM_APPLOVIN_KITTESTADLAYER_H
#define KEL_PLATFORM_APPLOVIN_KITTESTADLAYER_H

#include "platform/ios/kit/KitModalLayer.h"

namespace Kel {

class KitOverlay;

class KitTestAdLayer : public KitModalLayer
{
public:
    // The colour, components from 0 to 1.
    KitTestAdLayer(float r, float g, float b);

    void Attach(KitGLView& view) override;
    void Detach(KitGLView& view) override;
    int ButtonCount() const override { return 1; }
    int ButtonAt(float x, float y) const override;

private:
    float fColor[3];
    KitOverlay* fCreative;
};

} // namespace Kel

#endif // KEL_PLATFORM_APPLOVIN_KITTESTADLAYER_H
