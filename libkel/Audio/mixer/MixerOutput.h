// Where the mixer's OpenAL context renders: the default output device, or,
// when there is none (no sound card, no sound server, as on CI), OpenAL
// Soft's loopback device rendered into nothing at real-time pace by a small
// thread, so that channels still play, expire and complete on time. Tests
// open a loopback device that renders only when asked (mono float), and
// read what would have been heard.
#ifndef KEL_AUDIO_MIXER_MIXER_OUTPUT_H
#define KEL_AUDIO_MIXER_MIXER_OUTPUT_H

#include <AL/alc.h>

#include <atomic>
#include <cstdint>
#include <thread>

namespace Kel {

class MixerOutput
{
public:
    enum Mode
    {
        kDeviceOrSilent,   // the default device, else loopback paced in real time
        kManualLoopback,   // loopback, mono float, rendered by Render only
    };

    // Opens the output and makes its context current. Null on failure, with
    // the reason in failure.
    static MixerOutput* Open(Mode mode, uint32_t frequency, int32_t refresh, const char** failure);
    // Stops the pacing thread, releases and destroys the context, closes
    // the device.
    ~MixerOutput();

    ALCcontext* Context() const { return fContext; }
    ALCdevice* Device() const { return fDevice; }
    uint32_t Frequency() const { return fFrequency; }
    bool IsSilent() const { return fPacer.joinable(); }

    // Manual loopback only: renders frames mono float samples.
    void Render(float* out, int frames);

private:
    MixerOutput(ALCdevice* device, ALCcontext* context, uint32_t frequency, bool loopback);
    MixerOutput(const MixerOutput&) = delete;
    MixerOutput& operator=(const MixerOutput&) = delete;

    void Pace();

    ALCdevice* fDevice;
    ALCcontext* fContext;
    uint32_t fFrequency;
    bool fLoopback;
    std::atomic<bool> fPacing;
    std::thread fPacer;
};

} // namespace Kel

#endif
