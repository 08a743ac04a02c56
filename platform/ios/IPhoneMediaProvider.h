// Kel::IPhoneMediaProvider: shows the pickers of both media providers.
// Library sources open the file chooser (KitFileChooser) on pictures or
// videos: the photo library in the user's pictures or videos folder, the
// saved photos album in the album media.save writes to. The camera source
// shows the player's capture screen (KitCaptureScreen): for a picture it
// takes the one on screen at "Take"; for a video "Record" starts
// recording what the screen shows to an .mp4 file in the temporary folder
// (FFmpegVideoEncoder, at its steady frame rate on the player's clock), with
// what the microphone hears (KitMicrophone; silence without one) as its
// sound track, and "Stop", or the maximum duration, ends it; "Cancel" drops
// the recording.
//
// The sound keeps to the pictures' clock: each refresh moves the
// microphone's samples into the track up to the clock's reading. A stepped
// clock (a headless run) waits there for the microphone, as a played video
// waits for its pictures; sound caught beyond what the clock has reached
// goes, and a microphone that falls behind is made up with silence, so
// the tracks never drift apart.
// One picker shows at a time; a file's result goes to the provider's
// callback on a later turn of the run loop. The file chooser does not hold
// up the game: its frames run on behind it until the answer comes, and a
// request made meanwhile gets the answer of the chooser already open.
#ifndef KEL_PLATFORM_IOS_IPHONEMEDIAPROVIDER_H
#define KEL_PLATFORM_IOS_IPHONEMEDIAPROVIDER_H

#include "platform/ios/kit/KitCameraSource.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Kel {

class FFmpegVideoEncoder;
class KitGLView;
class KitMicrophone;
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
    // capture screen shows on (null: no camera capture); temporaryFolder:
    // where recorded videos go.
    IPhoneMediaProvider(const std::string& albumFolder, std::function<KitGLView*()> view,
                        const std::string& temporaryFolder = std::string());
    virtual ~IPhoneMediaProvider();

    static int SourceFor(int engineSource);

    // maxDuration (whole seconds, 0 or less: none) and quality (0 low, 1
    // medium, 2 high) apply to recorded videos.
    virtual void Show(int source, MediaType type, Callback callback, int maxDuration = 0, int quality = 0);

private:
    bool PresentCaptureScreen(const char* action);
    void CaptureEnded(int button);
    void RecordTick();
    // Moves the microphone's sound into the recording up to `until`
    // seconds of it; `wait`: a stepped clock waits for it.
    void RecordSound(double until, bool wait);

private:
    std::string fAlbumFolder;
    std::function<KitGLView*()> fView;
    std::string fTemporaryFolder;
    MediaType fType;
    int fMaxDuration;
    int fQuality;
    std::unique_ptr<FFmpegVideoEncoder> fRecorder; // while recording
    std::unique_ptr<KitMicrophone> fMicrophone;    // while recording
    std::vector<int16_t> fSound;                   // samples on their way to the recording
    bool fSoundStalled;                            // the microphone gave nothing in the last wait
    double fRecordStart;                           // the clock's reading at "Record"
    bool fStopping;                                // the recording ends in the next turn
    Callback fCameraCallback;
    std::unique_ptr<KitCameraSource> fCamera;
    KitCameraSource::Frame fShown; // the capture screen's picture
    KitModalLayer* fScreen;        // the capture screen while it shows
    Callback fChooserCallback;     // while the file chooser waits for its answer
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_IPHONEMEDIAPROVIDER_H
