#include "platform/ios/IPhoneFullscreenVideoPlayer.h"

#include "platform/ios/IPhoneHostView.h"
#include "platform/ios/IPhoneVideoLayer.h"
#include "platform/ios/VideoSoundOutput.h"
#include "platform/ios/kit/KitClock.h"
#include "platform/ios/kit/KitOverlay.h"
#include "platform/ios/kit/KitPresenter.h"
#include "platform/ios/kit/KitRunLoop.h"

#include <algorithm>
#include <sys/stat.h>

namespace Kel {

namespace {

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
    fPosition(0.0),
    fLastClock(-1.0),
    fTimer(0),
    fLayer(nullptr),
    fPictureView(nullptr)
{
}

IPhoneFullscreenVideoPlayer::~IPhoneFullscreenVideoPlayer()
{
    TearDown();
    KitRunLoop::Main().CancelPreviousPerformRequests(this);
}

void IPhoneFullscreenVideoPlayer::TearDown()
{
    if (fTimer)
    {
        KitRunLoop::Main().Cancel(fTimer);
        fTimer = 0;
    }
    KitPresenter& presenter = KitPresenter::Shared();
    if (fLayer && presenter.Presented() == fLayer)
    {
        presenter.Dismiss(fLayer);
    }
    fLayer = nullptr;
    fPictureView = nullptr;
    fSound.reset();
    fDecoder.reset();
    fHasPicture = false;
    fPlaying = false;
    fActive = false;
}

bool IPhoneFullscreenVideoPlayer::Load(const char* pathOrUrl, bool isRemote)
{
    TearDown();
    KitRunLoop::Main().CancelPreviousPerformRequests(this);
    fActive = true;
    fPosition = 0.0;
    fLastClock = -1.0;
    struct stat info;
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

void IPhoneFullscreenVideoPlayer::Play()
{
    if (!fActive || !fDecoder || fLayer)
    {
        return;
    }
    KitGLView* glView = fView ? fView->GetOverlayView() : nullptr;
    std::unique_ptr<IPhoneVideoLayer> layer(new IPhoneVideoLayer(
        [this](uint8_t* rgba, int width, int height, int stride) { return DrawPicture(rgba, width, height, stride); },
        &fPictureView));
    layer->SetButtonHandler([this](int) {
        // The presenter has taken the layer away already.
        fLayer = nullptr;
        Done();
    });
    KitModalLayer* shown = layer.get();
    if (glView && KitPresenter::Shared().Present(*glView, std::move(layer)))
    {
        fLayer = shown;
    }
    fPlaying = true;
    fTimer = KitRunLoop::Main().AddRepeatingTimer(kTick, [this] { Tick(); });
}

void IPhoneFullscreenVideoPlayer::Tick()
{
    if (!fDecoder)
    {
        return;
    }
    const double now = KitClock::Now();
    if (fPlaying && fLastClock >= 0.0)
    {
        fPosition += std::max(0.0, now - fLastClock);
    }
    fLastClock = now;
    const bool stepped = KitClock::IsStepped();
    const FFmpegVideoDecoder::State state =
        stepped ? fDecoder->WaitWhileLoading(kPictureWait) : fDecoder->GetState();
    if (FFmpegVideoDecoder::kFailed == state)
    {
        Done();
        return;
    }
    if (FFmpegVideoDecoder::kReady != state)
    {
        return;
    }
    if (!fSound && fPlaying)
    {
        fSound = VideoSoundOutput::New(*fDecoder);
        if (fSound)
        {
            fSound->Start();
        }
    }
    const double total = fDecoder->GetDuration();
    if (total > 0.0 && fPosition > total)
    {
        fPosition = total;
    }
    FFmpegVideoDecoder::Picture picture;
    if (fDecoder->PictureAt(fPosition, picture, stepped ? kPictureWait : 0.0))
    {
        fPicture = std::move(picture);
        fHasPicture = true;
        if (fPictureView)
        {
            fPictureView->SetNeedsDisplay();
        }
    }
    if (total > 0.0 && fPosition >= total)
    {
        Done();
    }
}

void IPhoneFullscreenVideoPlayer::Done()
{
    if (!fActive)
    {
        return;
    }
    TearDown();
    // The listener is called once; the session ends (the game was never
    // suspended).
    DidDismiss(nullptr, nullptr);
    SetProperty(kDoNotSuspend, false);
}

bool IPhoneFullscreenVideoPlayer::DrawPicture(uint8_t* rgba, int width, int height, int stride) const
{
    if (!fHasPicture || fPicture.width <= 0 || fPicture.height <= 0)
    {
        return false;
    }
    // Aspect fit, centred, black bars.
    const double scale = std::min(double(width) / fPicture.width, double(height) / fPicture.height);
    const double left = (width - fPicture.width * scale) * 0.5;
    const double top = (height - fPicture.height * scale) * 0.5;
    for (int y = 0; y < height; ++y)
    {
        uint8_t* row = rgba + size_t(y) * stride;
        const int py = int((y + 0.5 - top) / scale);
        for (int x = 0; x < width; ++x)
        {
            uint8_t* out = row + x * 4;
            const int px = int((x + 0.5 - left) / scale);
            if (y + 0.5 < top || x + 0.5 < left || py >= fPicture.height || px >= fPicture.width)
            {
                out[0] = out[1] = out[2] = 0;
                out[3] = 255;
                continue;
            }
            const uint8_t* in = fPicture.rgba.data() + (size_t(py) * fPicture.width + px) * 4;
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
            out[3] = 255;
        }
    }
    return true;
}

} // namespace Kel
