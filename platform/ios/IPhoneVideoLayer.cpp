#include "platform/ios/IPhoneVideoLayer.h"

#include "platform/ios/kit/KitGLView.h"

#include <memory>

namespace Kel {

namespace {

// The Done button, top left, in points.
const float kDoneX = 8.f, kDoneY = 8.f, kDoneWidth = 64.f, kDoneHeight = 32.f;

} // namespace

IPhoneVideoLayer::IPhoneVideoLayer(KitOverlay::ContentDrawer drawer, KitOverlay** pictureView)
:   fDrawer(std::move(drawer)), fPictureView(pictureView), fRoot(nullptr)
{
}

void IPhoneVideoLayer::Attach(KitGLView& view)
{
    std::unique_ptr<KitOverlay> root(new KitOverlay(0.f, 0.f, view.BoundsWidth(), view.BoundsHeight()));
    root->SetBackgroundColor(0.f, 0.f, 0.f, 1.f);
    root->SetSwallowsInput(true);
    std::unique_ptr<KitOverlay> picture(new KitOverlay(0.f, 0.f, view.BoundsWidth(), view.BoundsHeight()));
    picture->SetContentDrawer(fDrawer);
    *fPictureView = root->AddSubview(std::move(picture));
    std::unique_ptr<KitOverlay> done(new KitOverlay(kDoneX, kDoneY, kDoneWidth, kDoneHeight));
    done->SetBackgroundColor(0.35f, 0.35f, 0.35f, 0.8f);
    root->AddSubview(std::move(done));
    fRoot = view.AddOverlay(std::move(root));
}

void IPhoneVideoLayer::Detach(KitGLView& view)
{
    *fPictureView = nullptr;
    if (fRoot)
    {
        view.RemoveOverlay(fRoot);
        fRoot = nullptr;
    }
}

int IPhoneVideoLayer::ButtonAt(float x, float y) const
{
    return (x >= kDoneX && x < kDoneX + kDoneWidth && y >= kDoneY && y < kDoneY + kDoneHeight) ? 0 : -1;
}

} // namespace Kel
