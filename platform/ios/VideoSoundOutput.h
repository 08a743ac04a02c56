// Kel::VideoSoundOutput: a video's sound on the kit's audio queue (the SDL
// output media sounds share), fed with what the decoder has decoded and
// silence while it is behind. Made for one decoder, which must outlive it.
#ifndef KEL_PLATFORM_IOS_VIDEOSOUNDOUTPUT_H
#define KEL_PLATFORM_IOS_VIDEOSOUNDOUTPUT_H

#include <memory>

namespace Kel {

class FFmpegVideoDecoder;
class KitAudioQueue;

class VideoSoundOutput
{
public:
    // Null when the decoder has no sound (yet) or no output can be made.
    static std::unique_ptr<VideoSoundOutput> New(FFmpegVideoDecoder& decoder);
    ~VideoSoundOutput();
    VideoSoundOutput(const VideoSoundOutput&) = delete;
    VideoSoundOutput& operator=(const VideoSoundOutput&) = delete;

    void Start();
    void Pause();
    void SetMuted(bool muted);

private:
    explicit VideoSoundOutput(std::unique_ptr<KitAudioQueue> queue);

    std::unique_ptr<KitAudioQueue> fQueue;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_VIDEOSOUNDOUTPUT_H
