#include "platform/ios/IPhoneMediaProvider.h"

#include "platform/ios/kit/KitFileChooser.h"
#include "platform/ios/kit/KitRunLoop.h"

#include "Log.h"

#include <chrono>

namespace Kel {

namespace {

// How long the camera may take to give its first picture.
const double kCameraWait = 5.0;
const double kCameraPoll = 0.02;

double WallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

IPhoneMediaProvider::IPhoneMediaProvider(const std::string& albumFolder)
    : fAlbumFolder(albumFolder), fCameraCallback(), fCamera(), fCameraDeadline(0.0)
{
}

IPhoneMediaProvider::~IPhoneMediaProvider()
{
    KitRunLoop::Main().CancelPreviousPerformRequests(this);
    fCamera.reset();
}

int IPhoneMediaProvider::SourceFor(int engineSource)
{
    return kCamera == engineSource || kSavedPhotosAlbum == engineSource ? engineSource : kPhotoLibrary;
}

void IPhoneMediaProvider::Show(int source, MediaType type, Callback callback)
{
    source = SourceFor(source);
    if (kCamera == source)
    {
        fCamera.reset(new KitCameraSource());
        if (!fCamera->Start(false))
        {
            fCamera.reset();
            KitRunLoop::Main().Post([callback]() { callback(Result()); });
            return;
        }
        fCameraCallback = std::move(callback);
        fCameraDeadline = WallSeconds() + kCameraWait;
        KitRunLoop::Main().PerformAfterDelay(this, kCameraPoll, [this]() { PollCamera(); });
        return;
    }
    const KitFileChooser::Kind kind = kImage == type ? KitFileChooser::kImages : KitFileChooser::kVideos;
    const std::string folder = kSavedPhotosAlbum == source ? fAlbumFolder : std::string();
    KitFileChooser::Shared().Choose(kind, folder, [callback](bool chosen, const std::string& path) {
        Result result;
        result.picked = chosen && !path.empty();
        result.path = path;
        callback(result);
    });
}

void IPhoneMediaProvider::PollCamera()
{
    Result result;
    const bool taken = fCamera && fCamera->TakeNewestFrame(result.frame);
    if (!taken && WallSeconds() < fCameraDeadline)
    {
        KitRunLoop::Main().PerformAfterDelay(this, kCameraPoll, [this]() { PollCamera(); });
        return;
    }
    if (!taken)
    {
        Kel_Log("WARNING: the camera gave no picture\n");
    }
    fCamera.reset(); // stops the capture, closes the device
    result.picked = taken;
    Callback callback = std::move(fCameraCallback);
    fCameraCallback = nullptr;
    if (callback)
    {
        callback(result);
    }
}

} // namespace Kel
