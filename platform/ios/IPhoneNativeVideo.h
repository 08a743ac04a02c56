// Kel::IPhoneNativeVideo: native.newVideo's view. A video decoded on the
// decoder's thread is shown in the view's picture; its sound, heard through
// a sound device, is the clock, else the platform's clock (in a stepped run
// the stepped clock, each frame waiting for the picture due then; see
// VideoPlaybackClock).
// Lua loads, plays, pauses, seeks and mutes it and hears "video" events:
// "ready" once in the view's life (a later load does not send it again),
// "failed" for each load that fails, "ended" (calling play inside the
// "ended" listener starts over from the beginning; after the listener
// returned, play leaves the position at the end).
#ifndef KEL_PLATFORM_IOS_IPHONENATIVEVIDEO_H
#define KEL_PLATFORM_IOS_IPHONENATIVEVIDEO_H

#include "platform/ios/FFmpegVideoDecoder.h"
#include "platform/ios/IPhoneNativeDisplayObject.h"
#include "platform/ios/VideoPlaybackClock.h"

#include "Display/Scene/Scene.h"

#include <memory>

namespace Kel {

class VideoSoundOutput;

class IPhoneNativeVideo : public IPhoneNativeDisplayObject, public Scene::MUpdatable
{
public:
    typedef IPhoneNativeDisplayObject Super;

    enum FillMode
    {
        kLetterbox = 0, // aspect fit
        kZoomEven,      // aspect fill
        kZoomStretch,   // the whole view
    };

    explicit IPhoneNativeVideo(const Rect& bounds);
    ~IPhoneNativeVideo() override;

    const LuaProxyVTable& ProxyVTable() const override;
    bool Initialize() override;
    void Preinitialize(const Display& display) override;
    // Scene::MUpdatable: each frame, before "enterFrame", the clock moves
    // playback on and the picture due is taken.
    void QueueUpdate() override;
    int ValueForKey(lua_State* L, const char* key) const override;
    bool SetValueForKey(lua_State* L, const char* key, int valueIndex) override;

    void Load(const char* pathOrUrl, bool isRemote);
    void Play();
    void Pause();
    void Seek(double seconds);

    double CurrentTime() const { return fClock.GetPosition(); }
    double TotalTime() const;

    // The picture scaled into rgba (width x height pixels, stride bytes a
    // row) by the fill mode, black around it; false without a picture.
    static bool DrawPicture(const FFmpegVideoDecoder::Picture& picture, int fillMode, uint8_t* rgba, int width,
                            int height, int stride);

private:
    void Dispatch(int phase);
    // The sound's output: made when a video with sound starts playing.
    void StartSound();
    void StopSound();

    const Display* fDisplay;
    std::unique_ptr<FFmpegVideoDecoder> fDecoder;
    std::unique_ptr<VideoSoundOutput> fSound;
    FFmpegVideoDecoder::Picture fPicture;
    bool fHasPicture;
    VideoPlaybackClock fClock;
    bool fPlaying;
    bool fReadySent;     // once for the view
    bool fFailedSent;
    bool fEndedSent;
    bool fDidEnd;        // while "ended" is dispatched
    bool fIsMuted;
    bool fToggle;
    int fFillMode;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_IPHONENATIVEVIDEO_H
