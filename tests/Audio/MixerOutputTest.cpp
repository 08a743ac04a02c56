// The mixer with its own bookkeeping thread on real time: through OpenAL
// Soft's wave writer (what a listener would hear, measured by sox), with no
// output device at all, and under interruptions begun and ended while
// channels play.
#include "AudioTestSupport.h"
#include "tests/Support/RunCommand.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

using namespace Kel::Test;

namespace {

struct PlayerRun
{
    int silent = -1;
    long fadedMs = -1;
    long completedMs = -1;
    int finished = -1;
    // The player's looks: when (ms after play), how far the source had
    // played (frames) and its gain.
    struct Look
    {
        long ms;
        long frames;
        double gain;
    };
    std::vector<Look> played;
    std::string output;

    // The looks between which the frame was played: the last before it
    // and the first by it (none past the last look).
    std::pair<size_t, size_t> WhenPlayed(long frame) const
    {
        std::pair<size_t, size_t> when(0, played.size());
        for (size_t i = 0; i < played.size(); ++i)
        {
            if (played[i].frames < frame)
            {
                when.first = i;
            }
            else
            {
                when.second = i;
                break;
            }
        }
        return when;
    }
};

// Runs kel_audio_player with the environment given (OpenAL Soft reads its
// configuration once per process, so each run is a process of its own).
PlayerRun RunPlayer(const std::string& environment, const std::string& arguments)
{
    PlayerRun run;
    run.output = RunCommand("env " + environment + " '" + std::string(KEL_AUDIO_PLAYER) + "' " + arguments).output;
    const size_t at = run.output.find("silent ");
    if (at != std::string::npos)
    {
        sscanf(run.output.c_str() + at, "silent %d faded-ms %ld completed-ms %ld finished %d", &run.silent,
               &run.fadedMs, &run.completedMs, &run.finished);
    }
    const size_t list = run.output.find("played");
    if (list != std::string::npos)
    {
        std::istringstream pairs(run.output.substr(list + 6, run.output.find('\n', list) - list - 6));
        long ms = 0, frames = 0;
        double gain = 0;
        char colon = 0, again = 0;
        while (pairs >> ms >> colon >> frames >> again >> gain)
        {
            run.played.push_back({ ms, frames, gain });
        }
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
    // The mixer ends the channel with its fade: not before it, and a loaded
    // machine may wake its thread late, but not a fade of twice the length.
    EXPECT_GE(run.completedMs - run.fadedMs, 495) << run.output;
    EXPECT_LT(run.completedMs - run.fadedMs, 900) << run.output;
    ASSERT_GT(run.played.size(), 10u) << run.output;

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
    // The mixer's fade as the player saw the source's gain: a linear fall
    // over 500 ms from when it was asked, applied by its thread within 30 ms.
    // A loaded machine may wake that thread late: a gain may be as old as
    // the last look that saw the gain before it, up to 100 ms more.
    int checked = 0;
    for (size_t i = 1; i < run.played.size(); ++i)
    {
        const PlayerRun::Look& look = run.played[i];
        if (look.ms < fadeAt || look.ms >= run.completedMs)
        {
            continue;
        }
        size_t before = i;
        while (before > 0 && run.played[before].gain == look.gain)
        {
            --before;
        }
        const double age = std::min(100.0, static_cast<double>(look.ms - run.played[before].ms));
        const double low = 1.0 - (look.ms + 30 - fadeAt) / 500.0;
        const double high = std::min(1.0, 1.0 - (look.ms - age - 30 - fadeAt) / 500.0);
        EXPECT_GE(look.gain, low - 0.03) << look.ms << " ms";
        EXPECT_LE(look.gain, high + 0.03) << look.ms << " ms, gain " << age << " ms old";
        ++checked;
    }
    EXPECT_GT(checked, 20) << "too few looks in the fade: " << run.output;

    // What was heard follows that gain. The output writes at real-time pace,
    // but a loaded machine wakes its writer late and it then catches up at
    // once: where a sound lies in the file is not when it was played. The
    // looks tell between which two of them each part of the file was
    // played, and the fall makes the gain then lie between theirs.
    auto played = [&](double ms) { return run.WhenPlayed(static_cast<long>(ms * rate / 1000.0)); };
    int heardChecked = 0;
    for (double ms = 20; ms <= 1500; ms += 20)
    {
        const size_t from = played(ms - 10).first;
        const size_t to = played(ms + 10).second;
        if (to >= run.played.size() || run.played[to].ms >= run.completedMs)
        {
            continue; // played after the last look before the end
        }
        const double measured = Rms(heard, at(ms - 10), at(ms + 10) - at(ms - 10)) / full;
        EXPECT_GE(measured, run.played[to].gain - 0.03) << ms << " ms in the file, played by " << run.played[to].ms;
        EXPECT_LE(measured, run.played[from].gain + 0.03) << ms << " ms in the file, played after "
                                                          << run.played[from].ms;
        ++heardChecked;
    }
    EXPECT_GT(heardChecked, 30) << run.output;
    // Silence from where the channel ended. Heard at least as far as it had
    // played at the last look before its end; after that look, no further
    // than the time until the end allows, plus what the writer had still to
    // catch up then (how much more behind the time it was than at its best).
    long lastFrames = 0;
    long lastLook = 0;
    double leastBehind = 1e9;
    for (const auto& look : run.played)
    {
        leastBehind = std::min(leastBehind, look.ms - look.frames * 1000.0 / rate);
        if (look.ms <= run.completedMs)
        {
            lastLook = look.ms;
            lastFrames = look.frames;
        }
    }
    const double behind = lastLook - lastFrames * 1000.0 / rate - leastBehind;
    const double heardMs = (last - onset) * 1000.0 / rate;
    EXPECT_GE(heardMs + 10.0, lastFrames * 1000.0 / rate) << run.output;
    EXPECT_LE(heardMs, lastFrames * 1000.0 / rate + (run.completedMs - lastLook) + behind + 30.0)
        << "behind by " << behind << " ms: " << run.output;

    const std::string stat = RunCommand("sox '" + written + "' -n trim " + std::to_string(onset / rate) + " 0.4 stat").output;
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
