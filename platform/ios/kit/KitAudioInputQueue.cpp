/*
 * Captures 16-bit PCM into buffers the caller allocates and hands each filled buffer to the
 * callback. The caller makes buffers with AllocateBuffer and queues them with EnqueueBuffer.
 * Captured fills the front buffer; it runs on the SDL capture thread or, without a device, on a
 * thread that feeds silence every 10 ms. fMutex guards the queue and the front buffer's fill. A
 * full buffer is popped under the lock and delivered outside it, so the callback can enqueue it
 * again, and Stop ends both sources before it hands over the last partial buffer.
 */
#include "platform/ios/kit/KitAudioInputQueue.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace Kel {

std::unique_ptr<KitAudioInputQueue> KitAudioInputQueue::NewInput(const KitAudioStreamFormat& format,
                                                                 InputCallback callback)
{
    // Captured only copies bytes and swaps byte pairs, so only formats that pass IsPlayablePCM16
    // get a queue.
    if (!format.IsPlayablePCM16())
    {
        return nullptr;
    }
    return std::unique_ptr<KitAudioInputQueue>(new KitAudioInputQueue(format, std::move(callback)));
}

KitAudioInputQueue::KitAudioInputQueue(const KitAudioStreamFormat& format, InputCallback callback)
:   fFormat(format),
    fCallback(std::move(callback)),
    fRunning(false),
    fDevice(0),
    fStartedAudio(false),
    fSourceStop(false)
{
}

KitAudioInputQueue::~KitAudioInputQueue()
{
    Stop();
    for (auto& b : fBuffers)
    {
        free(b->data);
    }
}

KitAudioQueueBuffer* KitAudioInputQueue::AllocateBuffer(uint32_t capacity)
{
    // A zero capacity still gets one byte, so data is never null, but the recorded capacity stays
    // 0: Captured finds no room for a packet and returns.
    void* data = calloc(capacity ? capacity : 1, 1);
    if (!data)
    {
        return nullptr;
    }
    fBuffers.emplace_back(new KitAudioQueueBuffer{ data, capacity, 0 });
    return fBuffers.back().get();
}

void KitAudioInputQueue::EnqueueBuffer(KitAudioQueueBuffer* buffer)
{
    if (!buffer)
    {
        return;
    }
    std::lock_guard<std::mutex> lock(fMutex);
    // Each time a buffer is queued, filling starts again at its first byte.
    buffer->byteSize = 0;
    fQueued.push_back(buffer);
}

bool KitAudioInputQueue::Start()
{
    if (fRunning)
    {
        return true;
    }
    // This is set before the device opens because Captured copies only while fRunning is true, and
    // the device callback may start at once.
    fRunning = true;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (0 == SDL_InitSubSystem(SDL_INIT_AUDIO))
    {
        fStartedAudio = true;
        SDL_AudioSpec want;
        SDL_zero(want);
        want.freq = static_cast<int>(fFormat.sampleRate);
        want.format = AUDIO_S16SYS; // swapped here when the format is big-endian
        want.channels = static_cast<Uint8>(fFormat.channelsPerFrame);
        want.samples = 1024;
        want.callback = DeviceCallback;
        want.userdata = this;
        SDL_AudioSpec have;
        // The 1 opens a capture device. With no allowed changes, SDL converts to the requested
        // spec, so have is never read.
        fDevice = SDL_OpenAudioDevice(nullptr, 1, &want, &have, 0);
        if (0 != fDevice)
        {
            SDL_PauseAudioDevice(fDevice, 0);
            return true;
        }
        // With no device, the subsystem start is undone and the code falls through to the silent
        // source, which keeps callbacks coming at real-time pace.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        fStartedAudio = false;
    }
    fSourceStop = false;
    fSilentSource = std::thread([this] { RunSilentSource(); });
    return true;
}

void KitAudioInputQueue::Stop()
{
    if (!fRunning)
    {
        return;
    }
    // Both capture sources end before the queue is touched, so no Captured call runs while the
    // partial buffer is taken.
    if (0 != fDevice)
    {
        SDL_CloseAudioDevice(fDevice); // waits for a callback in flight
        fDevice = 0;
    }
    if (fStartedAudio)
    {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        fStartedAudio = false;
    }
    if (fSilentSource.joinable())
    {
        fSourceStop = true;
        fSilentSource.join();
    }
    fRunning = false;
    // What the last buffer caught before the stop.
    KitAudioQueueBuffer* partial = nullptr;
    {
        std::lock_guard<std::mutex> lock(fMutex);
        // Only a front buffer holding some bytes is handed over. Every other queued buffer just
        // leaves the queue and stays owned by fBuffers.
        if (!fQueued.empty() && fQueued.front()->byteSize > 0)
        {
            partial = fQueued.front();
        }
        fQueued.clear();
    }
    if (partial)
    {
        // Delivered on the caller's thread, after the lock is released, because the callback may
        // call EnqueueBuffer, which takes fMutex.
        Deliver(partial);
    }
}

void KitAudioInputQueue::Deliver(KitAudioQueueBuffer* buffer)
{
    // Counts whole packets only: 1000 bytes with 4-byte packets gives 250. A zero packet size
    // gives 0 instead of dividing by zero.
    const uint32_t packets = fFormat.bytesPerPacket ? buffer->byteSize / fFormat.bytesPerPacket : 0;
    if (fCallback)
    {
        fCallback(*this, buffer, packets);
    }
}

void KitAudioInputQueue::Captured(const uint8_t* bytes, uint32_t length)
{
    // At least 1, so the packet rounding below never divides by zero.
    const uint32_t packetBytes = std::max<uint32_t>(1, fFormat.bytesPerPacket);
    while (length > 0 && fRunning)
    {
        KitAudioQueueBuffer* full = nullptr;
        {
            std::lock_guard<std::mutex> lock(fMutex);
            if (fQueued.empty())
            {
                return; // no buffer to fill: this audio is lost, as on a full queue
            }
            KitAudioQueueBuffer* b = fQueued.front();
            // Room is the capacity rounded down to whole packets, minus what the buffer holds.
            // With capacity 1001, 4-byte packets and 300 bytes held, that is 1000 - 300 = 700.
            const uint32_t room = (b->capacity / packetBytes) * packetBytes - b->byteSize;
            const uint32_t n = std::min(room, length);
            if (0 == n && 0 == b->byteSize)
            {
                return; // a buffer too small for one packet
            }
            uint8_t* to = static_cast<uint8_t*>(b->data) + b->byteSize;
            memcpy(to, bytes, n);
            // The device delivers native order (AUDIO_S16SYS), so a big-endian format on a
            // little-endian host gets each sample's two bytes swapped in place.
            if (fFormat.IsBigEndian() && SDL_BYTEORDER == SDL_LIL_ENDIAN)
            {
                for (uint32_t i = 0; i + 1 < n; i += 2)
                {
                    std::swap(to[i], to[i + 1]);
                }
            }
            b->byteSize += n;
            bytes += n;
            length -= n;
            // A buffer is full once another whole packet no longer fits. At capacity 1001 with
            // 1000 bytes held, 1000 + 4 > 1001, so it goes out with one byte spare.
            if (b->byteSize + packetBytes > b->capacity)
            {
                fQueued.pop_front();
                full = b;
            }
        }
        if (full)
        {
            Deliver(full); // the callback enqueues it again
        }
    }
}

void KitAudioInputQueue::DeviceCallback(void* user, uint8_t* stream, int length)
{
    // A negative length becomes 0, and Captured then does nothing.
    static_cast<KitAudioInputQueue*>(user)->Captured(stream, static_cast<uint32_t>(std::max(0, length)));
}

void KitAudioInputQueue::RunSilentSource()
{
    // One call covers 10 ms of frames. At 44,100 Hz that is 441 frames, or 1764 bytes at 4 bytes a
    // frame, and it is at least one frame when the rate is under 100 Hz.
    const uint32_t frames = std::max<uint32_t>(1, static_cast<uint32_t>(fFormat.sampleRate / 100));
    std::vector<uint8_t> silence(frames * fFormat.bytesPerFrame, 0);
    auto due = std::chrono::steady_clock::now();
    while (!fSourceStop)
    {
        // Each deadline moves on from the last deadline, not from when the thread woke, so
        // lateness in one sleep does not add up over time.
        due += std::chrono::milliseconds(10);
        std::this_thread::sleep_until(due);
        Captured(silence.data(), static_cast<uint32_t>(silence.size()));
    }
}

} // namespace Kel
