// The host's media sounds through the platform's factories, heard through
// SDL's disk driver: the streamed player (whole file, volume, loops without
// a gap, pause and stop without a completion) and event sounds (one
// completion a play, and a sound released while its completion is on its
// way lives until that completion has been reported). Real time: the
// MediaSound suite runs alone.
#include "tests/Platform/Media/MediaTestSupport.h"
#include "tests/Platform/PlatformFixture.h"
#include "tests/Support/HeadlessGame.h"

#include "Runtime/LuaContext.h"
#include "Platform/PlatformAudioPlayer.h"
#include "Platform/PlatformEventSound.h"
#include "platform/ios/AppleAudioPlayer.h"
#include "platform/ios/AppleAudioRecorder.h"
#include "platform/ios/AppleEventSound.h"
#include "platform/ios/kit/KitAudioOutput.h"
#include "Platform/PlatformAudioRecorder.h"

#include <gtest/gtest.h>

#include <sndfile.h>

extern "C" {
#include "lua.h"
}

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cmath>
#include <memory>
#include <string>

using Kel::KitAudioStreamFormat;
using Kel::Test::HeadlessGame;
using KelTest::TempTree;

namespace {

// The game's listener for completions: onDone(e) counts them in Lua.
const char kCounting[] = "completions = 0 names = {} "
                         "function onDone(e) completions = completions + 1 names[#names + 1] = e.name end";

// The global onDone is pushed and its stack index handed to the notifier, then popped to rebalance
// the stack. The tests call this before each play whose completion they count.
void Listen(HeadlessGame& g, Kel::ListenerNotifier& notifier)
{
    lua_State* L = g.L();
    lua_getglobal(L, "onDone");
    notifier.SetListener(-1);
    lua_pop(L, 1);
}

const Kel::LuaStateHandle& Handle(HeadlessGame& g)
{
    return g.Runtime().GetVMContext()->GetStateHandle();
}

// Returns wall-clock seconds since start. It shows whether a completion arrived before its sound
// could have finished.
double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

// Covers the sizes ComputeBufferSize gives, together with the packet count that fits in each.
TEST(MediaBufferSizes, HalfASecondWithinSixteenAndSixtyFourKiB)
{
    KitAudioStreamFormat aac;
    aac.sampleRate = 44100;
    aac.framesPerPacket = 1024;
    // framesPerPacket is left unset here, giving packets of variable size.
    KitAudioStreamFormat variable;
    variable.sampleRate = 44100;
    struct Case
    {
        const char* what;
        KitAudioStreamFormat format;
        uint32_t maxPacket;
        uint32_t size;
        uint32_t packets;
    };
    // AAC: half a second is 22050 frames, and 22050 / 1024 × 1536 = 33075 bytes, holding 21 whole
    // packets. PCM stereo: 22050 × 4 = 88200, capped at 65536 = 16384 packets. PCM mono at 8 kHz:
    // 4000 × 2 = 8000, raised to 16384 = 8192 packets. Variable packets: 65536 bytes, 65 packets
    // of 1000. A 70000-byte packet gets a single buffer of its own size.
    const Case cases[] = {
        { "AAC at 44.1 kHz", aac, 1536, 33075, 21 },
        { "PCM stereo at 44.1 kHz", KitAudioStreamFormat::PCM16(44100, 2, false), 4, 65536, 16384 },
        { "PCM mono at 8 kHz", KitAudioStreamFormat::PCM16(8000, 1, false), 2, 16384, 8192 },
        { "variable packets", variable, 1000, 65536, 65 },
        { "variable packets larger than 64 KiB", variable, 70000, 70000, 1 },
    };
    for (const Case& c : cases)
    {
        uint32_t size = 0, packets = 0;
        Kel::AppleAudioPlayer::ComputeBufferSize(c.format, c.maxPacket, size, packets);
        EXPECT_EQ(c.size, size) << c.what;
        EXPECT_EQ(c.packets, packets) << c.what;
    }
    struct RecorderCase
    {
        double rate;
        uint32_t size;
    };
    // The recorder takes half a second of mono 16-bit. 44100 Hz gives 22050 × 2 = 44100 bytes.
    // 96000 Hz gives 96000, capped at 65536. 8000 Hz stays at 8000, below 16 KiB.
    for (const RecorderCase& c : { RecorderCase{ 44100, 44100 }, RecorderCase{ 22050, 22050 },
                                   RecorderCase{ 96000, 65536 }, RecorderCase{ 8000, 8000 } })
    {
        EXPECT_EQ(c.size, Kel::AppleAudioRecorder::ComputeBufferSize(KitAudioStreamFormat::PCM16(c.rate, 1, true), 2))
            << c.rate;
    }
}

TEST(MediaSound, ThePlayerPlaysAFileWholeAtItsVolumeAndCompletesOnce)
{
    TempTree tree;
    KelTest::DiskAudio disk(tree.Root());
    const std::string tone = tree.Root() + "/tone.wav";
    // The tone is 1 s of 440 Hz mono at half of full scale.
    ASSERT_TRUE(KelTest::Sox("-n -r 44100 -c 1 -b 16 '" + tone + "' synth 1 sine 440 vol 0.5"));
    tree.Write("game/main.lua", kCounting);
    {
        KelTest::OutputHeldOpen output;
        HeadlessGame g(tree.Game());
        ASSERT_TRUE(g.Start());
        Kel::PlatformAudioPlayer* player = g.Platform().GetAudioPlayer(Handle(g));
        ASSERT_NE(nullptr, player);
        // The platform keeps one player, so a second call returns the same pointer.
        EXPECT_EQ(player, g.Platform().GetAudioPlayer(Handle(g)));

        ASSERT_TRUE(player->Load(tone.c_str()));
        Listen(g, *player);
        auto started = std::chrono::steady_clock::now();
        player->Play();
        ASSERT_TRUE(KelTest::Pump(&g, 20.0, [&] { return 1 == g.Number("completions"); }));
        // The tone lasts 1 s, so a completion before 0.9 s would have come too early.
        EXPECT_GT(SecondsSince(started), 0.9) << "the completion came before the sound could have played";
        EXPECT_EQ("completion", g.Eval("names[1]"));

        // Played again at half volume, without loading.
        KelTest::Pump(&g, 0.3);
        // The file already loaded is played again. Its peak below is half the first play's.
        player->SetVolume(0.5f);
        EXPECT_FLOAT_EQ(0.5f, player->GetVolume());
        Listen(g, *player);
        player->Play();
        ASSERT_TRUE(KelTest::Pump(&g, 20.0, [&] { return 2 == g.Number("completions"); }));
        // A further 0.3 s must bring no second completion for the same play.
        KelTest::Pump(&g, 0.3);
        EXPECT_EQ(2, g.Number("completions"));
        g.Destroy();
    }

    // The output is stereo interleaved, hence the channel count 2 in the calls below.
    const std::vector<int16_t> heard = KelTest::ReadRaw(disk.Output());
    const std::vector<KelTest::Heard> parts = KelTest::Stretches(heard, 2, 4410);
    // Two plays give two stretches. Each is the whole 44100 frames, with no quiet run inside.
    ASSERT_EQ(2u, parts.size());
    for (const KelTest::Heard& h : parts)
    {
        EXPECT_NEAR(44100.0, double(h.frames), 50.0) << "the whole second, once";
        EXPECT_LT(h.longestQuiet, 20u) << "no gap inside";
        EXPECT_NEAR(440.0, KelTest::Frequency(heard, 2, 44100, h.start, h.frames), 3.0);
    }
    // vol 0.5 gives 16384. Player volume 0.5 halves that again to 8192.
    EXPECT_NEAR(16384.0, parts[0].peak, 400.0);
    EXPECT_NEAR(8192.0, parts[1].peak, 300.0);
    // Mono is heard on both sides.
    EXPECT_EQ(heard[parts[0].start * 2 + 100], heard[parts[0].start * 2 + 101]);
}

TEST(MediaSound, ALoopRestartsWithoutAGapAndPauseOrStopSendsNoCompletion)
{
    TempTree tree;
    KelTest::DiskAudio disk(tree.Root());
    const std::string tone = tree.Root() + "/tone.wav";
    // Stereo at 22,050 Hz: the queue converts to the device's format.
    ASSERT_TRUE(KelTest::Sox("-n -r 22050 -c 2 -b 16 '" + tone + "' synth 0.4 sine 441 vol 0.5"));
    tree.Write("game/main.lua", kCounting);
    {
        KelTest::OutputHeldOpen output;
        HeadlessGame g(tree.Game());
        ASSERT_TRUE(g.Start());
        Kel::PlatformAudioPlayer* player = g.Platform().GetAudioPlayer(Handle(g));
        ASSERT_TRUE(player->Load(tone.c_str()));
        Listen(g, *player);
        // Looping is set before Play. The 1.5 s pump covers about 3.75 repeats of the 0.4 s file.
        player->SetLoops(true);
        player->Play();
        KelTest::Pump(&g, 1.5);
        EXPECT_EQ(0, g.Number("completions")) << "a loop has no end";

        player->Pause();
        KelTest::Pump(&g, 0.8);
        EXPECT_EQ(0, g.Number("completions")) << "pausing is no end";
        // Clearing the loop while paused makes the resumed play end at the end of the file, which
        // gives the one completion.
        player->SetLoops(false);
        player->Resume();
        ASSERT_TRUE(KelTest::Pump(&g, 20.0, [&] { return 1 == g.Number("completions"); }))
            << "without the loop flag the sound ends at the end of its file";

        // A sound shorter than its first buffers, stopped while they play.
        KelTest::Pump(&g, 0.3);
        Listen(g, *player);
        // A fresh Play is stopped 0.05 s later. No completion may follow.
        player->Play();
        KelTest::Pump(&g, 0.05);
        player->Stop();
        KelTest::Pump(&g, 1.0);
        EXPECT_EQ(1, g.Number("completions")) << "stopping is no end";
    }

    const std::vector<int16_t> heard = KelTest::ReadRaw(disk.Output());
    const std::vector<KelTest::Heard> parts = KelTest::Stretches(heard, 2, 4410);
    // Looping, then after the pause to the end, then (unless it was stopped
    // before the device took any of it) the stopped play.
    ASSERT_GE(parts.size(), 2u);
    // There are two or three stretches, depending on whether the stopped play was heard at all.
    ASSERT_LE(parts.size(), 3u);
    // One repeat is 0.4 s × 44100 = 17640 output frames, so more than two repeats played.
    EXPECT_GT(parts[0].frames, 2 * 17640u) << "the loop went on";
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_LT(parts[i].longestQuiet, 20u) << "no gap between repeats, part " << i;
        // The file's 22050 Hz is converted, so the frequency is measured at the output's 44100 Hz.
        EXPECT_NEAR(441.0, KelTest::Frequency(heard, 2, 44100, parts[i].start, parts[i].frames), 4.0);
    }
    // Looped whole: from the start of the loop to the end of the resumed
    // play, a whole number of 0.4 s repeats.
    const double repeats = double(parts[0].frames + parts[1].frames) / (0.4 * 44100);
    EXPECT_NEAR(repeats, std::round(repeats), 0.02);
    if (3u == parts.size())
    {
        // The stopped play must be shorter than one 0.4 s file.
        EXPECT_LT(parts[2].frames, 17640u) << "stopped before its end";
    }
}

namespace {

// An event sound that says when it goes.
class WatchedEventSound : public Kel::AppleEventSound
{
public:
    // fGone refers to a flag owned by the test, which must outlive the sound. The destructor sets
    // it.
    WatchedEventSound(const Kel::LuaStateHandle& handle, bool& gone) : AppleEventSound(handle), fGone(gone) {}
    ~WatchedEventSound() override { fGone = true; }

private:
    bool& fGone;
};

} // namespace

TEST(MediaSound, AnEventSoundCompletesOncePerPlayAndOutlivesItsRelease)
{
    TempTree tree;
    KelTest::DiskAudio disk(tree.Root());
    const std::string beep = tree.Root() + "/beep.wav";
    // Ten whole cycles a device block (1024 frames): two plays started a
    // block apart still add up in phase.
    const double hz = 44100.0 * 10 / 1024;
    ASSERT_TRUE(KelTest::Sox("-n -r 44100 -c 1 -b 16 '" + beep + "' synth 0.25 sine " + std::to_string(hz)
                             + " vol 0.5"));
    tree.Write("game/main.lua", kCounting);
    {
        KelTest::OutputHeldOpen output;
        HeadlessGame g(tree.Game());
        ASSERT_TRUE(g.Start());
        // A missing file gives no sound at all.
        EXPECT_EQ(nullptr, g.Platform().CreateEventSound(Handle(g), (tree.Root() + "/missing.wav").c_str()));

        // Through the factory: one play, one completion, heard once.
        Kel::PlatformEventSound* sound = g.Platform().CreateEventSound(Handle(g), beep.c_str());
        ASSERT_NE(nullptr, sound);
        Listen(g, *sound);
        g.Platform().PlayEventSound(sound);
        ASSERT_TRUE(KelTest::Pump(&g, 20.0, [&] { return 1 == g.Number("completions"); }));
        KelTest::Pump(&g, 0.3);
        EXPECT_EQ(1, g.Number("completions"));
        g.Platform().ReleaseEventSound(sound); // not playing: goes now

        // Released while its completion waits in the game's queue: the
        // frame that delivers the completion deletes it, not the release.
        bool gone = false;
        // The sound is made directly rather than through the factory, so its destruction can be
        // observed.
        WatchedEventSound* watched = new WatchedEventSound(Handle(g), gone);
        ASSERT_TRUE(watched->Load(beep.c_str()));
        Listen(g, *watched);
        watched->Play();
        // The wait watches the system sound's own playing count, not the game's completions.
        ASSERT_TRUE(KelTest::Pump(nullptr, 20.0, [&] {
            return 0 == Kel::KitSystemSound::Shared().PlayingCount(watched->GetSoundId());
        })) << "the sound ends and its completion goes to the game's queue";
        // The sound's own count still holds the play until its completion is reported.
        EXPECT_EQ(1u, watched->GetPlayingCount()) << "playing until its completion is reported";
        // The release alone does not delete it. gone stays false until one frame delivers the
        // completion.
        g.Platform().ReleaseEventSound(watched);
        EXPECT_FALSE(gone);
        g.RunFrames(1);
        EXPECT_TRUE(gone);
        EXPECT_EQ(2, g.Number("completions"));

        // Without a listener, a sound released while playing goes at its end.
        KelTest::Pump(&g, 0.3);
        gone = false;
        watched = new WatchedEventSound(Handle(g), gone);
        ASSERT_TRUE(watched->Load(beep.c_str()));
        // No Listen call here, so this sound has no listener.
        watched->Play();
        watched->Play(); // overlapping plays: it goes after the last one
        g.Platform().ReleaseEventSound(watched);
        EXPECT_FALSE(gone);
        // Once both plays have ended, the released sound is deleted while the game is pumped.
        EXPECT_TRUE(KelTest::Pump(&g, 20.0, [&] { return gone; }));
        KelTest::Pump(&g, 0.1); // the finished plays' queues go
    }
    const std::vector<int16_t> heard = KelTest::ReadRaw(disk.Output());
    const std::vector<KelTest::Heard> parts = KelTest::Stretches(heard, 2, 4410);
    // Three stretches: the first play, the watched play, and the two overlapping plays heard
    // together.
    ASSERT_EQ(3u, parts.size());
    // 0.25 s × 44100 = 11025 frames.
    EXPECT_NEAR(0.25 * 44100, double(parts[0].frames), 50.0);
    EXPECT_NEAR(hz, KelTest::Frequency(heard, 2, 44100, parts[0].start, parts[0].frames), 6.0);
    EXPECT_NEAR(16384.0, parts[0].peak, 400.0);
    // Two in-phase copies at 16384 add to 32768, which 16-bit output can hold only as 32767.
    EXPECT_NEAR(32767.0, parts[2].peak, 400.0) << "two plays at once add up";
}

TEST(MediaSound, WithoutAnAudioDeviceSoundsStillEndOnTimeAndRecordingsHoldSilence)
{
    TempTree tree;
    // An SDL driver name that does not exist leaves the output without a device.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    const std::string tone = tree.Root() + "/tone.wav";
    ASSERT_TRUE(KelTest::Sox("-n -r 44100 -c 1 -b 16 '" + tone + "' synth 0.5 sine 440 vol 0.5"));
    tree.Write("game/main.lua", kCounting);
    {
        HeadlessGame g(tree.Game());
        ASSERT_TRUE(g.Start());
        Kel::PlatformAudioPlayer* player = g.Platform().GetAudioPlayer(Handle(g));
        ASSERT_TRUE(player->Load(tone.c_str()));
        Listen(g, *player);
        auto started = std::chrono::steady_clock::now();
        player->Play();
        // The output still opens even though it has no device.
        EXPECT_TRUE(Kel::KitAudioOutput::Shared().IsOpen());
        EXPECT_FALSE(Kel::KitAudioOutput::Shared().HasDevice());
        ASSERT_TRUE(KelTest::Pump(&g, 20.0, [&] { return 1 == g.Number("completions"); }));
        // The 0.5 s tone still takes about its length to complete.
        EXPECT_GT(SecondsSince(started), 0.45) << "the silent output keeps real time";

        // This recorder captures with no device, so its file must hold only zeros.
        const std::string path = g.Platform().GetDocumentsDirectory(nullptr).GetString() + std::string("/quiet.aif");
        std::unique_ptr<Kel::PlatformAudioRecorder> recorder(g.Platform().CreateAudioRecorder(Handle(g), path.c_str()));
        recorder->Start();
        ASSERT_TRUE(KelTest::Pump(&g, 5.0, [&] { return recorder->IsRecording(); }));
        KelTest::Pump(&g, 0.5);
        recorder->Stop();
        SF_INFO info{};
        SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
        ASSERT_NE(nullptr, file);
        std::vector<short> samples(static_cast<size_t>(info.frames));
        sf_read_short(file, samples.data(), info.frames);
        sf_close(file);
        // 44100 × 3 / 10 = 13230 frames (0.3 s) is the lower bound for the 0.5 s pump. 5 s is the
        // upper bound.
        EXPECT_GT(info.frames, 44100 * 3 / 10) << "half a second of silence, at real-time pace";
        EXPECT_LT(info.frames, 44100 * 5);
        EXPECT_TRUE(std::all_of(samples.begin(), samples.end(), [](short v) { return 0 == v; }));
    }
    // The variable is cleared so later tests in the process do not inherit it.
    unsetenv("SDL_AUDIODRIVER");
}
