// Kel::KitAudioInputQueue: an input queue, the counterpart of the system's
// input audio queue: it captures from the default capture device (SDL2
// audio) in its format, 16-bit PCM at the rate asked, and hands each
// filled buffer to its callback, which writes it and enqueues it again.
//
// The callback runs on the capture thread. Stop closes the device, which
// waits for a callback in flight, and then hands over what the last,
// partly filled buffer holds (on the caller's thread), so that the owner
// may close its file right after Stop. Without a capture device the queue
// records silence at real-time pace.
//
// Start, Stop and the destructor: main thread.
#ifndef KEL_PLATFORM_IOS_KIT_KITAUDIOINPUTQUEUE_H
#define KEL_PLATFORM_IOS_KIT_KITAUDIOINPUTQUEUE_H

#include "platform/ios/kit/KitAudioQueue.h"
#include "platform/ios/kit/KitAudioStreamFormat.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Kel {

class KitAudioInputQueue
{
public:
    using InputCallback = std::function<void(KitAudioInputQueue& queue, KitAudioQueueBuffer* buffer,
                                             uint32_t packetCount)>;

    // Null unless the format is 16-bit PCM.
    static std::unique_ptr<KitAudioInputQueue> NewInput(const KitAudioStreamFormat& format, InputCallback callback);
    ~KitAudioInputQueue();

    KitAudioInputQueue(const KitAudioInputQueue&) = delete;
    KitAudioInputQueue& operator=(const KitAudioInputQueue&) = delete;

    // The format the queue delivers (the device's actual rate once started).
    const KitAudioStreamFormat& GetFormat() const { return fFormat; }
    // The largest packet the queue delivers, in bytes.
    uint32_t GetMaximumPacketSize() const { return fFormat.bytesPerPacket; }

    // Owned by the queue.
    KitAudioQueueBuffer* AllocateBuffer(uint32_t capacity);
    // Any thread.
    void EnqueueBuffer(KitAudioQueueBuffer* buffer);

    // False when capture could not start at all.
    bool Start();
    void Stop();
    bool IsRunning() const { return fRunning; }
    bool HasDevice() const { return 0 != fDevice; }

private:
    KitAudioInputQueue(const KitAudioStreamFormat& format, InputCallback callback);

    // Capture thread: append captured native 16-bit samples.
    void Captured(const uint8_t* bytes, uint32_t length);
    static void DeviceCallback(void* user, uint8_t* stream, int length);
    void RunSilentSource();
    void Deliver(KitAudioQueueBuffer* buffer);

    KitAudioStreamFormat fFormat;
    InputCallback fCallback;
    std::vector<std::unique_ptr<KitAudioQueueBuffer>> fBuffers;

    std::mutex fMutex; // guards fQueued and the front buffer's filling
    std::deque<KitAudioQueueBuffer*> fQueued;
    std::atomic<bool> fRunning;
    uint32_t fDevice;
    bool fStartedAudio;
    std::thread fSilentSource;
    std::atomic<bool> fSourceStop;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_KIT_KITAUDIOINPUTQUEUE_H
