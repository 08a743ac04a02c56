#include "platform/ios/IPhoneMediaProvider.h"

#include "platform/ios/FFmpegVideoEncoder.h"
#include "platform/ios/kit/KitCaptureScreen.h"
#include "platform/ios/kit/KitFileChooser.h"
#include "platform/ios/kit/KitMicrophone.h"
#include "platform/ios/kit/KitPresenter.h"
#include "RunLoop/KitClock.h"
#include "RunLoop/KitRunLoop.h"

#include "Core/Log.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unistd.h>

namespace Kel {

namespace {

// The sound track: samples a second; how far the microphone may lag behind
// the clock before silence makes up for it (more than its capture
// latency); how much sound it may have caught ahead of the clock; how long
// a stepped clock waits for it.
const uint32_t kSoundRate = 44100;
const double kSoundLag = 0.25;
const double kSoundAhead = 0.1;
const double kSoundWait = 1.0;

// A new, empty file for a recording in folder; "" when none can be made.
std::string NewRecordingPath(const std::string& folder)
{
    std::string path = (folder.empty() ? std::string("/tmp") : folder) + "/capture-XXXXXX.mp4";
    const int file = mkstemps(&path[0], 4);
    if (file < 0)
    {
        return std::string();
    }
    close(file);
    return path;
}

} // namespace

IPhoneMediaProvider::IPhoneMediaProvider(const std::string& albumFolder, std::function<KitGLView*()> view,
                                         const std::string& temporaryFolder)
    : fAlbumFolder(albumFolder), fView(std::move(view)), fTemporaryFolder(temporaryFolder), fType(kImage),
      fMaxDuration(0), fQuality(0), fRecorder(), fMicrophone(), fSound(kSoundRate / 10), fSoundStalled(false),
      fRecordStart(0.0), fStopping(false), fCameraCallback(), fCamera(),
      fShown(), fScreen(nullptr), fChooserCallback()
{
}

IPhoneMediaProvider::~IPhoneMediaProvider()
{
    if (fChooserCallback)
    {
        // The game runs on while the chooser shows, and may go first.
        KitFileChooser::Shared().Close();
    }
    KitRunLoop::Main().CancelPreviousPerformRequests(this);
    if (fCamera)
    {
        // The capture screen reads the source: it goes first.
        KitPresenter::Shared().Dismiss(fScreen);
    }
    fCamera.reset();
    fMicrophone.reset();
    fRecorder.reset(); // an unfinished recording's file goes
}

int IPhoneMediaProvider::SourceFor(int engineSource)
{
    return kCamera == engineSource || kSavedPhotosAlbum == engineSource ? engineSource : kPhotoLibrary;
}

bool IPhoneMediaProvider::PresentCaptureScreen(const char* action)
{
    KitGLView* view = fView ? fView() : nullptr;
    std::unique_ptr<KitCaptureScreen> screen(new KitCaptureScreen(*fCamera, fShown, action));
    screen->SetButtonHandler([this](int button) { CaptureEnded(button); });
    if (fRecorder)
    {
        screen->SetTickHandler([this]() { RecordTick(); });
    }
    fScreen = screen.get();
    if (!view || !KitPresenter::Shared().Present(*view, std::move(screen)))
    {
        fScreen = nullptr;
        return false;
    }
    return true;
}

void IPhoneMediaProvider::Show(int source, MediaType type, Callback callback, int maxDuration, int quality)
{
    source = SourceFor(source);
    if (kCamera == source)
    {
        if (fChooserCallback)
        {
            // The camera answers the newer request; the chooser goes.
            fChooserCallback = nullptr;
            KitFileChooser::Shared().Close();
        }
        fType = type;
        fMaxDuration = maxDuration;
        fQuality = quality;
        fRecorder.reset();
        fStopping = false;
        fCamera.reset(new KitCameraSource());
        fShown = KitCameraSource::Frame();
        if (!fCamera->Start(false) || !PresentCaptureScreen(kImage == type ? "Take" : "Record"))
        {
            Kel_Log("WARNING: the camera's capture screen cannot show\n");
            fCamera.reset();
            KitRunLoop::Main().Post([callback]() { callback(Result()); });
            return;
        }
        fCameraCallback = std::move(callback);
        return;
    }
    // The game runs on behind the chooser and may ask again meanwhile: the
    // chooser already open answers the newer request, as a picker already
    // on screen does.
    const bool open = static_cast<bool>(fChooserCallback);
    fChooserCallback = std::move(callback);
    if (open)
    {
        return;
    }
    const KitFileChooser::Kind kind = kImage == type ? KitFileChooser::kImages : KitFileChooser::kVideos;
    const std::string folder = kSavedPhotosAlbum == source ? fAlbumFolder : std::string();
    KitFileChooser::Shared().Choose(kind, folder, [this](bool chosen, const std::string& path) {
        Callback answer = std::move(fChooserCallback);
        fChooserCallback = nullptr;
        Result result;
        result.picked = chosen && !path.empty();
        result.path = path;
        if (answer)
        {
            answer(result);
        }
    });
}

void IPhoneMediaProvider::RecordTick()
{
    if (!fRecorder || fStopping)
    {
        return;
    }
    const double elapsed = KitClock::Now() - fRecordStart;
    // The maximum duration ends with the picture before it.
    const bool full = fMaxDuration > 0 && elapsed >= fMaxDuration;
    if (0 == fShown.number && !full)
    {
        RecordSound(elapsed, true);
        return;
    }
    const bool added =
        full || fRecorder->Add(fShown.pixels.data(), fShown.width, fShown.height, fShown.stride, elapsed);
    if (added && !full)
    {
        RecordSound(elapsed, true);
    }
    if (full || !added)
    {
        // Ends the recording as "Stop" does (a failed one reports nothing
        // picked), once the screen's tick has returned.
        fStopping = true;
        KitRunLoop::Main().PerformAfterDelay(this, 0.0, [this]() {
            KitPresenter::Shared().Dismiss(fScreen);
            CaptureEnded(KitCaptureScreen::kTake);
        });
    }
}

void IPhoneMediaProvider::RecordSound(double until, bool wait)
{
    if (!fRecorder)
    {
        return;
    }
    int64_t need = std::llround(until * kSoundRate) - fRecorder->GetSoundLength();
    if (need <= 0)
    {
        return;
    }
    if (fMicrophone)
    {
        if (wait && KitClock::IsStepped() && (!fSoundStalled || fMicrophone->Available() > 0))
        {
            // A stepped clock runs at no pace of its own: it waits for the
            // sound it has reached, unless the microphone went quiet.
            fSoundStalled = !fMicrophone->WaitFor((size_t)need, kSoundWait);
        }
        const int64_t ahead = (int64_t)(kSoundAhead * kSoundRate);
        const int64_t available = (int64_t)fMicrophone->Available();
        if (available > need + ahead)
        {
            // Caught while the clock stood behind: the sound of now goes
            // with the pictures of now.
            fMicrophone->Drop((size_t)(available - need - ahead));
        }
        while (need > 0)
        {
            const size_t n = fMicrophone->Take(fSound.data(), (size_t)std::min<int64_t>(need, fSound.size()));
            if (0 == n)
            {
                break;
            }
            fRecorder->AddSound(fSound.data(), n);
            need -= (int64_t)n;
        }
    }
    const int64_t lag = (int64_t)(kSoundLag * kSoundRate);
    if (need > lag)
    {
        std::fill(fSound.begin(), fSound.end(), 0);
        for (int64_t silence = need - lag; silence > 0; silence -= (int64_t)fSound.size())
        {
            fRecorder->AddSound(fSound.data(), (size_t)std::min<int64_t>(silence, fSound.size()));
        }
    }
}

void IPhoneMediaProvider::CaptureEnded(int button)
{
    Result result;
    fScreen = nullptr;
    if (kMovie == fType && KitCaptureScreen::kTake == button && !fRecorder)
    {
        // "Record": the same camera goes on, under a screen that stops.
        const std::string path = NewRecordingPath(fTemporaryFolder);
        if (!path.empty())
        {
            fRecorder.reset(new FFmpegVideoEncoder(path, fQuality, kSoundRate));
            fMicrophone.reset(new KitMicrophone(kSoundRate));
            if (!fMicrophone->Start())
            {
                fMicrophone.reset(); // the track holds silence
            }
            fSoundStalled = false;
            fRecordStart = KitClock::Now();
            if (PresentCaptureScreen("Stop"))
            {
                return;
            }
        }
        Kel_Log("WARNING: the camera cannot record to '%s'\n", fTemporaryFolder.c_str());
        fRecorder.reset();
    }
    else if (kMovie == fType && KitCaptureScreen::kTake == button)
    {
        // "Stop": the file, when one was written, its sound as long as its
        // pictures.
        RecordSound(fRecorder->GetDuration(), true);
        if (fMicrophone)
        {
            fMicrophone->Stop();
            RecordSound(fRecorder->GetDuration(), false);
        }
        result.path = fRecorder->GetPath();
        result.picked = fRecorder->Finish();
    }
    else if (KitCaptureScreen::kTake == button)
    {
        // The picture on screen, else the newest one come since.
        result.frame = std::move(fShown);
        if (fCamera)
        {
            fCamera->TakeNewestFrame(result.frame);
        }
        result.picked = result.frame.number > 0;
    }
    KitRunLoop::Main().CancelPreviousPerformRequests(this);
    fMicrophone.reset();
    fRecorder.reset(); // a cancelled or failed recording's file goes
    fStopping = false;
    fShown = KitCameraSource::Frame();
    fCamera.reset(); // stops the capture, closes the device
    Callback callback = std::move(fCameraCallback);
    fCameraCallback = nullptr;
    if (callback)
    {
        callback(result);
    }
}

} // namespace Kel
