/*
 * Helpers for audio tests: a temporary folder where sox synthesizes test tones, a decoder that
 * reads a whole file into 16-bit PCM, and measurements (float scaling, RMS, pitch by zero
 * crossings) for checking decoded or mixed audio. LoopbackMixerTest drives the mixer on a loopback
 * device with a fake clock read from fNow. SetUp installs the clock and completion callback, Run
 * and RenderOnly advance that clock in 10 ms steps while appending rendered audio to fOutput, and
 * TearDown shuts the mixer down. Each completion is logged with the clock time at which it fired.
 */
#include "AudioTestSupport.h"

#include "Audio/mixer/SoundDecoder.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace Kel {
namespace Test {

SoundFolder::SoundFolder()
{
    char pattern[] = "/tmp/kel-audio-XXXXXX";
    const char* made = mkdtemp(pattern);
    // If mkdtemp fails, the path falls back to the shared /tmp.
    fPath = made ? made : "/tmp";
}

SoundFolder::~SoundFolder()
{
    // Only a folder carrying the mkdtemp prefix is removed, so the /tmp fallback is never deleted.
    if (fPath.rfind("/tmp/kel-audio-", 0) == 0)
    {
        const std::string command = "rm -rf '" + fPath + "'";
        if (0 != system(command.c_str()))
        {
            fprintf(stderr, "could not remove %s\n", fPath.c_str());
        }
    }
}

bool SoundFolder::Make(const std::string& command) const
{
    // Commands run inside the folder, so relative names land there, and their output is silenced;
    // success means exit status zero.
    const std::string full = "cd '" + fPath + "' && " + command + " >/dev/null 2>&1";
    return 0 == system(full.c_str());
}

std::string SoundFolder::Tone(const std::string& name, double seconds, double frequency, double amplitude, int channels) const
{
    std::ostringstream command;
    command << "sox -n -r 44100 -b 16 -c " << channels << " '" << name << "' synth " << seconds
            << " sine " << frequency << " vol " << amplitude;
    // An empty string signals that sox failed.
    return Make(command.str()) ? Path(name) : std::string();
}

DecodedSound DecodeWhole(const std::string& path)
{
    DecodedSound result;
    // The decoder is initialized and shut down here only if the caller had not already started it,
    // so an existing session is left running.
    const bool started = SoundDecoder_IsInitialized();
    if (!started)
    {
        SoundDecoder_Init();
    }
    Sound_AudioInfo desired = {kSoundFormatS16LSB, 0, 0};
    Sound_Sample* sample = SoundDecoder_NewSampleFromFile(path.c_str(), &desired, 16384);
    if (sample)
    {
        const uint32_t bytes = SoundDecoder_DecodeAll(sample);
        result.ok = 0 == (sample->flags & SOUND_SAMPLEFLAG_ERROR);
        result.rate = static_cast<int>(sample->actual.rate);
        result.channels = sample->actual.channels;
        const int16_t* pcm = static_cast<const int16_t*>(sample->buffer);
        // The byte count is halved because each S16 sample takes two bytes; channels stay
        // interleaved.
        result.samples.assign(pcm, pcm + bytes / 2);
        SoundDecoder_FreeSample(sample);
    }
    else
    {
        result.error = SoundDecoder_GetError();
    }
    if (!started)
    {
        SoundDecoder_Quit();
    }
    return result;
}

std::vector<float> AsFloat(const std::vector<int16_t>& samples)
{
    std::vector<float> values(samples.size());
    for (size_t i = 0; i < samples.size(); ++i)
    {
        // Dividing by 32768 maps -32768 to exactly -1.0 and 32767 to just under 1.0.
        values[i] = static_cast<float>(samples[i]) / 32768.0f;
    }
    return values;
}

double Rms(const std::vector<float>& values, size_t from, size_t count)
{
    double sum = 0.0;
    size_t n = 0;
    // The range is clipped at the end of the vector, and an empty range yields 0.
    for (size_t i = from; i < from + count && i < values.size(); ++i, ++n)
    {
        sum += static_cast<double>(values[i]) * values[i];
    }
    return n ? std::sqrt(sum / static_cast<double>(n)) : 0.0;
}

double ZeroCrossingFrequency(const std::vector<int16_t>& samples, int channels, int rate)
{
    // Zero channels gives zero frames instead of a division by zero.
    const size_t frames = channels ? samples.size() / channels : 0;
    // The loudest channel (an upmix may leave the front ones silent), with
    // hysteresis at a tenth of its peak so that codec noise near zero does
    // not count as crossings.
    int channel = 0;
    int peak = 0;
    for (int c = 0; c < channels; ++c)
    {
        for (size_t f = 0; f < frames; ++f)
        {
            const int v = std::abs(static_cast<int>(samples[f * channels + c]));
            if (v > peak)
            {
                peak = v;
                channel = c;
            }
        }
    }
    // A rising crossing counts only after the signal has gone below -threshold and then above
    // +threshold.
    const int threshold = peak / 10;
    bool low = false;
    size_t first = 0;
    size_t last = 0;
    int crossings = 0;
    for (size_t f = 0; f < frames; ++f)
    {
        const int v = samples[f * channels + channel];
        if (v < -threshold)
        {
            low = true;
        }
        else if (low && v > threshold)
        {
            low = false;
            if (0 == crossings)
            {
                first = f;
            }
            last = f;
            ++crossings;
        }
    }
    if (crossings < 2)
    {
        return 0.0;
    }
    // Crossings minus one gives the number of full periods between the first and last crossing.
    // For example, a 441 Hz tone at 44100 Hz crosses every 100 frames, so 11 crossings span 1000
    // frames and give 10 * 44100 / 1000 = 441.
    return static_cast<double>(crossings - 1) * rate / static_cast<double>(last - first);
}

void LoopbackMixerTest::SetUp()
{
    // The test is aborted if the loopback mixer does not start, and the mixer's error text is
    // reported.
    ASSERT_EQ(1, ALmixerTest_InitLoopback(kRate, 32)) << ALmixer_GetError();
    ALmixerTest_SetClock(&Clock, this);
    ALmixer_ChannelFinished(&Finished, this);
}

void LoopbackMixerTest::TearDown()
{
    ALmixer_Quit();
    ALmixerTest_SetClock(nullptr, nullptr);
}

uint32_t LoopbackMixerTest::Clock(void* user)
{
    return static_cast<LoopbackMixerTest*>(user)->fNow;
}

void LoopbackMixerTest::Finished(int channel, ALuint source, ALmixer_Data* data, bool finished, void* user)
{
    LoopbackMixerTest* test = static_cast<LoopbackMixerTest*>(user);
    test->fCompletions.push_back({channel, source, data, finished, test->fNow});
}

// Each 10 ms step runs one mixer pass before rendering, so callbacks from that pass see the clock
// value before it advances.
void LoopbackMixerTest::Run(uint32_t ms)
{
    for (uint32_t t = 0; t < ms; t += 10)
    {
        ALmixerTest_RunPass();
        const size_t at = fOutput.size();
        fOutput.resize(at + kFramesPerPass);
        ALmixerTest_Render(fOutput.data() + at, kFramesPerPass);
        fNow += 10;
    }
}

// Same stepping as Run, but no mixer pass runs, so only rendering and the clock move.
void LoopbackMixerTest::RenderOnly(uint32_t ms)
{
    for (uint32_t t = 0; t < ms; t += 10)
    {
        const size_t at = fOutput.size();
        fOutput.resize(at + kFramesPerPass);
        ALmixerTest_Render(fOutput.data() + at, kFramesPerPass);
        fNow += 10;
    }
}

} // namespace Test
} // namespace Kel
