/*
 * Plays a queue of buffers the owner fills, as one voice of the shared output. Render runs on the
 * device's thread under the output's mutex. It pulls whole buffers into an SDL audio stream that
 * converts them to 44,100 Hz stereo, mixes the result at the queue's volume, and posts buffer-done
 * and stopped notices to the main run loop. Main-thread calls take the same mutex before they
 * touch queue state. Frame counters kept by Render let GetPlayedFrames estimate the position, and
 * a shared alive flag keeps posted notices from reaching a destroyed queue.
 */
#include "platform/ios/kit/KitAudioQueue.h"

#include "RunLoop/KitRunLoop.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace Kel {

std::unique_ptr<KitAudioQueue> KitAudioQueue::NewOutput(const KitAudioStreamFormat& format, BufferCallback callback,
                                                        RunningListener listener)
{
    if (!format.IsPlayablePCM16())
    {
        return nullptr;
    }
    // The source side comes from the format's endianness, channels and rate; the destination is
    // the output's fixed layout, so Render only ever reads device-ready samples.
    SDL_AudioStream* stream = SDL_NewAudioStream(format.IsBigEndian() ? AUDIO_S16MSB : AUDIO_S16LSB,
                                                 static_cast<Uint8>(format.channelsPerFrame),
                                                 static_cast<int>(format.sampleRate), AUDIO_S16SYS,
                                                 KitAudioOutput::kChannels, KitAudioOutput::kSampleRate);
    if (!stream)
    {
        return nullptr;
    }
    std::unique_ptr<KitAudioQueue> queue(
        new KitAudioQueue(format, stream, std::move(callback), std::move(listener)));
    // The queue is added stopped, and Render returns early until Start is called.
    KitAudioOutput::Shared().Add(queue.get());
    return queue;
}

KitAudioQueue::KitAudioQueue(const KitAudioStreamFormat& format, _SDL_AudioStream* stream, BufferCallback callback,
                             RunningListener listener)
:   fFormat(format),
    fStream(stream),
    fCallback(std::move(callback)),
    fListener(std::move(listener)),
    fAlive(std::make_shared<bool>(true)),
    fState(State::kStopped),
    fDraining(false),
    fPutFrames(0),
    fGotFrames(0),
    fTakenFrom(0),
    fTakenCount(0),
    fPlayingFrom(0),
    fPlayingCount(0),
    fPlayingSince(0),
    fVolume(1.0f)
{
}

KitAudioQueue::~KitAudioQueue()
{
    // The queue leaves the output first, so Render cannot run again. Clearing the flag then
    // silences any notice already posted, and only after that is the stream freed.
    KitAudioOutput::Shared().Remove(this);
    *fAlive = false;
    SDL_FreeAudioStream(fStream);
    for (auto& b : fBuffers)
    {
        free(b->data);
    }
}

KitAudioQueueBuffer* KitAudioQueue::AllocateBuffer(uint32_t capacity)
{
    void* data = calloc(capacity ? capacity : 1, 1);
    if (!data)
    {
        return nullptr;
    }
    fBuffers.emplace_back(new KitAudioQueueBuffer{ data, capacity, 0 });
    return fBuffers.back().get();
}

void KitAudioQueue::EnqueueBuffer(KitAudioQueueBuffer* buffer)
{
    if (!buffer)
    {
        return;
    }
    // Takes the output's mutex because Render pops this deque on the device's thread.
    std::lock_guard<std::mutex> lock(KitAudioOutput::Shared().Mutex());
    fQueued.push_back(buffer);
}

void KitAudioQueue::Start()
{
    std::lock_guard<std::mutex> lock(KitAudioOutput::Shared().Mutex());
    // Counters are not reset here; a stop or a finished drain has already left them at zero.
    fState = State::kRunning;
}

void KitAudioQueue::Pause()
{
    std::lock_guard<std::mutex> lock(KitAudioOutput::Shared().Mutex());
    if (State::kRunning == fState)
    {
        fState = State::kPaused;
    }
}

void KitAudioQueue::Stop(bool immediately)
{
    bool stopped = false;
    {
        std::lock_guard<std::mutex> lock(KitAudioOutput::Shared().Mutex());
        if (!immediately)
        {
            // Also before the start: once started, the queue plays what it
            // holds and stops.
            fDraining = true;
        }
        else if (State::kStopped == fState)
        {
            // The queue was already stopped, so buffers and any pending drain are dropped and
            // nothing is reported.
            fQueued.clear();
            fDraining = false;
        }
        else
        {
            fQueued.clear();
            // Discards converted audio still in the stream and zeroes the counters, so
            // GetPlayedFrames starts again from 0.
            SDL_AudioStreamClear(fStream);
            fPutFrames = fGotFrames = 0;
            fTakenFrom = fTakenCount = fPlayingFrom = fPlayingCount = 0;
            fState = State::kStopped;
            fDraining = false;
            stopped = true;
        }
    }
    if (stopped)
    {
        // Posted after the lock is released.
        PostStopped();
    }
}

bool KitAudioQueue::IsRunning() const
{
    std::lock_guard<std::mutex> lock(KitAudioOutput::Shared().Mutex());
    return State::kStopped != fState;
}

void KitAudioQueue::SetVolume(float volume)
{
    std::lock_guard<std::mutex> lock(KitAudioOutput::Shared().Mutex());
    fVolume = std::min(1.0f, std::max(0.0f, volume));
}

float KitAudioQueue::GetVolume() const
{
    std::lock_guard<std::mutex> lock(KitAudioOutput::Shared().Mutex());
    return fVolume;
}

int64_t KitAudioQueue::GetPlayedFrames() const
{
    const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::steady_clock::now().time_since_epoch()).count();
    std::lock_guard<std::mutex> lock(KitAudioOutput::Shared().Mutex());
    // The time since the device's last call, clamped to 0 through 10 s.
    const int64_t since = std::min<int64_t>(std::max<int64_t>(0, now - fPlayingSince), 10000000000);
    // For example, 5 ms moves 5,000,000 x 44,100 / 10^9 = 220 output frames, capped at what the
    // device took. From 44,100 that reaches 44,320 output frames, which is 22,160 frames in a
    // 22,050 Hz queue format.
    const int64_t moved = std::min<int64_t>(fPlayingCount, since * KitAudioOutput::kSampleRate / 1000000000);
    return (fPlayingFrom + moved) * static_cast<int64_t>(fFormat.sampleRate) / KitAudioOutput::kSampleRate;
}

void KitAudioQueue::Render(int32_t* mix, int frames)
{
    // The device plays now what it took in at its last call.
    fPlayingFrom = fTakenFrom;
    fPlayingCount = fTakenCount;
    fPlayingSince = std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::steady_clock::now().time_since_epoch()).count();
    // What this call gets begins at the count taken so far; fTakenCount is set once it is known.
    fTakenFrom = fGotFrames;
    fTakenCount = 0;
    // A paused or stopped queue still shifts the counters above, so after one more call its played
    // position stops moving.
    if (State::kRunning != fState)
    {
        return;
    }
    const int samples = frames * KitAudioOutput::kChannels;
    const int need = samples * int(sizeof(int16_t));
    // Takes whole buffers in until the device's share is ready: gapless
    // from one buffer (or one loop) to the next.
    while (SDL_AudioStreamAvailable(fStream) < need && !fQueued.empty())
    {
        KitAudioQueueBuffer* buffer = fQueued.front();
        fQueued.pop_front();
        // A byteSize beyond the capacity is limited to the capacity.
        const uint32_t bytes = std::min(buffer->byteSize, buffer->capacity);
        if (bytes > 0)
        {
            SDL_AudioStreamPut(fStream, buffer->data, static_cast<int>(bytes));
            fPutFrames += bytes / fFormat.bytesPerFrame;
        }
        // The buffer is reported done once its bytes are in the converter, before they are heard.
        PostBufferDone(buffer);
    }
    int wanted = need;
    const bool ending = fDraining && fQueued.empty();
    if (ending)
    {
        // The converter holds back the last few milliseconds of a resampled
        // stream (and the library's flush drops them here): silence put
        // after them pushes them out, and the drain ends with the last of
        // them.
        const int64_t expected = fPutFrames * KitAudioOutput::kSampleRate / static_cast<int64_t>(fFormat.sampleRate);
        // For example, 22,050 frames put at 22,050 Hz expect 44,100 output frames. With 43,000
        // already got, 1,100 are left, so at most 4,400 bytes are wanted.
        const int64_t left = std::max<int64_t>(0, expected - fGotFrames);
        wanted = static_cast<int>(std::min<int64_t>(need, left * KitAudioOutput::kChannels * int(sizeof(int16_t))));
        if (wanted > 0 && SDL_AudioStreamAvailable(fStream) < wanted)
        {
            // The silence goes into the stream after the real audio and so comes out after it;
            // because wanted is capped at what is left, none of it reaches the mix.
            const size_t frames = 1024;
            fSilence.assign(frames * fFormat.bytesPerFrame, 0);
            SDL_AudioStreamPut(fStream, fSilence.data(), static_cast<int>(fSilence.size()));
        }
    }
    if (fScratch.size() < static_cast<size_t>(samples))
    {
        fScratch.resize(samples);
    }
    const int got = wanted > 0 ? SDL_AudioStreamGet(fStream, fScratch.data(), wanted) : 0;
    const int gotSamples = got > 0 ? got / int(sizeof(int16_t)) : 0;
    // Both counters are in output frames: 4,096 bytes got is 2,048 samples, or 1,024 frames.
    fGotFrames += gotSamples / KitAudioOutput::kChannels;
    fTakenCount = gotSamples / KitAudioOutput::kChannels;
    if (fVolume >= 1.0f)
    {
        for (int i = 0; i < gotSamples; ++i)
        {
            mix[i] += fScratch[i];
        }
    }
    else
    {
        for (int i = 0; i < gotSamples; ++i)
        {
            // SetVolume clamps the volume to 0 through 1, so a scaled sample stays within 16 bits.
            mix[i] += static_cast<int32_t>(fScratch[i] * fVolume);
        }
    }
    // The drain ends when this call got all it wanted and wanted was less than a full share. If
    // exactly a full share was left, the next call wants 0 and ends the drain there.
    if (ending && gotSamples * int(sizeof(int16_t)) >= wanted && wanted < need)
    {
        // Everything that went in has come out.
        SDL_AudioStreamClear(fStream);
        fState = State::kStopped;
        fDraining = false;
        fPutFrames = fGotFrames = 0;
        fTakenFrom = fTakenCount = fPlayingFrom = fPlayingCount = 0;
        PostStopped();
    }
}

void KitAudioQueue::PostBufferDone(KitAudioQueueBuffer* buffer)
{
    // The lambda holds its own copy of the shared flag, so the flag stays readable after the queue
    // is destroyed. The raw this is used only while the flag is true.
    std::shared_ptr<bool> alive = fAlive;
    KitRunLoop::Main().PostFromAnyThread([this, alive, buffer] {
        if (*alive && fCallback)
        {
            fCallback(*this, buffer);
        }
    });
}

void KitAudioQueue::PostStopped()
{
    std::shared_ptr<bool> alive = fAlive;
    KitRunLoop::Main().PostFromAnyThread([this, alive] {
        // A queue started again meanwhile is running: nothing to report.
        if (*alive && fListener && !IsRunning())
        {
            fListener(*this, false);
        }
    });
}

} // namespace Kel
