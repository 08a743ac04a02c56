// Kel::IPhoneVideoLayer: the full-screen player's layer: black over the
// whole view and the picture its owner draws in it. With its controls
// shown it also has the Done button (button 0) at the top left and, along
// the bottom, a play/pause button and a bar of the time played that a tap
// seeks in; without them it shows the picture alone. Escape presses Done
// either way.
#ifndef KEL_PLATFORM_IOS_IPHONEVIDEOLAYER_H
#define KEL_PLATFORM_IOS_IPHONEVIDEOLAYER_H

#include "platform/ios/kit/KitModalLayer.h"
#include "platform/ios/kit/KitOverlay.h"

#include <functional>

namespace Kel {

class IPhoneVideoLayer : public KitModalLayer
{
public:
    struct Frame
    {
        float x, y, width, height; // points of the view
    };
    // What a control asks of the player: play/pause pressed, or a seek to
    // that fraction of the video.
    typedef std::function<void()> PlayPauseHandler;
    typedef std::function<void(double fraction)> SeekHandler;

    // pictureView is set to the picture's view while the layer shows, and
    // to null when it goes.
    IPhoneVideoLayer(KitOverlay::ContentDrawer drawer, KitOverlay** pictureView, bool showsControls);

    void Attach(KitGLView& view) override;
    void Detach(KitGLView& view) override;
    int ButtonCount() const override { return 1; }
    int EscapeButton() const override { return 0; }
    int ButtonAt(float x, float y) const override;
    void Tapped(float x, float y) override;

    void SetShowsControls(bool shows);
    bool ShowsControls() const { return fShowsControls; }
    void SetControlHandlers(PlayPauseHandler playPause, SeekHandler seek);
    // What the controls show: the play/pause button's state and the part
    // of the video played (0 to 1).
    void SetPlayback(bool playing, double fraction);

    // Where the controls are (while the layer shows).
    Frame DoneFrame() const;
    Frame PlayPauseFrame() const;
    Frame TimeBarFrame() const;

private:
    void UpdateControls();

    KitOverlay::ContentDrawer fDrawer;
    KitOverlay** fPictureView;
    bool fShowsControls;
    PlayPauseHandler fOnPlayPause;
    SeekHandler fOnSeek;
    bool fPlaying;
    double fFraction;
    float fWidth;
    float fHeight;
    float fScale;
    KitOverlay* fRoot;
    KitOverlay* fDone;
    KitOverlay* fBar;
    KitOverlay* fPlayPause;
    KitOverlay* fPlayed;
    int fShownLabel; // which label the play/pause button shows: -1 none, 0 "Play", 1 "Pause"
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_IPHONEVIDEOLAYER_H
