// Kel::VideoSoundOutput: a video's sound on the kit's audio queue (the SDL
// output media sounds share), fed with what the decoder has decoded and
// silence while it is behind. Made for one decoder, which must outlive it.
//
// It is also the video's clock while it plays through a sound device: it
// knows which time in the video each buffer it filled began at, and the
// queue tells how many frames have been heard, so the time heard is exact
// however busy the machine is. Silence put in while the decoder was behind
// holds that time still. A muted output still plays its frames (at no
// volume), so its clock keeps going.
//
// Main thread only (the queue's buffers are refilled on the main run loop).
#ifndef KEL_PLATFORM_IOS_VIDEOSOUNDOUTPUT_H
#define KEL_PLATFORM_IOS_VIDEOSOUNDOUTPUT_H

#include <cstdint>
#include <deque>
#include <memory>

namespace Kel {

class FFmpegVideoDecoder;
class KitAudioQueue;
struct KitAudioQueueBuffer;

class VideoSoundOutput
{
public:
    enum Heard
    {
        kNothingYet = 0, // nothing of the sound heard since the output began
        kHeard,          // seconds is the time in the video heard now
        kPlayedOut,      // all the sound there will be was heard
    };

    // Null when the decoder has no sound (yet) or no output can be made.
    static std::unique_ptr<VideoSoundOutput> New(FFmpegVideoDecoder& decoder);
    ~VideoSoundOutput();
    VideoSoundOutput(const VideoSoundOutput&) = delete;
    VideoSoundOutput& operator=(const VideoSoundOutput&) = delete;

    void Start();
    void Pause();
    void SetMuted(bool muted);

    // Whether the sound goes to a sound device that plays it in real time
    // (without one the output only paces itself, and the platform's clock
    // is the better one).
    bool IsClock() const;
    // What is heard now; seconds is set with kHeard (and with kPlayedOut:
    // the end of the last sound heard).
    Heard GetHeard(double& seconds);

private:
    // A buffer as it was filled: its first frame (counted from the first
    // buffer), how many of its frames are sound (the rest is silence), the
    // time in the video of its first frame; for a buffer of silence only,
    // the time heard last before it (negative: none).
    struct Segment
    {
        int64_t first;
        int64_t soundFrames;
        double time;
    };

    VideoSoundOutput(FFmpegVideoDecoder& decoder);
    void Fill(KitAudioQueueBuffer* buffer);

    FFmpegVideoDecoder& fDecoder;
    std::unique_ptr<KitAudioQueue> fQueue;
    std::deque<Segment> fSegments;
    int64_t fFilledFrames;
    // The end of the sound put in last: its frame, and its time.
    int64_t fSoundEndFrame;
    double fSoundEndTime;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_VIDEOSOUNDOUTPUT_H
