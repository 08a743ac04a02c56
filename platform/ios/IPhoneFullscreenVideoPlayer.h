// Kel::IPhoneFullscreenVideoPlayer: media.playVideo's player. A layer drawn
// over the whole view through the kit's presenter shows the video fitted to
// the screen (aspect kept, black bars); with the controls property set it
// has its controls (Done, play/pause, a time bar to seek in), which the
// property shows and hides while it plays too. The game keeps running
// behind it. "completion" reaches the listener once: at the video's end, at
// Done (or Escape), or at once (in the next run-loop turn) when nothing
// loads. The video's sound is its clock as for the native video view.
// While it plays, the audio session owns the sound: unless the session mixes
// with others, the game's own sounds pause and resume after the video.
#ifndef KEL_PLATFORM_IOS_IPHONEFULLSCREENVIDEOPLAYER_H
#define KEL_PLATFORM_IOS_IPHONEFULLSCREENVIDEOPLAYER_H

#include "platform/ios/FFmpegVideoDecoder.h"
#include "platform/ios/VideoPlaybackClock.h"

#include "Platform/PlatformVideoPlayer.h"

#include <cstdint>
#include <memory>

namespace Kel {

class IPhoneHostView;
class IPhoneVideoLayer;
class KitOverlay;
class VideoSoundOutput;

class IPhoneFullscreenVideoPlayer : public PlatformVideoPlayer
{
public:
    IPhoneFullscreenVideoPlayer(const LuaStateHandle& handle, IPhoneHostView* view);
    ~IPhoneFullscreenVideoPlayer() override;

    void SetProperty(int mask, bool on) override;
    bool Load(const char* pathOrUrl, bool isRemote) override;
    void Play() override;

    // The player's layer while it shows, else null.
    const IPhoneVideoLayer* GetLayer() const { return fLayer; }
    // Ends the playback as Done does: the layer goes, the listener hears
    // "completion". Nothing when nothing plays.
    void Done();

private:
    void Tick();
    void TearDown();
    void TogglePlaying();
    void SeekTo(double seconds);

    IPhoneHostView* fView;
    std::unique_ptr<FFmpegVideoDecoder> fDecoder;
    std::unique_ptr<VideoSoundOutput> fSound; // goes before the decoder
    FFmpegVideoDecoder::Picture fPicture;
    bool fHasPicture;
    bool fActive;        // loaded and not yet done
    bool fPlaying;
    bool fMovieAudio;    // the audio system was prepared for the movie
    VideoPlaybackClock fClock;
    uint64_t fTimer;
    IPhoneVideoLayer* fLayer; // owned by the presenter while it shows
    KitOverlay* fPictureView;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_IPHONEFULLSCREENVIDEOPLAYER_H
