/*
 * Plays a loaded video full screen over the game. Load checks that the source exists and makes the
 * decoder. Play builds a layer whose draw callback letterboxes the latest picture, hands the layer
 * to the shared presenter and starts a repeating timer that calls Tick. Tick moves the clock on,
 * polls the decoder (or waits for it in a stepped run), starts the sound once the decoder is
 * ready, fetches the picture for the clock's position and updates the layer's controls; the end of
 * the video or a decoder failure calls Done. Done tears everything down, restores the audio
 * session and tells the listener once, guarded by fActive.
 */
#include "platform/ios/IPhoneFullscreenVideoPlayer.h"

#include "platform/ios/IPhoneHostView.h"
#include "platform/ios/IPhoneNativeVideo.h"
#include "platform/ios/IPhoneVideoLayer.h"
#include "platform/ios/VideoSoundOutput.h"
#include "platform/ios/kit/KitOverlay.h"
#include "platform/ios/kit/KitPresenter.h"
#include "RunLoop/KitClock.h"
#include "RunLoop/KitRunLoop.h"

#include "Audio/PlatformAudioSessionManager.h"

#include <algorithm>
#include <sys/stat.h>

namespace Kel {

namespace {

// Interval of the repeating timer that drives Tick.
const double kTick = 1.0 / 60.0;
// How long a tick of a stepped run waits for the source or its picture.
const double kPictureWait = 2.0;

} // namespace

IPhoneFullscreenVideoPlayer::IPhoneFullscreenVideoPlayer(const LuaStateHandle& handle, IPhoneHostView* view)
:   PlatformVideoPlayer(handle),
    fView(view),
    fHasPicture(false),
    fActive(false),
    fPlaying(false),
    fMovieAudio(false),
    fTimer(0),
    fLayer(nullptr),
    fPictureView(nullptr)
{
}

IPhoneFullscreenVideoPlayer::~IPhoneFullscreenVideoPlayer()
{
    TearDown();
    // Drops a deferred Done queued by Load for a missing source, whose lambda captures this and
    // would otherwise run on a destroyed player.
    KitRunLoop::Main().CancelPreviousPerformRequests(this);
}

// TearDown can be called any number of times. It leaves fMovieAudio and the listener alone, so
// Done handles those itself.
void IPhoneFullscreenVideoPlayer::TearDown()
{
    if (fTimer)
    {
        KitRunLoop::Main().Cancel(fTimer);
        fTimer = 0;
    }
    KitPresenter& presenter = KitPresenter::Shared();
    // Dismisses only when the presenter still shows our layer. If the Done button already took it
    // away, the handler has cleared fLayer, so nothing is dismissed twice.
    if (fLayer && presenter.Presented() == fLayer)
    {
        presenter.Dismiss(fLayer);
    }
    fLayer = nullptr;
    fPictureView = nullptr;
    // The sound output is made from the decoder, so it is released first.
    fSound.reset();
    fDecoder.reset();
    fHasPicture = false;
    fPlaying = false;
    fActive = false;
}

bool IPhoneFullscreenVideoPlayer::Load(const char* pathOrUrl, bool isRemote)
{
    // A new Load ends any earlier session and drops its pending deferred Done. It then marks the
    // player active, so that a later Done does its work.
    TearDown();
    KitRunLoop::Main().CancelPreviousPerformRequests(this);
    fActive = true;
    fClock = VideoPlaybackClock();
    struct stat info;
    // Remote sources are accepted unchecked. A local path must stat as a regular file, so a
    // directory, a missing file or a null path all fail.
    const bool exists = pathOrUrl && (isRemote || (0 == stat(pathOrUrl, &info) && S_ISREG(info.st_mode)));
    if (!exists)
    {
        // Nothing to play: done in the next turn.
        KitRunLoop::Main().PerformAfterDelay(this, 0.0, [this] { Done(); });
        return false;
    }
    fDecoder.reset(new FFmpegVideoDecoder(pathOrUrl, isRemote));
    return true;
}

void IPhoneFullscreenVideoPlayer::SetProperty(int mask, bool on)
{
    PlatformVideoPlayer::SetProperty(mask, on);
    // The base keeps the flag; a layer already showing is switched at once.
    if ((mask & kShowControls) && fLayer)
    {
        fLayer->SetShowsControls(on);
    }
}

void IPhoneFullscreenVideoPlayer::Play()
{
    // Play needs an active Load with a decoder. If a layer already shows, a second Play does
    // nothing.
    if (!fActive || !fDecoder || fLayer)
    {
        return;
    }
    KitGLView* glView = fView ? fView->GetOverlayView() : nullptr;
    std::unique_ptr<IPhoneVideoLayer> layer(new IPhoneVideoLayer(
        [this](uint8_t* rgba, int width, int height, int stride) {
            // Returns false until the first picture has arrived from Tick.
            return fHasPicture
                   && IPhoneNativeVideo::DrawPicture(fPicture, IPhoneNativeVideo::kLetterbox, rgba, width, height, stride);
        },
        &fPictureView, IsProperty(kShowControls)));
    layer->SetButtonHandler([this](int) {
        // The presenter has taken the layer away already.
        fLayer = nullptr;
        Done();
    });
    layer->SetControlHandlers([this] { TogglePlaying(); },
                              [this](double fraction) {
                                  if (fDecoder)
                                  {
                                      // The time bar gives a fraction of the duration: 0.25 of a
                                      // 120 s video seeks to 30 s.
                                      SeekTo(fraction * fDecoder->GetDuration());
                                  }
                              });
    // The raw pointer is taken before the move empties layer. fLayer is set only if Present
    // accepts the layer; without an overlay view the clock, ticks and Done still run with nothing
    // shown.
    IPhoneVideoLayer* shown = layer.get();
    PlatformAudioSessionManager::SharedInstance()->PrepareAudioSystemForMoviePlayback();
    // Flagged so that Done restores the audio system exactly once.
    fMovieAudio = true;
    if (glView && KitPresenter::Shared().Present(*glView, std::move(layer)))
    {
        fLayer = shown;
    }
    fPlaying = true;
    fTimer = KitRunLoop::Main().AddRepeatingTimer(kTick, [this] { Tick(); });
}

void IPhoneFullscreenVideoPlayer::TogglePlaying()
{
    // The clock follows fPlaying at the next Tick. The sound output, if there is one yet, is
    // started or paused to match.
    fPlaying = !fPlaying;
    if (fSound)
    {
        if (fPlaying)
        {
            fSound->Start();
        }
        else
        {
            fSound->Pause();
        }
    }
}

void IPhoneFullscreenVideoPlayer::SeekTo(double seconds)
{
    // Seeks are ignored until the decoder is ready.
    if (!fDecoder || FFmpegVideoDecoder::kReady != fDecoder->GetState())
    {
        return;
    }
    const double total = fDecoder->GetDuration();
    // Clamped to the video: with a 100 s video, 130 becomes 100 and -5 becomes 0. An unknown
    // duration (0) is clamped only below.
    const double to = std::max(0.0, total > 0.0 ? std::min(seconds, total) : seconds);
    fClock.SetPosition(to);
    fDecoder->Seek(to);
    if (fSound)
    {
        // The sound queued is of the old place: a new output, made before
        // the old one goes so that the sound device stays open.
        std::unique_ptr<VideoSoundOutput> fresh = VideoSoundOutput::New(*fDecoder);
        fSound = std::move(fresh);
        // If New gave no output, fSound is null and Tick makes one on a later playing tick. A seek
        // while paused leaves the new output unstarted.
        if (fSound && fPlaying)
        {
            fSound->Start();
        }
    }
}

void IPhoneFullscreenVideoPlayer::Tick()
{
    // Before Load or after TearDown, ticks do nothing.
    if (!fDecoder)
    {
        return;
    }
    // On real time the position holds until the source has opened: a busy
    // machine opening it slowly would otherwise move the picture on (to the
    // end, even) before the sound, which is the clock, could begin.
    const bool opening = !KitClock::IsStepped() && FFmpegVideoDecoder::kLoading == fDecoder->GetState();
    // The clock moves only while playing and not opening, and follows the sound output once one
    // exists (null before that).
    fClock.Update(fPlaying && !opening, fSound.get());
    const bool stepped = KitClock::IsStepped();
    const FFmpegVideoDecoder::State state =
        stepped ? fDecoder->WaitWhileLoading(kPictureWait) : fDecoder->GetState();
    if (FFmpegVideoDecoder::kFailed == state)
    {
        Done();
        return;
    }
    // Still loading: this tick shows nothing new.
    if (FFmpegVideoDecoder::kReady != state)
    {
        return;
    }
    // The sound output is made on the first ready tick while playing. Starting paused defers it
    // until play is toggled on.
    if (!fSound && fPlaying)
    {
        fSound = VideoSoundOutput::New(*fDecoder);
        if (fSound)
        {
            fSound->Start();
        }
    }
    const double total = fDecoder->GetDuration();
    // Clamping keeps the picture request and the progress fraction within the video.
    if (total > 0.0 && fClock.GetPosition() > total)
    {
        fClock.SetPosition(total);
    }
    const double position = fClock.GetPosition();
    FFmpegVideoDecoder::Picture picture;
    // Only a stepped run waits for the picture. On a miss, the previous picture stays on screen.
    if (fDecoder->PictureAt(position, picture, stepped ? kPictureWait : 0.0))
    {
        fPicture = std::move(picture);
        fHasPicture = true;
        if (fPictureView)
        {
            fPictureView->SetNeedsDisplay();
        }
    }
    if (fLayer)
    {
        // Progress as a fraction: 45 s of 90 s gives 0.5; an unknown duration shows 0.
        fLayer->SetPlayback(fPlaying, total > 0.0 ? position / total : 0.0);
    }
    // A video of unknown duration never ends by itself here.
    if (total > 0.0 && position >= total)
    {
        Done();
    }
}

void IPhoneFullscreenVideoPlayer::Done()
{
    // A second call, such as the button after the end, does nothing, because TearDown cleared
    // fActive.
    if (!fActive)
    {
        return;
    }
    TearDown();
    if (fMovieAudio)
    {
        fMovieAudio = false;
        PlatformAudioSessionManager::SharedInstance()->RestoreAudioSystemFromMoviePlayback();
    }
    // The listener is called once; the session ends (the game was never
    // suspended).
    DidDismiss(nullptr, nullptr);
    // Goes through this class's override, but fLayer is null by now, so only the base's property
    // changes.
    SetProperty(kDoNotSuspend, false);
}

} // namespace Kel
