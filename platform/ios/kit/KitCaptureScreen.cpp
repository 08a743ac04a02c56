/*
 * Shows a full-view modal overlay that previews a camera source above a bar of two buttons, and
 * refreshes it on the main run loop. Attach builds the overlay tree, draws the first picture and
 * starts a repeating timer. Each tick copies the source's newest frame into the shared frame,
 * converts it to an image for the preview, and then calls the tick handler. Detach or the
 * destructor stops the timer, and ButtonAt maps a touch in the bar to a button index.
 */
#include "platform/ios/kit/KitCaptureScreen.h"

#include "platform/ios/kit/KitGLView.h"
#include "platform/ios/kit/KitImage.h"
#include "platform/ios/kit/KitOverlay.h"
#include "RunLoop/KitRunLoop.h"

#include <algorithm>
#include <cfloat>
#include <memory>
#include <vector>

namespace Kel {

namespace {

const double kRefreshInterval = 1.0 / 30.0;


} // namespace

KitCaptureScreen::KitCaptureScreen(KitCameraSource& source, KitCameraSource::Frame& shown, const char* action)
    : fSource(source), fFrame(shown), fAction(action), fOnTick(), fRoot(nullptr), fPreview(nullptr), fTimer(0),
      fWidth(0.f), fHeight(0.f)
{
}

KitCaptureScreen::~KitCaptureScreen()
{
    // A zero timer means none is running; Detach resets it to zero, so the destructor never
    // cancels a timer twice.
    if (fTimer)
    {
        KitRunLoop::Main().Cancel(fTimer);
    }
}

void KitCaptureScreen::Attach(KitGLView& view)
{
    fWidth = view.BoundsWidth();
    fHeight = view.BoundsHeight();
    // A content scale below 1 is raised to 1 for rendering the button images.
    const float scale = std::max(1.f, view.GetContentScaleFactor());
    // The bar is 64 points tall but at most half the view: a 100-point-high view gets a 50-point
    // bar, so the preview always keeps at least half the height.
    const float bar = std::min(kBarHeight, fHeight * 0.5f);
    std::unique_ptr<KitOverlay> root(new KitOverlay(0.f, 0.f, fWidth, fHeight));
    root->SetBackgroundColor(0.f, 0.f, 0.f, 1.f);
    root->SetSwallowsInput(true);
    // The root is opaque black, takes all input and sits at the highest z position, so touches do
    // not reach what lies below it.
    root->SetZPosition(FLT_MAX);
    std::unique_ptr<KitOverlay> preview(new KitOverlay(0.f, 0.f, fWidth, fHeight - bar));
    fPreview = preview.get();
    root->AddSubview(std::move(preview));
    const char* labels[2] = { "Cancel", fAction };
    for (int i = 0; i < 2; ++i)
    {
        // Button i starts at x = width/2 * i, so Cancel fills the left half of the bar and the
        // action the right half, the same split ButtonAt uses.
        std::unique_ptr<KitOverlay> button(new KitOverlay(fWidth * 0.5f * i, fHeight - bar, fWidth * 0.5f, bar));
        button->SetImage(KitImage::CreateButton(labels[i], fWidth * 0.5f, bar, scale, 17.f, 48));
        root->AddSubview(std::move(button));
    }
    fRoot = view.AddOverlay(std::move(root));
    // The first picture is drawn at once instead of one tick later.
    Refresh();
    fTimer = KitRunLoop::Main().AddRepeatingTimer(kRefreshInterval, [this]() {
        // Refresh runs before the tick handler, so a recording owner sees the frame that was just
        // shown.
        Refresh();
        if (fOnTick)
        {
            fOnTick();
        }
    });
}

void KitCaptureScreen::Detach(KitGLView& view)
{
    if (fTimer)
    {
        KitRunLoop::Main().Cancel(fTimer);
        fTimer = 0;
    }
    if (fRoot)
    {
        view.RemoveOverlay(fRoot);
        fRoot = nullptr;
        fPreview = nullptr;
    }
}

int KitCaptureScreen::ButtonAt(float x, float y) const
{
    // This uses the same bar height as Attach. For a 320x480 view the bar starts at y 416: (100,
    // 450) is Cancel, (200, 450) is the action, and (200, 400) gives -1.
    const float bar = std::min(kBarHeight, fHeight * 0.5f);
    if (y < fHeight - bar || y > fHeight || x < 0.f || x > fWidth)
    {
        return -1;
    }
    return x < fWidth * 0.5f ? kCancel : kTake;
}

void KitCaptureScreen::Refresh()
{
    // Nothing changes when detached or when the source has no newer frame, so the previous picture
    // stays.
    if (!fPreview || !fSource.TakeNewestFrame(fFrame))
    {
        return;
    }
    std::vector<uint8_t> rgba((size_t)fFrame.width * fFrame.height * 4);
    for (uint32_t y = 0; y < fFrame.height; y++)
    {
        // Source rows are stride bytes apart but output rows are packed at width*4, so any padding
        // at the end of a source row is dropped.
        const uint8_t* in = &fFrame.pixels[(size_t)y * fFrame.stride];
        uint8_t* out = &rgba[(size_t)y * fFrame.width * 4];
        for (uint32_t x = 0; x < fFrame.width; x++, in += 4, out += 4)
        {
            // Each 4-byte pixel has its first and third bytes swapped and its fourth set to 255,
            // which makes the image opaque.
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            out[3] = 255;
        }
    }
    fPreview->SetImage(KitImage::CreateWithPixels(fFrame.width, fFrame.height, rgba.data()));
}

} // namespace Kel
