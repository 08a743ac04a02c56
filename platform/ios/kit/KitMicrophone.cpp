/*
 * Buffers the microphone's mono 16-bit samples in a fixed ring for other threads to take. The
 * input queue's callback hands each filled buffer to Captured, which appends under fMutex,
 * overwriting the oldest samples once the ring is full, and wakes WaitFor; Take and Drop remove
 * from the front under the same mutex.
 */
#include "platform/ios/kit/KitMicrophone.h"

#include "platform/ios/kit/KitAudioInputQueue.h"

#include <algorithm>
#include <chrono>

namespace Kel {

namespace {

// Seconds the ring holds.
const uint32_t kRingSeconds = 4;
// The queue's buffers: a few small ones, so that samples reach the taker
// soon after they are caught.
const uint32_t kBufferCount = 3;
const uint32_t kBufferFrames = 1024;

} // namespace

// The rate is at least 1, so the ring is never empty and its modulo arithmetic is defined; 44100
// Hz gives a ring of 176400 samples.
KitMicrophone::KitMicrophone(uint32_t rate)
    : fRate(std::max<uint32_t>(1, rate)), fQueue(), fRing((size_t)fRate * kRingSeconds), fFirst(0), fCount(0)
{
}

KitMicrophone::~KitMicrophone()
{
    Stop();
}

bool KitMicrophone::Start()
{
    if (fQueue)
    {
        return true;
    }
    fQueue = KitAudioInputQueue::NewInput(
        KitAudioStreamFormat::PCM16(fRate, 1, false),
        [this](KitAudioInputQueue& queue, KitAudioQueueBuffer* buffer, uint32_t packets) {
            Captured(static_cast<const int16_t*>(buffer->data), packets);
            queue.EnqueueBuffer(buffer); // a stopped queue takes nothing back
        });
    if (!fQueue)
    {
        return false;
    }
    for (uint32_t i = 0; i < kBufferCount; i++)
    {
        fQueue->EnqueueBuffer(fQueue->AllocateBuffer(kBufferFrames * 2));
    }
    return fQueue->Start();
}

void KitMicrophone::Stop()
{
    if (fQueue)
    {
        fQueue->Stop(); // hands over the last, partly filled buffer
        fQueue.reset();
    }
}

size_t KitMicrophone::Available() const
{
    std::lock_guard<std::mutex> lock(fMutex);
    return fCount;
}

bool KitMicrophone::WaitFor(size_t count, double seconds) const
{
    std::unique_lock<std::mutex> lock(fMutex);
    // The wanted count is capped at the ring size, since fCount never exceeds it; a negative wait
    // counts as zero.
    return fArrived.wait_for(lock, std::chrono::duration<double>(std::max(0.0, seconds)),
                             [&]() { return fCount >= std::min(count, fRing.size()); });
}

size_t KitMicrophone::Take(int16_t* out, size_t max)
{
    std::lock_guard<std::mutex> lock(fMutex);
    const size_t n = std::min(max, fCount);
    for (size_t i = 0; i < n; i++)
    {
        // Example: ring of 8, fFirst 6, fCount 4; taking 3 reads slots 6, 7 and 0 and leaves
        // fFirst 1, fCount 1.
        out[i] = fRing[(fFirst + i) % fRing.size()];
    }
    fFirst = (fFirst + n) % fRing.size();
    fCount -= n;
    return n;
}

void KitMicrophone::Drop(size_t count)
{
    std::lock_guard<std::mutex> lock(fMutex);
    const size_t n = std::min(count, fCount);
    fFirst = (fFirst + n) % fRing.size();
    fCount -= n;
}

void KitMicrophone::Captured(const int16_t* samples, size_t count)
{
    {
        std::lock_guard<std::mutex> lock(fMutex);
        const size_t size = fRing.size();
        if (count > size)
        {
            // A burst longer than the ring keeps only its last ring-size samples.
            samples += count - size;
            count = size;
        }
        if (fCount + count > size)
        {
            // The taker fell behind by the whole ring: the oldest go.
            const size_t lost = fCount + count - size;
            // Example: a ring of 8 holding 6 with 5 arriving loses the 3 oldest, then the 5 are
            // appended for a full ring of 8.
            fFirst = (fFirst + lost) % size;
            fCount -= lost;
        }
        for (size_t i = 0; i < count; i++)
        {
            fRing[(fFirst + fCount + i) % size] = samples[i];
        }
        fCount += count;
    }
    // Notified after the lock is released, so woken waiters can take it at once.
    fArrived.notify_all();
}

} // namespace Kel
