// Whole-decoded sounds on the loopback mixer, one pass per 10 ms of
// rendered output: playback is sample-exact, loops repeat, time limits and
// fades follow the clock exactly to a pass, and pausing stops both.
#include "AudioTestSupport.h"

#include "Audio/mixer/ALmixerPrivate.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Kel::Test;

namespace {

class MixerPlayback : public LoopbackMixerTest
{
protected:
    // A mono 16-bit tone loaded whole, with its samples as floats.
    ALmixer_Data* LoadTone(double seconds, std::vector<float>* samples = nullptr)
    {
        const std::string path = fFolder.Tone("tone" + std::to_string(fTones++) + ".wav", seconds);
        if (samples)
        {
            *samples = AsFloat(DecodeWhole(path).samples);
        }
        ALmixer_Data* data = ALmixer_LoadSample(path.c_str(), 32768, true, 0, 0, 0, false);
        EXPECT_NE(nullptr, data) << ALmixer_GetError();
        return data;
    }

    // Whether Output()[at, at + n) holds the samples exactly.
    bool Holds(size_t at, const std::vector<float>& samples) const
    {
        if (at + samples.size() > Output().size())
        {
            return false;
        }
        for (size_t i = 0; i < samples.size(); ++i)
        {
            if (std::fabs(Output()[at + i] - samples[i]) > 1e-6f)
            {
                return false;
            }
        }
        return true;
    }

    bool SilentFrom(size_t at, size_t until) const
    {
        for (size_t i = at; i < until && i < Output().size(); ++i)
        {
            if (0.0f != Output()[i])
            {
                return false;
            }
        }
        return true;
    }

    // The 10 ms windows' RMS against gain(t) times the source's own RMS
    // there, within 2% of the full level.
    void ExpectGainCurve(const std::vector<float>& source, uint32_t from, uint32_t until,
                         double (*gain)(uint32_t ms), size_t sourceOffset = 0)
    {
        const double full = Rms(source, 0, source.size());
        for (uint32_t t = from; t < until; t += 10)
        {
            const size_t at = FrameAt(t);
            const double expected = gain(t) * Rms(source, at - sourceOffset, kFramesPerPass);
            EXPECT_NEAR(expected, Rms(Output(), at, kFramesPerPass), 0.02 * full) << "at " << t << " ms";
        }
    }

    int fTones = 0;
};

TEST_F(MixerPlayback, AWholeSoundPlaysSampleExactThenSilence)
{
    std::vector<float> samples;
    ALmixer_Data* data = LoadTone(0.25, &samples);
    ASSERT_EQ(11025u, samples.size());
    EXPECT_EQ(250, ALmixer_GetTotalTime(data));
    EXPECT_TRUE(ALmixer_IsPredecoded(data));

    ASSERT_EQ(0, ALmixer_PlayChannelTimed(-1, data, 0, -1));
    Run(400);
    EXPECT_TRUE(Holds(0, samples));
    EXPECT_TRUE(SilentFrom(samples.size(), Output().size()));
    ASSERT_EQ(1u, Completions().size());
    EXPECT_EQ(0, Completions()[0].channel);
    EXPECT_EQ(data, Completions()[0].data);
    EXPECT_TRUE(Completions()[0].finished);
    EXPECT_EQ(250u, Completions()[0].at); // the pass that finds the source stopped
    EXPECT_EQ(0, ALmixer_IsActiveChannel(0));
}

TEST_F(MixerPlayback, FiniteLoopsRepeatWithOneCompletionAndEndlessLoopsNeverComplete)
{
    std::vector<float> samples;
    ALmixer_Data* data = LoadTone(0.105, &samples); // not a whole number of passes
    ASSERT_EQ(0, ALmixer_PlayChannelTimed(-1, data, 2, -1));
    Run(500);
    // Three copies, each up to one pass of silence after the one before.
    size_t at = 0;
    for (int copy = 0; copy < 3; ++copy)
    {
        bool found = false;
        for (size_t gap = 0; gap <= static_cast<size_t>(kFramesPerPass) && !found; ++gap)
        {
            if (Holds(at + gap, samples))
            {
                EXPECT_TRUE(SilentFrom(at, at + gap));
                at += gap + samples.size();
                found = true;
            }
        }
        ASSERT_TRUE(found) << "copy " << copy;
    }
    EXPECT_TRUE(SilentFrom(at, Output().size()));
    ASSERT_EQ(1u, Completions().size());
    EXPECT_TRUE(Completions()[0].finished);

    const int32_t channel = ALmixer_PlayChannelTimed(-1, data, -1, -1);
    ASSERT_EQ(0, channel);
    ALint looping = AL_FALSE;
    alGetSourcei(ALmixer_GetSource(channel), AL_LOOPING, &looping);
    EXPECT_EQ(AL_TRUE, looping);
    Run(1000);
    EXPECT_EQ(1u, Completions().size());
    EXPECT_EQ(1, ALmixer_IsPlayingChannel(channel));
    EXPECT_EQ(1, ALmixer_HaltChannel(channel));
    ASSERT_EQ(2u, Completions().size());
    EXPECT_FALSE(Completions()[1].finished);
}

TEST_F(MixerPlayback, ATimeLimitCountsOnlyPlayingTime)
{
    std::vector<float> samples;
    ALmixer_Data* data = LoadTone(2.0, &samples);
    ASSERT_EQ(0, ALmixer_PlayChannelTimed(-1, data, 0, 1000));
    ASSERT_EQ(1, ALmixer_FadeChannel(0, 10000, 0.0f)); // a slow fade
    Run(400);
    ASSERT_EQ(1, ALmixer_PauseChannel(0));
    const float pausedGain = ALmixer_GetVolumeChannel(0);
    Run(300);
    EXPECT_EQ(1, ALmixer_IsPausedChannel(0));
    EXPECT_FLOAT_EQ(pausedGain, ALmixer_GetVolumeChannel(0)); // the fade stands still
    EXPECT_TRUE(SilentFrom(FrameAt(400), FrameAt(700)));
    EXPECT_TRUE(Completions().empty());
    ASSERT_EQ(1, ALmixer_ResumeChannel(0));
    Run(1000);

    ASSERT_EQ(1u, Completions().size());
    EXPECT_FALSE(Completions()[0].finished);
    EXPECT_EQ(1300u, Completions()[0].at);
    size_t sounding = 0;
    for (float v : Output())
    {
        sounding += 0.0f != v ? 1 : 0;
    }
    EXPECT_NEAR(static_cast<double>(FrameAt(1000)), static_cast<double>(sounding), 50.0);
    // After the pause the sound goes on where it stopped, the fade too.
    EXPECT_GT(Rms(Output(), FrameAt(700), kFramesPerPass), 0.0);
}

double FadeIn(uint32_t t) { return t < 1000 ? t / 1000.0 : 1.0; }
double FadeOut(uint32_t t) { return t < 500 ? 1.0 : 1.0 - (t - 500) / 500.0; }
double FadeTo(uint32_t t) { return t < 1000 ? 1.0 - 0.75 * t / 1000.0 : 0.25; }

TEST_F(MixerPlayback, FadesFollowTheLinearClosedForm)
{
    std::vector<float> samples;
    ALmixer_Data* data = LoadTone(2.0, &samples);

    // In: from the floor to the gain the channel had, over 1000 ms.
    ASSERT_EQ(3, ALmixer_FadeInChannelTimed(3, data, 0, 1000, -1));
    Run(1200);
    ExpectGainCurve(samples, 0, 1200, FadeIn);
    ALmixer_HaltChannel(3);

    // Out: from 500 ms to 1000 ms, then halted (finished 0).
    const size_t start = Output().size();
    const uint32_t t0 = Now();
    ASSERT_EQ(5, ALmixer_PlayChannelTimed(5, data, 0, -1));
    Run(500);
    ASSERT_EQ(1, ALmixer_FadeOutChannel(5, 500));
    Run(600);
    ASSERT_EQ(2u, Completions().size());
    EXPECT_EQ(5, Completions()[1].channel);
    EXPECT_FALSE(Completions()[1].finished);
    EXPECT_EQ(t0 + 1000, Completions()[1].at);
    const std::vector<float> outPart(Output().begin() + static_cast<long>(start), Output().end());
    const double full = Rms(samples, 0, samples.size());
    for (uint32_t t = 0; t < 1100; t += 10)
    {
        const size_t at = FrameAt(t);
        const double expected = t < 1000 ? FadeOut(t) * Rms(samples, at, kFramesPerPass) : 0.0;
        EXPECT_NEAR(expected, Rms(outPart, at, kFramesPerPass), 0.02 * full) << "at " << t << " ms";
    }

    // To a volume: 1.0 to 0.25 over a second, and the channel plays on.
    ALmixer_SetVolumeChannel(7, 1.0f);
    ASSERT_EQ(7, ALmixer_PlayChannelTimed(7, data, 0, -1));
    const size_t start2 = Output().size();
    ASSERT_EQ(1, ALmixer_FadeChannel(7, 1000, 0.25f));
    Run(1500);
    const std::vector<float> outTo(Output().begin() + static_cast<long>(start2), Output().end());
    for (uint32_t t = 0; t < 1500; t += 10)
    {
        const size_t at = FrameAt(t);
        EXPECT_NEAR(FadeTo(t) * Rms(samples, at, kFramesPerPass), Rms(outTo, at, kFramesPerPass), 0.02 * full)
            << "at " << t << " ms";
    }
    EXPECT_FLOAT_EQ(0.25f, ALmixer_GetVolumeChannel(7));
    EXPECT_EQ(1, ALmixer_IsPlayingChannel(7));
}

TEST_F(MixerPlayback, FadingEveryChannelStopsAtEachChannelsCeiling)
{
    ASSERT_TRUE(ALmixer_SetMaxVolumeChannel(0, 0.5f));
    ASSERT_TRUE(ALmixer_SetVolumeChannel(-1, 0.0f));
    EXPECT_EQ(32, ALmixer_FadeChannel(-1, 100, 1.0f));
    Run(0);
    // Fades of idle channels are applied by passes only while something plays.
    ALmixer_Data* data = LoadTone(1.0);
    ASSERT_EQ(1, ALmixer_PlayChannelTimed(1, data, 0, -1));
    ASSERT_EQ(0, ALmixer_PlayChannelTimed(0, data, 0, -1));
    Run(200);
    EXPECT_FLOAT_EQ(0.5f, ALmixer_GetVolumeChannel(0));
    EXPECT_FLOAT_EQ(1.0f, ALmixer_GetVolumeChannel(1));
    EXPECT_FLOAT_EQ(0.5f, ALmixer_GetMaxVolumeChannel(0));
}

// Kept as it is: cleaning a channel restores only its floor and ceiling,
// so a fade-out leaves the gain where the last pass put it and the next
// sound on that channel is near silent until the game sets its volume.
TEST_F(MixerPlayback, AFadeOutLeavesTheChannelGainWhereTheFadeLeftIt)
{
    ALmixer_Data* data = LoadTone(2.0);
    ASSERT_EQ(2, ALmixer_PlayChannelTimed(2, data, 0, -1));
    ASSERT_EQ(1, ALmixer_FadeOutChannel(2, 500));
    Run(600);
    ASSERT_EQ(1u, Completions().size());
    const float left = ALmixer_GetVolumeChannel(2);
    EXPECT_NEAR(0.02f, left, 1e-4f); // the pass at 490 of 500 ms
    const size_t start = Output().size();
    ASSERT_EQ(2, ALmixer_PlayChannelTimed(2, data, 0, -1));
    Run(100);
    EXPECT_LT(Rms(Output(), start, FrameAt(100)), 0.03 * 0.5);
    ASSERT_TRUE(ALmixer_SetVolumeChannel(2, 1.0f));
    const size_t loud = Output().size();
    Run(100);
    EXPECT_GT(Rms(Output(), loud + 100, FrameAt(100) - 100), 0.3);
}

TEST_F(MixerPlayback, MasterAndChannelVolumesReadBackAndAverage)
{
    ASSERT_TRUE(Internal_SetMasterVolume(0.75f));
    EXPECT_FLOAT_EQ(0.75f, Internal_GetMasterVolume());
    ASSERT_TRUE(ALmixer_SetVolumeChannel(-1, 1.0f));
    ASSERT_TRUE(ALmixer_SetVolumeChannel(0, 0.2f));
    EXPECT_NEAR((31.0f + 0.2f) / 32.0f, ALmixer_GetVolumeChannel(-1), 1e-6f);
    ASSERT_TRUE(ALmixer_SetVolumeChannel(1, 3.0f));
    EXPECT_FLOAT_EQ(1.0f, ALmixer_GetVolumeChannel(1)); // clamped
    // The floor pulls the ceiling along when it passes it.
    ASSERT_TRUE(ALmixer_SetMinVolumeChannel(4, 0.6f));
    ASSERT_TRUE(ALmixer_SetMaxVolumeChannel(4, 0.3f));
    EXPECT_FLOAT_EQ(0.3f, ALmixer_GetMinVolumeChannel(4));
    EXPECT_FLOAT_EQ(0.3f, ALmixer_GetMaxVolumeChannel(4));
}

TEST_F(MixerPlayback, SeekingWholeDataLandsOnWholeFrames)
{
    const std::string path = fFolder.Path("stereo.wav");
    ASSERT_TRUE(fFolder.Make("sox -n -r 44100 -b 16 -c 2 stereo.wav synth 0.5 sine 440 sine 660 vol 0.5"));
    ASSERT_TRUE(fFolder.Make("sox -n -r 44100 -b 16 -c 6 six.wav synth 0.1 sine 440 vol 0.5"));
    struct
    {
        const char* file;
        uint32_t ms;
        uint32_t expectedLoaded; // bytes left to play; 0: total - whole frames of 3 ms
    } cases[] = {
        {"stereo.wav", 3, 0},       // 529.2 bytes in: 528
        {"stereo.wav", 10000, 8},   // past the end: the last two frames
        {"six.wav", 10000, 12},     // past the end: the last whole frame
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.ms));
        ALmixer_Data* data = ALmixer_LoadSample(fFolder.Path(c.file).c_str(), 32768, true, 0, 0, 0, true);
        ASSERT_NE(nullptr, data) << ALmixer_GetError();
        ASSERT_EQ(1, ALmixer_SeekData(data, c.ms));
        const uint32_t frame = static_cast<uint32_t>(2 * data->info.channels);
        EXPECT_EQ(0u, data->loaded_bytes % frame);
        EXPECT_EQ(c.expectedLoaded ? c.expectedLoaded : data->total_bytes - 528, data->loaded_bytes);
        ALmixer_FreeData(data);
    }
    // Whole data loaded without its sample cannot seek; a channel plays on.
    ALmixer_Data* plain = ALmixer_LoadSample(path.c_str(), 32768, true, 0, 0, 0, false);
    ASSERT_NE(nullptr, plain);
    EXPECT_EQ(0, ALmixer_SeekData(plain, 100));
    EXPECT_STREQ("Cannot seek because access_data flag was set false when data was initialized", ALmixer_GetError());
}

} // namespace
