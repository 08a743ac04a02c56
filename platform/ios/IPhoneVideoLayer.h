// Kel::IPhoneVideoLayer: the full-screen player's layer: black over the
// whole view, the picture its owner draws in it, and the Done button
// (button 0, which Escape presses too).
#ifndef KEL_PLATFORM_IOS_IPHONEVIDEOLAYER_H
#define KEL_PLATFORM_IOS_IPHONEVIDEOLAYER_H

#include "platform/ios/kit/KitModalLayer.h"
#include "platform/ios/kit/KitOverlay.h"

namespace Kel {

class IPhoneVideoLayer : public KitModalLayer
{
public:
    // pictureView is set to the picture's view while the layer shows, and
    // to null when it goes.
    IPhoneVideoLayer(KitOverlay::ContentDrawer drawer, KitOverlay** pictureView);

    void Attach(KitGLView& view) override;
    void Detach(KitGLView& view) override;
    int ButtonCount() const override { return 1; }
    int EscapeButton() const override { return 0; }
    int ButtonAt(float x, float y) const override;

private:
    KitOverlay::ContentDrawer fDrawer;
    KitOverlay** fPictureView;
    KitOverlay* fRoot;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_IPHONEVIDEOLAYER_H
