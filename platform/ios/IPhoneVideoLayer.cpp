/*
 * Builds and drives the full-screen player's overlays on a KitGLView. Attach makes a black,
 * input-swallowing root covering the view, holding the picture view drawn by the owner's drawer, a
 * Done button and a bottom bar with a play/pause button and a track that fills as the video plays.
 * Detach removes the root and forgets every overlay pointer. The control frames are worked out
 * from the size stored at Attach, and Tapped hit-tests them to call the play/pause and seek
 * handlers. SetPlayback and SetShowsControls store state and redraw through UpdateControls, which
 * does nothing while the layer is detached.
 */
#include "platform/ios/IPhoneVideoLayer.h"

#include "platform/ios/kit/KitGLView.h"
#include "platform/ios/kit/KitImage.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace Kel {

namespace {

// In points: the Done button at the top left; the bar along the bottom
// holds the play/pause button and the time bar.
const float kDoneX = 8.f, kDoneY = 8.f, kDoneWidth = 64.f, kDoneHeight = 32.f;
const float kBarHeight = 44.f;
const float kButtonWidth = 72.f;
const float kTimeBarHeight = 8.f;
const float kMargin = 12.f;

// Half-open on the right and bottom edges, so a point on a frame's far edge is outside it.
bool Inside(const IPhoneVideoLayer::Frame& f, float x, float y)
{
    return x >= f.x && x < f.x + f.width && y >= f.y && y < f.y + f.height;
}

} // namespace

IPhoneVideoLayer::IPhoneVideoLayer(KitOverlay::ContentDrawer drawer, KitOverlay** pictureView, bool showsControls)
:   fDrawer(std::move(drawer)),
    fPictureView(pictureView),
    fShowsControls(showsControls),
    fPlaying(true),
    fFraction(0.0),
    fWidth(0.f),
    fHeight(0.f),
    fScale(1.f),
    fRoot(nullptr),
    fDone(nullptr),
    fBar(nullptr),
    fPlayPause(nullptr),
    fPlayed(nullptr),
    fShownLabel(-1)
{
}

void IPhoneVideoLayer::Attach(KitGLView& view)
{
    fWidth = view.BoundsWidth();
    fHeight = view.BoundsHeight();
    // The scale never falls below 1, so button images are drawn at least at point size.
    fScale = std::max(1.f, view.GetContentScaleFactor());
    std::unique_ptr<KitOverlay> root(new KitOverlay(0.f, 0.f, fWidth, fHeight));
    root->SetBackgroundColor(0.f, 0.f, 0.f, 1.f);
    root->SetSwallowsInput(true);
    std::unique_ptr<KitOverlay> picture(new KitOverlay(0.f, 0.f, fWidth, fHeight));
    picture->SetContentDrawer(fDrawer);
    *fPictureView = root->AddSubview(std::move(picture));

    const Frame done = DoneFrame();
    std::unique_ptr<KitOverlay> doneView(new KitOverlay(done.x, done.y, done.width, done.height));
    doneView->SetImage(KitImage::CreateButton("Done", done.width, done.height, fScale, 15.f, 90));
    fDone = root->AddSubview(std::move(doneView));

    // The bar is 44 points high but never more than half the view: a 60-point-high view gets a
    // 30-point bar.
    const float barHeight = std::min(kBarHeight, fHeight * 0.5f);
    std::unique_ptr<KitOverlay> bar(new KitOverlay(0.f, fHeight - barHeight, fWidth, barHeight));
    bar->SetBackgroundColor(0.2f, 0.2f, 0.2f, 1.f);
    fBar = root->AddSubview(std::move(bar));
    const Frame button = PlayPauseFrame();
    fPlayPause = fBar->AddSubview(std::unique_ptr<KitOverlay>(
        new KitOverlay(button.x, button.y, button.width, button.height)));
    const Frame track = TimeBarFrame();
    std::unique_ptr<KitOverlay> trackView(new KitOverlay(track.x, track.y, track.width, track.height));
    trackView->SetBackgroundColor(0.4f, 0.4f, 0.4f, 1.f);
    KitOverlay* trackShown = fBar->AddSubview(std::move(trackView));
    std::unique_ptr<KitOverlay> played(new KitOverlay(track.x, track.y, 0.f, track.height));
    played->SetBackgroundColor(1.f, 1.f, 1.f, 1.f);
    fPlayed = trackShown->AddSubview(std::move(played));
    // Forces UpdateControls to draw the play/pause label afresh for the new button.
    fShownLabel = -1;
    fRoot = view.AddOverlay(std::move(root));
    UpdateControls();
}

void IPhoneVideoLayer::Detach(KitGLView& view)
{
    *fPictureView = nullptr;
    if (fRoot)
    {
        view.RemoveOverlay(fRoot);
        fRoot = nullptr;
    }
    fDone = fBar = fPlayPause = fPlayed = nullptr;
}

IPhoneVideoLayer::Frame IPhoneVideoLayer::DoneFrame() const
{
    return Frame{ kDoneX, kDoneY, kDoneWidth, kDoneHeight };
}

IPhoneVideoLayer::Frame IPhoneVideoLayer::PlayPauseFrame() const
{
    const float barHeight = std::min(kBarHeight, fHeight * 0.5f);
    // The button is 72 points wide, at most half the view's width, and as high as the bar.
    return Frame{ 0.f, fHeight - barHeight, std::min(kButtonWidth, fWidth * 0.5f), barHeight };
}

IPhoneVideoLayer::Frame IPhoneVideoLayer::TimeBarFrame() const
{
    const Frame button = PlayPauseFrame();
    const float left = button.x + button.width + kMargin;
    // The track starts a margin to the right of the button and ends a margin before the edge,
    // never narrower than 1 point: in a 320 by 480 view it runs from x 84 and is 224 wide.
    return Frame{ left, button.y + (button.height - kTimeBarHeight) * 0.5f, std::max(1.f, fWidth - left - kMargin),
                  kTimeBarHeight };
}

int IPhoneVideoLayer::ButtonAt(float x, float y) const
{
    // Only the Done button counts as a button, and only while the controls show.
    return fShowsControls && Inside(DoneFrame(), x, y) ? 0 : -1;
}

void IPhoneVideoLayer::Tapped(float x, float y)
{
    if (!fShowsControls)
    {
        return;
    }
    if (Inside(PlayPauseFrame(), x, y))
    {
        if (fOnPlayPause)
        {
            fOnPlayPause();
        }
        return;
    }
    // The whole height of the bar seeks, not only the thin time bar.
    const Frame track = TimeBarFrame();
    const Frame button = PlayPauseFrame();
    // The hit area also takes in the margin on either side of the track, and the clamp below makes
    // those taps seek to the start or end: in a 320-wide view a tap at x 196 seeks to 0.5, one at
    // x 75 to 0.
    if (y >= button.y && y < button.y + button.height && x >= track.x - kMargin && x < track.x + track.width + kMargin)
    {
        const double fraction = std::min(1.0, std::max(0.0, double(x - track.x) / track.width));
        if (fOnSeek)
        {
            fOnSeek(fraction);
        }
    }
}

void IPhoneVideoLayer::SetShowsControls(bool shows)
{
    fShowsControls = shows;
    UpdateControls();
}

void IPhoneVideoLayer::SetControlHandlers(PlayPauseHandler playPause, SeekHandler seek)
{
    fOnPlayPause = std::move(playPause);
    fOnSeek = std::move(seek);
}

void IPhoneVideoLayer::SetPlayback(bool playing, double fraction)
{
    fPlaying = playing;
    // NaN is the only value unequal to itself and is read as 0; anything else is clamped to 0 to
    // 1, so 1.5 becomes 1.
    fFraction = std::min(1.0, std::max(0.0, fraction == fraction ? fraction : 0.0));
    UpdateControls();
}

void IPhoneVideoLayer::UpdateControls()
{
    // Before Attach or after Detach the state is only stored, and shows when the layer is next
    // attached.
    if (!fRoot)
    {
        return;
    }
    fDone->SetHidden(!fShowsControls);
    fBar->SetHidden(!fShowsControls);
    const int label = fPlaying ? 1 : 0;
    // The button's image is drawn again only when the playing state changes.
    if (label != fShownLabel)
    {
        const Frame button = PlayPauseFrame();
        fPlayPause->SetImage(
            KitImage::CreateButton(fPlaying ? "Pause" : "Play", button.width, button.height, fScale, 15.f, 90));
        fShownLabel = label;
    }
    const Frame track = TimeBarFrame();
    // The played part is the track's width times the fraction, from the track's left end.
    fPlayed->SetFrame(track.x, track.y, float(track.width * fFraction), track.height);
}

} // namespace Kel
