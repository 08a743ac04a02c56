// Kel::KitMicrophone: the microphone as a stream of mono 16-bit samples
// that the main thread takes from, for recordings that keep their own time
// (a video's sound track). It captures through the kit's input queue
// (KitAudioInputQueue), so without a capture device it gives silence at
// real-time pace, as the audio recorder does.
//
// The capture thread appends to a ring of a few seconds; when the taker
// falls that far behind, the oldest samples go. Start, Stop and the
// destructor: main thread; the rest: any thread.
#ifndef KEL_PLATFORM_IOS_KIT_KITMICROPHONE_H
#define KEL_PLATFORM_IOS_KIT_KITMICROPHONE_H

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace Kel {

class KitAudioInputQueue;
struct KitAudioQueueBuffer;

class KitMicrophone
{
public:
    explicit KitMicrophone(uint32_t rate);
    ~KitMicrophone();

    KitMicrophone(const KitMicrophone&) = delete;
    KitMicrophone& operator=(const KitMicrophone&) = delete;

public:
    // Starts capturing (silence without a device); false only when the
    // input queue cannot be made.
    bool Start();
    // Stops capturing; what came before stays to be taken.
    void Stop();

    size_t Available() const;
    // Until count samples are there or seconds pass; true when they are.
    bool WaitFor(size_t count, double seconds) const;
    // Moves up to max of the oldest samples into out; how many it moved.
    size_t Take(int16_t* out, size_t max);
    // Forgets up to count of the oldest samples.
    void Drop(size_t count);

private:
    void Captured(const int16_t* samples, size_t count);

private:
    uint32_t fRate;
    std::unique_ptr<KitAudioInputQueue> fQueue;
    mutable std::mutex fMutex;
    mutable std::condition_variable fArrived;
    std::vector<int16_t> fRing; // fixed size
    size_t fFirst;              // oldest sample's index in the ring
    size_t fCount;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_KIT_KITMICROPHONE_H
