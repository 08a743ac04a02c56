// Kel::KitAudioOutput: the one sound output device of the host's media
// sounds (the streamed player, event sounds, a video's sound), apart from
// the engine's OpenAL mixer: SDL2 audio at 44,100 Hz, stereo, signed 16-bit.
//
// The device opens when the first voice is added and closes when the last
// one is removed, so an idle game holds no device. Without an audio device
// (no sound card, no sound server) a thread of its own pulls the voices at
// real-time pace and drops what they render: sounds still play and end on
// time, silently.
//
// Threads: voices are added and removed on the main thread; they render on
// the device's thread under Mutex(), which also guards every voice's state
// that its renderer reads. After Remove returns the voice is never called
// again.
#ifndef KEL_PLATFORM_IOS_KIT_KITAUDIOOUTPUT_H
#define KEL_PLATFORM_IOS_KIT_KITAUDIOOUTPUT_H

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace Kel {

class KitAudioOutput
{
public:
    enum
    {
        kSampleRate = 44100,
        kChannels = 2,
    };

    class Voice
    {
    public:
        virtual ~Voice() = default;
        // Adds frames x kChannels samples to mix (under Mutex()).
        virtual void Render(int32_t* mix, int frames) = 0;
    };

    static KitAudioOutput& Shared();

    KitAudioOutput(const KitAudioOutput&) = delete;
    KitAudioOutput& operator=(const KitAudioOutput&) = delete;

    std::mutex& Mutex() { return fMutex; }

    void Add(Voice* voice);
    void Remove(Voice* voice);

    // Whether the output is an SDL device (false: the silent sink, or
    // nothing open).
    bool HasDevice() const { return 0 != fDevice; }
    bool IsOpen() const { return 0 != fDevice || fSink.joinable(); }

private:
    KitAudioOutput();

    void Open();
    void Close();
    // Mixes the voices into frames stereo samples (under the mutex).
    void Mix(int16_t* out, int frames);
    static void DeviceCallback(void* user, uint8_t* stream, int length);
    void RunSink();

    std::mutex fMutex;
    std::vector<Voice*> fVoices;
    std::vector<int32_t> fMix;
    uint32_t fDevice;
    bool fStartedAudio;
    std::thread fSink;
    std::atomic<bool> fSinkStop;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_KIT_KITAUDIOOUTPUT_H
