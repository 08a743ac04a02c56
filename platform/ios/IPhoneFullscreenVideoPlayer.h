// Kel::IPhoneFullscreenVideoPlayer: media.playVideo's player. A layer drawn
// over the whole view through the kit's presenter shows the video fitted to
// the screen (aspect kept, black bars) with a Done button; the game keeps
// running behind it. "completion" reaches the listener once: at the video's
// end, at Done, or at once (in the next run-loop turn) when nothing loads.
#ifndef KEL_PLATFORM_IOS_IPHONEFULLSCREENVIDEOPLAYER_H
#define KEL_PLATFORM_IOS_IPHONEFULLSCREENVIDEOPLAYER_H

#include "platform/ios/FFmpegVideoDecoder.h"
#include "platform/ios/VideoPlaybackClock.h"

#include "Platform/PlatformVideoPlayer.h"

#include <cstdint>
#include <memory>

namespace Kel {

class IPhoneHostView;
class KitModalLayer;
class KitOverlay;
class VideoSoundOutput;

class IPhoneFullscreenVideoPlayer : public PlatformVideoPlayer
{
public:
    IPhoneFullscreenVideoPlayer(const LuaStateHandle& handle, IPhoneHostView* view);
    ~IPhoneFullscreenVideoPlayer() override;

    bool Load(const char* pathOrUrl, bool isRemote) override;
    void Play() override;

    // The player's layer while it shows, else null.
    const KitModalLayer* GetLayer() const { return fLayer; }
    // Ends the playback as Done does: the layer goes, the listener hears
    // "completion". Nothing when nothing plays.
    void Done();

private:
    void Tick();
    void TearDown();

    IPhoneHostView* fView;
    std::unique_ptr<FFmpegVideoDecoder> fDecoder;
    std::unique_ptr<VideoSoundOutput> fSound; // goes before the decoder
    FFmpegVideoDecoder::Picture fPicture;
    bool fHasPicture;
    bool fActive;        // loaded and not yet done
    bool fPlaying;
    VideoPlaybackClock fClock;
    uint64_t fTimer;
    KitModalLayer* fLayer;   // owned by the presenter while it shows
    KitOverlay* fPictureView;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_IPHONEFULLSCREENVIDEOPLAYER_H
