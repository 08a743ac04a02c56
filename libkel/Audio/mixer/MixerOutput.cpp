/*
 * Opens the OpenAL output. In kDeviceOrSilent mode it tries the default device first and falls
 * back to a loopback device that a pacing thread renders into a scratch buffer in real time. In
 * kManualLoopback mode it always uses a loopback device that only Render advances. Open builds the
 * context attributes, makes the context current and reads back the frequency the device settled
 * on, which Pace uses to turn elapsed time into frames. The destructor stops the pacer through the
 * atomic fPacing flag before it tears down the context and device.
 */
#include "MixerOutput.h"

#include "Core/Log.h"

#include <AL/alext.h>

#include <chrono>
#include <vector>

namespace Kel {

namespace {

struct LoopbackProcs
{
    LPALCLOOPBACKOPENDEVICESOFT open;
    LPALCISRENDERFORMATSUPPORTEDSOFT isSupported;
    LPALCRENDERSAMPLESSOFT render;
};

// The extension is queried with a null device because loopback is device-independent; all three
// entry points must resolve, or loopback counts as unavailable.
bool GetLoopbackProcs(LoopbackProcs& procs)
{
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback"))
    {
        return false;
    }
    procs.open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    procs.isSupported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
    procs.render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    return procs.open && procs.isSupported && procs.render;
}

const uint32_t kDefaultLoopbackFrequency = 44100;
// The pacing thread renders what is due every this many milliseconds.
const int kPaceMilliseconds = 10;

} // namespace

MixerOutput::MixerOutput(ALCdevice* device, ALCcontext* context, uint32_t frequency, bool loopback)
:   fDevice(device),
    fContext(context),
    fFrequency(frequency),
    fLoopback(loopback),
    fPacing(false)
{
}

MixerOutput* MixerOutput::Open(Mode mode, uint32_t frequency, int32_t refresh, const char** failure)
{
    *failure = nullptr;
    ALCdevice* device = nullptr;
    bool loopback = false;
    LoopbackProcs procs{};
    if (kDeviceOrSilent == mode)
    {
        device = alcOpenDevice(nullptr);
    }
    if (!device)
    {
        // Manual mode comes here directly; device mode comes here only when no default device
        // opened.
        if (!GetLoopbackProcs(procs) || !(device = procs.open(nullptr)))
        {
            *failure = "Cannot open sound device for OpenAL";
            return nullptr;
        }
        loopback = true;
        // A loopback device has no hardware rate of its own, so the attribute list below always
        // carries a frequency for it.
        if (0 == frequency)
        {
            frequency = kDefaultLoopbackFrequency;
        }
    }

    // Nine slots: four for the format attributes, two for frequency, two for refresh and one for
    // the zero terminator.
    ALCint attributes[9];
    int n = 0;
    if (loopback)
    {
        const bool manual = kManualLoopback == mode;
        attributes[n++] = ALC_FORMAT_CHANNELS_SOFT;
        attributes[n++] = manual ? ALC_MONO_SOFT : ALC_STEREO_SOFT;
        attributes[n++] = ALC_FORMAT_TYPE_SOFT;
        attributes[n++] = manual ? ALC_FLOAT_SOFT : ALC_SHORT_SOFT;
        // Manual mode asks for mono float; the pacer's silent output asks for stereo 16-bit, which
        // matches its scratch buffer of two int16 per frame.
        if (!procs.isSupported(device, static_cast<ALCsizei>(frequency), attributes[1], attributes[3]))
        {
            alcCloseDevice(device);
            *failure = "Cannot open sound device for OpenAL";
            return nullptr;
        }
    }
    if (frequency)
    {
        attributes[n++] = ALC_FREQUENCY;
        attributes[n++] = static_cast<ALCint>(frequency);
    }
    if (refresh)
    {
        attributes[n++] = ALC_REFRESH;
        attributes[n++] = refresh;
    }
    attributes[n] = 0;

    ALCcontext* context = alcCreateContext(device, attributes);
    if (!context)
    {
        alcCloseDevice(device);
        *failure = "Cannot create a context OpenAL";
        return nullptr;
    }
    if (!alcMakeContextCurrent(context))
    {
        alcDestroyContext(context);
        alcCloseDevice(device);
        *failure = "Could not MakeContextCurrent";
        return nullptr;
    }
    // The device may not honour the requested rate, so the frequency kept is the one the device
    // reports.
    ALCint actual = 0;
    alcGetIntegerv(device, ALC_FREQUENCY, 1, &actual);

    MixerOutput* output = new MixerOutput(device, context, static_cast<uint32_t>(actual), loopback);
    if (loopback && kDeviceOrSilent == mode)
    {
        Kel_Log("WARNING: No audio output device: sound is silent\n");
        // Set before the thread starts, so that Pace's loop does not see false and exit at once.
        output->fPacing = true;
        output->fPacer = std::thread(&MixerOutput::Pace, output);
    }
    return output;
}

MixerOutput::~MixerOutput()
{
    if (fPacer.joinable())
    {
        fPacing = false;
        fPacer.join();
    }
    // Released first, because OpenAL will not destroy a context that is still current.
    if (alcGetCurrentContext() == fContext)
    {
        alcMakeContextCurrent(nullptr);
    }
    alcDestroyContext(fContext);
    alcCloseDevice(fDevice);
}

void MixerOutput::Render(float* out, int frames)
{
    static LPALCRENDERSAMPLESSOFT render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    if (fLoopback && render && frames > 0)
    {
        render(fDevice, out, frames);
    }
}

// Renders, every few milliseconds, the frames that real time has made due
// since the start, so that sources advance exactly as on a sound card.
void MixerOutput::Pace()
{
    LPALCRENDERSAMPLESSOFT render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    const int kChunk = 1024;
    std::vector<int16_t> scratch(kChunk * 2);
    const auto start = std::chrono::steady_clock::now();
    uint64_t rendered = 0;
    while (fPacing)
    {
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Counted from the start rather than summed per sleep, so oversleeping never builds up:
        // 0.25 s at 44100 Hz makes 11025 frames due, rendered as ten 1024-frame chunks and one
        // chunk of 785.
        const uint64_t due = static_cast<uint64_t>(elapsed * fFrequency);
        while (rendered < due)
        {
            const uint64_t left = due - rendered;
            const int frames = left < static_cast<uint64_t>(kChunk) ? static_cast<int>(left) : kChunk;
            render(fDevice, scratch.data(), frames);
            rendered += static_cast<uint64_t>(frames);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kPaceMilliseconds));
    }
}

} // namespace Kel
