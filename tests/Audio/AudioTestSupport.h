// What the audio tests share: sound files made at test time with sox and
// ffmpeg in a folder of their own, their PCM as the decoder front end gives
// it, and the mixer on the test loopback device, stepped one bookkeeping
// pass per 10 ms of rendered output on a clock the test owns.
#ifndef KEL_TESTS_AUDIO_AUDIO_TEST_SUPPORT_H
#define KEL_TESTS_AUDIO_AUDIO_TEST_SUPPORT_H

#include "Audio/mixer/ALmixer.h"
#include "Audio/mixer/ALmixerTesting.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Kel {
namespace Test {

// A temporary folder, removed with its files.
class SoundFolder
{
public:
    SoundFolder();
    ~SoundFolder();
    std::string Path(const std::string& name) const { return fPath + "/" + name; }
    // Runs a shell command (sox, ffmpeg) in the folder; true on success.
    bool Make(const std::string& command) const;
    // A mono 16-bit 44.1 kHz sine of frequency Hz for seconds at amplitude.
    std::string Tone(const std::string& name, double seconds, double frequency = 440.0, double amplitude = 0.5,
                     int channels = 1) const;

private:
    std::string fPath;
};

// Decodes a whole file through the decoder front end (signed 16-bit) and
// answers its samples; info receives the delivered description.
struct DecodedSound
{
    bool ok = false;
    std::string error;
    int rate = 0;
    int channels = 0;
    std::vector<int16_t> samples; // interleaved
    size_t Frames() const { return channels ? samples.size() / channels : 0; }
};
DecodedSound DecodeWhole(const std::string& path);

// Mono float values of 16-bit samples, as the loopback device renders them.
std::vector<float> AsFloat(const std::vector<int16_t>& samples);

// The RMS of values[from, from + count).
double Rms(const std::vector<float>& values, size_t from, size_t count);

// The frequency of channel 0 by counting rising zero crossings.
double ZeroCrossingFrequency(const std::vector<int16_t>& samples, int channels, int rate);

struct Completion
{
    int channel;
    ALuint source;
    ALmixer_Data* data;
    bool finished;
    uint32_t at; // the mixer clock, ms
};

// The mixer on the test loopback device (mono float at 44,100 Hz, 32
// channels): Run(ms) does, every 10 ms, one bookkeeping pass and then
// renders the next 441 frames into Output(). Completions are recorded with
// the clock at which they were reported.
class LoopbackMixerTest : public ::testing::Test
{
protected:
    static const int kRate = 44100;
    static const int kFramesPerPass = 441;

    void SetUp() override;
    void TearDown() override;

    void Run(uint32_t ms);
    // Renders without running any pass (a stalled thread).
    void RenderOnly(uint32_t ms);
    uint32_t Now() const { return fNow; }
    const std::vector<float>& Output() const { return fOutput; }
    const std::vector<Completion>& Completions() const { return fCompletions; }
    size_t FrameAt(uint32_t ms) const { return static_cast<size_t>(ms) * kRate / 1000; }

    SoundFolder fFolder;

private:
    static uint32_t Clock(void* user);
    static void Finished(int channel, ALuint source, ALmixer_Data* data, bool finished, void* user);

    uint32_t fNow = 0;
    std::vector<float> fOutput;
    std::vector<Completion> fCompletions;
};

} // namespace Test
} // namespace Kel

#endif
