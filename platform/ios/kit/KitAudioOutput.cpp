/*
 * Mixes every added voice into one signed 16-bit stereo stream at 44,100 Hz. The stream goes to an
 * SDL playback device or, without one, to a sink thread that discards each 10 ms mix. Add opens
 * the output for the first voice and Remove closes it after the last. The voice list and every
 * render run under fMutex, which both the device callback and the sink take, so once Remove has
 * erased a voice no render of it is in flight.
 */
#include "platform/ios/kit/KitAudioOutput.h"

#include "Core/Log.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>

namespace Kel {

namespace {

// 10 ms of the silent sink's pace.
const int kSinkFrames = KitAudioOutput::kSampleRate / 100;

} // namespace

KitAudioOutput& KitAudioOutput::Shared()
{
    // Never destroyed: the device's thread may still run while the process
    // exits (os.exit() in the middle of a sound).
    static KitAudioOutput* sShared = new KitAudioOutput();
    return *sShared;
}

KitAudioOutput::KitAudioOutput()
:   fDevice(0),
    fStartedAudio(false),
    fSinkStop(false)
{
}

void KitAudioOutput::Add(Voice* voice)
{
    bool first = false;
    {
        std::lock_guard<std::mutex> lock(fMutex);
        // A voice already in the list is ignored, so adding it twice still renders it once.
        if (std::find(fVoices.begin(), fVoices.end(), voice) != fVoices.end())
        {
            return;
        }
        first = fVoices.empty();
        fVoices.push_back(voice);
    }
    // Open runs outside the lock because a device callback may start at once and take the mutex.
    if (first && !IsOpen())
    {
        Open();
    }
}

void KitAudioOutput::Remove(Voice* voice)
{
    bool last = false;
    {
        std::lock_guard<std::mutex> lock(fMutex);
        auto found = std::find(fVoices.begin(), fVoices.end(), voice);
        if (found == fVoices.end())
        {
            return;
        }
        fVoices.erase(found);
        last = fVoices.empty();
    }
    if (last)
    {
        // Called without the mutex held: closing the device waits for a callback that itself locks
        // fMutex, so holding the mutex here would make that wait never end.
        Close();
    }
}

void KitAudioOutput::Open()
{
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (0 == SDL_InitSubSystem(SDL_INIT_AUDIO))
    {
        fStartedAudio = true;
        SDL_AudioSpec want;
        SDL_zero(want);
        want.freq = kSampleRate;
        want.format = AUDIO_S16SYS;
        want.channels = kChannels;
        want.samples = 1024;
        want.callback = DeviceCallback;
        want.userdata = this;
        SDL_AudioSpec have;
        // The 0 opens a playback device. With no allowed changes, SDL converts to the requested
        // spec, so Mix can always write native 16-bit stereo.
        fDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (0 != fDevice)
        {
            SDL_PauseAudioDevice(fDevice, 0);
            return;
        }
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        fStartedAudio = false;
    }
    // No device: the voices still run, at real-time pace, unheard.
    fSinkStop = false;
    fSink = std::thread([this] { RunSink(); });
}

void KitAudioOutput::Close()
{
    if (0 != fDevice)
    {
        // Waits for a callback in flight; the device's thread then ends.
        SDL_CloseAudioDevice(fDevice);
        fDevice = 0;
    }
    if (fStartedAudio)
    {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        fStartedAudio = false;
    }
    if (fSink.joinable())
    {
        fSinkStop = true;
        fSink.join();
    }
}

void KitAudioOutput::Mix(int16_t* out, int frames)
{
    const size_t count = static_cast<size_t>(frames) * kChannels;
    if (fMix.size() < count)
    {
        fMix.resize(count);
    }
    // Only the first count entries are cleared. fMix keeps its largest size from call to call.
    std::fill(fMix.begin(), fMix.begin() + count, 0);
    for (Voice* v : fVoices)
    {
        v->Render(fMix.data(), frames);
    }
    for (size_t i = 0; i < count; ++i)
    {
        // Voices add up in 32 bits and are clamped only here, so 30000 + 10000 becomes 32767.
        out[i] = static_cast<int16_t>(std::min(32767, std::max(-32768, fMix[i])));
    }
}

void KitAudioOutput::DeviceCallback(void* user, uint8_t* stream, int length)
{
    KitAudioOutput* self = static_cast<KitAudioOutput*>(user);
    std::lock_guard<std::mutex> lock(self->fMutex);
    // Converts bytes to frames: 4096 bytes / (2 bytes x 2 channels) = 1024 frames.
    self->Mix(reinterpret_cast<int16_t*>(stream), length / int(sizeof(int16_t) * kChannels));
}

void KitAudioOutput::RunSink()
{
    std::vector<int16_t> scratch(kSinkFrames * kChannels);
    auto due = std::chrono::steady_clock::now();
    while (!fSinkStop)
    {
        {
            std::lock_guard<std::mutex> lock(fMutex);
            // Mixes under the lock and then sleeps without it, so Add and Remove wait for at most
            // one mix.
            Mix(scratch.data(), kSinkFrames);
        }
        due += std::chrono::milliseconds(10);
        const auto now = std::chrono::steady_clock::now();
        if (due < now - std::chrono::milliseconds(200))
        {
            due = now; // a long stall is not caught up all at once
        }
        std::this_thread::sleep_until(due);
    }
}

} // namespace Kel
