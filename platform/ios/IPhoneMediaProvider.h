// Kel::IPhoneMediaProvider: shows the pickers of both media providers.
// Library sources open the file chooser (KitFileChooser) on pictures or
// videos: the photo library in the user's pictures or videos folder, the
// saved photos album in the album media.save writes to. The camera source
// shows the player's capture screen (KitCaptureScreen) and takes the
// picture on screen at "Take". One picker shows at a time; its result goes to the provider's callback on a later turn of the
// run loop.
#ifndef KEL_PLATFORM_IOS_IPHONEMEDIAPROVIDER_H
#define KEL_PLATFORM_IOS_IPHONEMEDIAPROVIDER_H

#include "platform/ios/kit/KitCameraSource.h"

#include <functional>
#include <memory>
#include <string>

namespace Kel {

class KitGLView;
class KitModalLayer;

class IPhoneMediaProvider
{
public:
    // Source kinds of the media library.
    enum Source
    {
        kPhotoLibrary = 0,
        kCamera = 1,
        kSavedPhotosAlbum = 2,
    };

    enum MediaType
    {
        kImage,
        kMovie,
    };

    // A picked file, or (camera) a picture: BGRA rows of frame.stride bytes.
    struct Result
    {
        bool picked = false;
        std::string path;
        KitCameraSource::Frame frame;
    };
    typedef std::function<void(const Result&)> Callback;

    // albumFolder: where media.save puts pictures; view: the view the
    // capture screen shows on (null: no camera capture).
    IPhoneMediaProvider(const std::string& albumFolder, std::function<KitGLView*()> view);
    virtual ~IPhoneMediaProvider();

    static int SourceFor(int engineSource);

    virtual void Show(int source, MediaType type, Callback callback);

private:
    void CaptureEnded(int button);

private:
    std::string fAlbumFolder;
    std::function<KitGLView*()> fView;
    Callback fCameraCallback;
    std::unique_ptr<KitCameraSource> fCamera;
    KitCameraSource::Frame fShown; // the capture screen's picture
    KitModalLayer* fScreen;        // the capture screen while it shows
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_IPHONEMEDIAPROVIDER_H
