/*
 * Shows and hides a dimmed full-screen layer with a spinner on the host's GL overlay view. The
 * layer is built once, on the first call that asks to show it while a view is present, and handed
 * to that view. After that, calls only hide or show it and ignore the view passed. The destructor
 * takes the layer back off the view it was added to.
 */
#include "platform/ios/IPhoneActivityOverlay.h"

#include "platform/ios/IPhoneHostView.h"
#include "platform/ios/kit/KitGLView.h"
#include "platform/ios/kit/KitImage.h"
#include "platform/ios/kit/KitOverlay.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <vector>

namespace Kel {

namespace {

// Twelve spokes around the middle, fading from white.
std::shared_ptr<KitImage> MakeSpinner(uint32_t side)
{
    // Zero-filled, so every pixel the loops skip stays fully transparent.
    std::vector<uint8_t> rgba((size_t)side * side * 4, 0);
    const float c = 0.5f * (float)side;
    const float inner = 0.25f * (float)side, outer = 0.48f * (float)side, half = 0.045f * (float)side;
    for (uint32_t y = 0; y < side; ++y)
    {
        for (uint32_t x = 0; x < side; ++x)
        {
            const float dx = (float)x + 0.5f - c, dy = (float)y + 0.5f - c;
            const float r = std::sqrt(dx * dx + dy * dy);
            if (r < inner || r > outer)
            {
                continue;
            }
            const float angle = std::atan2(dy, dx);
            const float step = 6.2831853f / 12.f;
            // Nearest of twelve spokes, -6 to 6. along is the angular offset from that spoke, and
            // sin(along)*r is the pixel's distance from the spoke's line, compared with half the
            // spoke's width.
            const int spoke = (int)std::lround(angle / step);
            const float along = angle - (float)spoke * step;
            if (std::fabs(std::sin(along) * r) > half)
            {
                continue;
            }
            // Maps -6..6 to 0..11, so the left spoke (6 and -6) is rank 6. Alpha falls 16 per
            // rank, from 255 at rank 0 to 79 at rank 11.
            const int rank = (spoke + 12) % 12;
            uint8_t* p = &rgba[((size_t)y * side + x) * 4];
            p[0] = p[1] = p[2] = 255;
            p[3] = (uint8_t)(255 - rank * 16);
        }
    }
    return KitImage::CreateWithPixels(side, side, rgba.data());
}

} // namespace

IPhoneActivityOverlay::~IPhoneActivityOverlay()
{
    if (fView && fOverlay)
    {
        fView->RemoveOverlay(fOverlay);
    }
}

void IPhoneActivityOverlay::SetVisible(IPhoneHostView* view, bool visible)
{
    KitGLView* glView = view ? view->GetOverlayView() : nullptr;
    if (!fOverlay)
    {
        // Nothing is built just to be hidden, so IsVisible stays false.
        if (!glView || !visible)
        {
            return;
        }
        std::unique_ptr<KitOverlay> overlay(
            new KitOverlay(0.f, 0.f, glView->BoundsWidth(), glView->BoundsHeight()));
        overlay->SetBackgroundColor(0.f, 0.f, 0.f, 0.7f);
        overlay->SetSwallowsInput(true);
        overlay->SetZPosition(FLT_MAX);
        const float scale = std::max(1.f, glView->GetContentScaleFactor());
        std::unique_ptr<KitOverlay> spinner(new KitOverlay(0.f, 0.f, kSpinnerSize, kSpinnerSize));
        spinner->SetCenter(0.5f * glView->BoundsWidth(), 0.5f * glView->BoundsHeight());
        // Pixels, not points: at a scale of 2 the image is 74 pixels on a side.
        spinner->SetImage(MakeSpinner((uint32_t)std::ceil(kSpinnerSize * scale)));
        overlay->AddSubview(std::move(spinner));
        fView = glView;
        fOverlay = glView->AddOverlay(std::move(overlay));
    }
    fOverlay->SetHidden(!visible);
}

bool IPhoneActivityOverlay::IsVisible() const
{
    return fOverlay && !fOverlay->IsHidden();
}

} // namespace Kel
