#include "platform/ios/IPhoneMediaProvider.h"

#include "platform/ios/kit/KitCaptureScreen.h"
#include "platform/ios/kit/KitFileChooser.h"
#include "platform/ios/kit/KitPresenter.h"
#include "platform/ios/kit/KitRunLoop.h"

#include "Log.h"


namespace Kel {


IPhoneMediaProvider::IPhoneMediaProvider(const std::string& albumFolder, std::function<KitGLView*()> view)
    : fAlbumFolder(albumFolder), fView(std::move(view)), fCameraCallback(), fCamera(), fShown(), fScreen(nullptr)
{
}

IPhoneMediaProvider::~IPhoneMediaProvider()
{
    KitRunLoop::Main().CancelPreviousPerformRequests(this);
    if (fCamera)
    {
        // The capture screen reads the source: it goes first.
        KitPresenter::Shared().Dismiss(fScreen);
    }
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
        KitGLView* view = fView ? fView() : nullptr;
        fCamera.reset(new KitCameraSource());
        fShown = KitCameraSource::Frame();
        std::unique_ptr<KitCaptureScreen> screen(new KitCaptureScreen(*fCamera, fShown));
        screen->SetButtonHandler([this](int button) { CaptureEnded(button); });
        fScreen = screen.get();
        if (!view || !fCamera->Start(false) || !KitPresenter::Shared().Present(*view, std::move(screen)))
        {
            Kel_Log("WARNING: the camera's capture screen cannot show\n");
            fScreen = nullptr;
            fCamera.reset();
            KitRunLoop::Main().Post([callback]() { callback(Result()); });
            return;
        }
        fCameraCallback = std::move(callback);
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

void IPhoneMediaProvider::CaptureEnded(int button)
{
    Result result;
    if (KitCaptureScreen::kTake == button)
    {
        // The picture on screen, else the newest one come since.
        result.frame = std::move(fShown);
        if (fCamera)
        {
            fCamera->TakeNewestFrame(result.frame);
        }
        result.picked = result.frame.number > 0;
    }
    fShown = KitCameraSource::Frame();
    fScreen = nullptr;
    fCamera.reset(); // stops the capture, closes the device
    Callback callback = std::move(fCameraCallback);
    fCameraCallback = nullptr;
    if (callback)
    {
        callback(result);
    }
}

} // namespace Kel
