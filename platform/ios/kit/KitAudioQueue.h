// Kel::KitAudioQueue: an output queue of audio buffers, the counterpart of
// the system's output audio queue: its owner fills buffers in the queue's
// format and enqueues them; the queue plays them in order on the shared
// output (KitAudioOutput), converting to the device's rate and channels,
// and hands every played buffer back for refilling.
//
// The buffer callback and the is-running listener run on the main run loop
// (posted from the device's thread), never after the queue is gone. A
// buffer counts as played once the device has taken it in, a little ahead
// of the ear, so that refilling has time. Running out of buffers while
// running plays silence; a draining stop ends when everything enqueued has
// been heard.
//
// Main thread only, except what the device's thread does inside.
#ifndef KEL_PLATFORM_IOS_KIT_KITAUDIOQUEUE_H
#define KEL_PLATFORM_IOS_KIT_KITAUDIOQUEUE_H

#include "platform/ios/kit/KitAudioOutput.h"
#include "platform/ios/kit/KitAudioStreamFormat.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

struct _SDL_AudioStream;

namespace Kel {

struct KitAudioQueueBuffer
{
    void* data;
    uint32_t capacity;
    uint32_t byteSize;
};

class KitAudioQueue : private KitAudioOutput::Voice
{
public:
    using BufferCallback = std::function<void(KitAudioQueue& queue, KitAudioQueueBuffer* buffer)>;
    // Told when the queue stops running (running false): after a draining
    // stop has played out, or after an immediate stop.
    using RunningListener = std::function<void(KitAudioQueue& queue, bool running)>;

    // Null when the format is not 16-bit PCM the output can convert.
    static std::unique_ptr<KitAudioQueue> NewOutput(const KitAudioStreamFormat& format, BufferCallback callback,
                                                    RunningListener listener);
    // Disposes the queue immediately: nothing it held is played or reported.
    ~KitAudioQueue() override;

    KitAudioQueue(const KitAudioQueue&) = delete;
    KitAudioQueue& operator=(const KitAudioQueue&) = delete;

    const KitAudioStreamFormat& GetFormat() const { return fFormat; }

    // Owned by the queue.
    KitAudioQueueBuffer* AllocateBuffer(uint32_t capacity);
    void EnqueueBuffer(KitAudioQueueBuffer* buffer);

    // Also starts a queue told to stop once drained: it plays what it holds
    // and then stops.
    void Start();
    void Pause();
    // Immediately: drops what is enqueued and stops now. Otherwise the
    // queue plays what is enqueued and then stops.
    void Stop(bool immediately);
    bool IsRunning() const;

    void SetVolume(float volume);
    float GetVolume() const;

    // Frames (in the queue's format) that have been heard since the queue
    // last started from stopped: what the device took in, less what it
    // still holds, moving on with the device's pace between its calls. A
    // queue that runs dry or is paused stands still once the device has
    // played what it took.
    int64_t GetPlayedFrames() const;

private:
    enum class State
    {
        kStopped,
        kRunning,
        kPaused,
    };

    KitAudioQueue(const KitAudioStreamFormat& format, _SDL_AudioStream* stream, BufferCallback callback,
                  RunningListener listener);

    void Render(int32_t* mix, int frames) override;
    // Device's thread, under the output's mutex.
    void PostBufferDone(KitAudioQueueBuffer* buffer);
    void PostStopped();

    KitAudioStreamFormat fFormat;
    _SDL_AudioStream* fStream;
    BufferCallback fCallback;
    RunningListener fListener;
    std::vector<std::unique_ptr<KitAudioQueueBuffer>> fBuffers;
    // Shared with the calls posted to the main run loop: false once the
    // queue is gone.
    std::shared_ptr<bool> fAlive;

    // Under the output's mutex.
    std::deque<KitAudioQueueBuffer*> fQueued;
    State fState;
    bool fDraining;
    // Frames put into the converter and taken out, since the queue last
    // started from stopped: a drain ends once all that went in came out.
    int64_t fPutFrames;
    int64_t fGotFrames;
    // What the device took in at its last call (being played from its next
    // call on) and what it plays now, in frames of the output, and when it
    // started playing that.
    int64_t fTakenFrom;
    int64_t fTakenCount;
    int64_t fPlayingFrom;
    int64_t fPlayingCount;
    int64_t fPlayingSince; // steady clock, nanoseconds
    float fVolume;
    std::vector<int16_t> fScratch;
    std::vector<uint8_t> fSilence;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_KIT_KITAUDIOQUEUE_H
