// The mixer with its own bookkeeping thread on real time: through OpenAL
// Soft's wave writer (what a listener would hear, measured by sox), with no
// output device at all, and under interruptions begun and ended while
// channels play.
#include "AudioTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <thread>

using namespace Kel::Test;

namespace {

struct PlayerRun
{
    int silent = -1;
    long fadedMs = -1;
    long completedMs = -1;
    int finished = -1;
    std::string output;
};

// Runs kel_audio_player with the environment given (OpenAL Soft reads its
// configuration once per process, so each run is a process of its own).
PlayerRun RunPlayer(const std::string& environment, const std::string& arguments)
{
    PlayerRun run;
    run.output = CommandOutput("env " + environment + " '" + std::string(KEL_AUDIO_PLAYER) + "' " + arguments);
    const size_t at = run.output.find("silent ");
    if (at != std::string::npos)
    {
        sscanf(run.output.c_str() + at, "silent %d faded-ms %ld completed-ms %ld finished %d", &run.silent,
               &run.fadedMs, &run.completedMs, &run.finished);
    }
    return run;
}

TEST(MixerOutput, WithoutAnyDeviceASoundCompletesOnTime)
{
    SoundFolder folder;
    const std::string tone = folder.Tone("beep.wav", 0.3);
    // No backend at all: the default device fails and the mixer renders
    // into nothing at real-time pace.
    const PlayerRun run = RunPlayer("ALSOFT_CONF=/dev/null ALSOFT_DRIVERS=none", "'" + tone + "'");
    ASSERT_EQ(1, run.silent) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("WARNING: No audio output device: sound is silent"));
    EXPECT_EQ(1, run.finished);
    // Real-time pace: never before the sound's length; a loaded machine may
    // wake the silent renderer late, so the upper bound only says it ends.
    EXPECT_GE(run.completedMs, 270) << run.output;
    EXPECT_LT(run.completedMs, 1500) << run.output;
    EXPECT_EQ(-1, run.fadedMs);
}

TEST(MixerOutput, TheWaveWriterHearsAToneFadeOutOnTime)
{
    SoundFolder folder;
    const std::string tone = folder.Tone("tone.wav", 2.0, 440.0, 0.9);
    const std::string written = folder.Path("heard.wav");
    const std::string conf = folder.Path("alsoft.conf");
    // Small periods: a gain change is heard within 6 ms of being made.
    std::ofstream(conf) << "[general]\ndrivers = wave\nchannels = mono\nsample-type = int16\nfrequency = 44100\n"
                        << "period_size = 256\nperiods = 2\n"
                        << "[wave]\nfile = " << written << "\n";
    const PlayerRun run = RunPlayer("ALSOFT_CONF='" + conf + "'", "'" + tone + "' --fade-out-at 500 --fade-ms 500");
    ASSERT_EQ(0, run.silent) << run.output;
    EXPECT_EQ(0, run.finished);
    // The fade is asked for 500 ms after play; a loaded machine may wake the
    // player late, so the mixer's timing is measured from when it was asked.
    ASSERT_GE(run.fadedMs, 500) << run.output;
    ASSERT_LT(run.fadedMs, 1400) << run.output; // the fade ends within the 2 s tone
    const double fadeAt = static_cast<double>(run.fadedMs);

    // What was heard, as sox reads it.
    const std::string raw = folder.Path("heard.raw");
    ASSERT_TRUE(folder.Make("sox heard.wav -t raw -e signed -b 16 -c 1 heard.raw"));
    std::ifstream in(raw, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> samples(bytes.size() / 2);
    memcpy(samples.data(), bytes.data(), samples.size() * 2);
    const std::vector<float> heard = AsFloat(samples);
    const double rate = 44100.0;

    size_t onset = 0;
    while (onset < heard.size() && std::fabs(heard[onset]) < 0.05f)
    {
        ++onset;
    }
    ASSERT_LT(onset, heard.size());
    size_t last = heard.size();
    while (last > onset && std::fabs(heard[last - 1]) * 32768.0f < 2.0f)
    {
        --last;
    }
    auto at = [&](double ms) { return onset + static_cast<size_t>(ms * rate / 1000.0); };

    const double full = 0.9 / std::sqrt(2.0);
    EXPECT_NEAR(full, Rms(heard, at(50), at(450) - at(50)), 0.03 * full);
    // A linear fall over 500 ms; real time, so within 30 ms.
    for (double ms = fadeAt + 60; ms <= fadeAt + 440; ms += 60)
    {
        const double measured = Rms(heard, at(ms - 10), at(ms + 10) - at(ms - 10)) / full;
        const double early = std::min(1.0, 1.0 - (ms + 30 - fadeAt) / 500.0);
        const double late = std::min(1.0, 1.0 - (ms - 30 - fadeAt) / 500.0);
        EXPECT_GE(measured, early - 0.03) << ms << " ms";
        EXPECT_LE(measured, late + 0.03) << ms << " ms";
    }
    // Silence from the fade's end: 1.0 s after play on time.
    EXPECT_NEAR(fadeAt + 500.0, (last - onset) * 1000.0 / rate, 30.0);

    const std::string stat = CommandOutput("sox '" + written + "' -n trim " + std::to_string(onset / rate) + " 0.4 stat");
    const size_t f = stat.find("Rough   frequency:");
    ASSERT_NE(std::string::npos, f) << stat;
    EXPECT_NEAR(440, std::atoi(stat.c_str() + f + 18), 5);
}

// Interruptions begun and ended against the running thread, with channels
// playing and another thread calling in, never hang: the thread is joined
// only after the mixer mutex is let go.
TEST(MixerThread, InterruptionCyclesWithChannelsPlayingNeverHang)
{
    SoundFolder folder;
    ASSERT_EQ(1, ALmixer_Init(0, 32, 0)) << ALmixer_GetError();
    ALmixer_Data* whole = ALmixer_LoadSample(folder.Tone("a.wav", 0.2).c_str(), 32768, true, 0, 0, 0, false);
    ALmixer_Data* stream = ALmixer_LoadSample(folder.Tone("b.ogg", 3.0).c_str(), 8192, false, 0, 0, 0, false);
    ASSERT_NE(nullptr, whole);
    ASSERT_NE(nullptr, stream);
    ASSERT_GE(ALmixer_PlayChannelTimed(-1, whole, -1, -1), 0);
    ASSERT_GE(ALmixer_PlayChannelTimed(-1, whole, 3, -1), 0);
    ASSERT_GE(ALmixer_PlayChannelTimed(-1, stream, -1, -1), 0);
    ASSERT_GE(ALmixer_FadeChannel(-1, 5000, 0.3f), 0);

    std::atomic<bool> stop(false);
    std::thread caller([&] {
        while (!stop)
        {
            ALmixer_IsPlayingChannel(-1);
            ALmixer_GetVolumeChannel(-1);
            ALmixer_PauseChannel(0);
            ALmixer_ResumeChannel(0);
        }
    });
    auto cycles = std::async(std::launch::async, [] {
        for (int i = 0; i < 1000; ++i)
        {
            ALmixer_BeginInterruption();
            ALmixer_EndInterruption();
        }
    });
    const bool done = std::future_status::ready == cycles.wait_for(std::chrono::seconds(120));
    stop = true;
    caller.join();
    ASSERT_TRUE(done) << "the interruption cycles hung";
    EXPECT_FALSE(ALmixer_IsInInterruption());
    EXPECT_GE(ALmixer_IsActiveChannel(-1), 1);
    // Still running: a stream keeps being refilled after the cycles.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(1, ALmixer_IsPlayingChannel(2));
    ALmixer_Quit();
    EXPECT_FALSE(ALmixer_IsInitialized());
}

} // namespace
