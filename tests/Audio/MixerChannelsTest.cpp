// The channel table and the mixer's guards: automatic choice past the
// reserved channels, shrinking, refused channel numbers, the per-thread
// error pool, freeing data that plays, a pass that keeps failing, and every
// call during an interruption.
#include "AudioTestSupport.h"

#include "Audio/mixer/ALmixerPrivate.h"
#include "Audio/mixer/ErrorPool.h"

#include <AL/alc.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

using namespace Kel::Test;

namespace {

// Each test gets a mixer from the fixture; Tone loads a fresh sine file as whole data, which every
// test here plays on channels numbered from 0.
class MixerChannels : public LoopbackMixerTest
{
protected:
    ALmixer_Data* Tone(double seconds = 1.0)
    {
        // The counter makes each file name unique within a test: tone0.wav, tone1.wav, and so on.
        const std::string path = fFolder.Tone("tone" + std::to_string(fTones++) + ".wav", seconds);
        ALmixer_Data* data = ALmixer_LoadSample(path.c_str(), 32768, true, 0, 0, 0, false);
        // EXPECT rather than ASSERT because the helper returns a value; a null load fails the test
        // but is still handed back.
        EXPECT_NE(nullptr, data);
        return data;
    }
    int fTones = 0;
};

TEST_F(MixerChannels, AutomaticChoiceSkipsReservedChannels)
{
    ALmixer_Data* data = Tone();
    // Channels 0 to 3 are reserved; -1 only reads the count back.
    EXPECT_EQ(4, ALmixer_ReserveChannels(4));
    EXPECT_EQ(4, ALmixer_ReserveChannels(-1));
    // Automatic choice starts past the reserved channels, so the first free channel it takes is 4.
    EXPECT_EQ(4, ALmixer_PlayChannelTimed(-1, data, 0, -1));
    // Source 0 asks for automatic choice as well; channel 5 is the next free one, and its source
    // is returned.
    EXPECT_EQ(ALmixer_GetSource(5), ALmixer_PlaySourceTimed(0, data, 0, -1));
    for (int i = 6; i < 32; ++i)
    {
        ASSERT_EQ(i, ALmixer_PlayChannelTimed(-1, data, 0, -1));
    }
    // The loop filled channels 4 to 31 of the 32-channel table: that is 28 unreserved channels in
    // use, and the 4 free channels are all reserved.
    EXPECT_EQ(28, ALmixer_CountUnreservedUsedChannels());
    EXPECT_EQ(4, ALmixer_CountAllFreeChannels());
    EXPECT_EQ(0, ALmixer_CountUnreservedFreeChannels());
    EXPECT_EQ(-1, ALmixer_PlayChannelTimed(-1, data, 0, -1));
    EXPECT_STREQ("No channels available for playing", ALmixer_GetError());
    EXPECT_EQ(-1, ALmixer_FadeInChannelTimed(-1, data, 0, 100, -1));
    // A reserved channel can still be played by its number; only automatic choice skips it.
    EXPECT_EQ(0, ALmixer_PlayChannelTimed(0, data, 0, -1)); // asked for by number
    // Channels 1 to 3 are still free but reserved, and none is expected to be found.
    EXPECT_EQ(-1, ALmixer_FindFreeChannel(0));

    ALmixer_HaltChannel(-1);
    // Reserving the whole table leaves automatic choice nothing to pick, and GetSource(-1) answers
    // 0 for the same reason.
    EXPECT_EQ(32, ALmixer_ReserveChannels(32));
    EXPECT_EQ(-1, ALmixer_PlayChannelTimed(-1, data, 0, -1));
    EXPECT_STREQ("No channels available for playing", ALmixer_GetError());
    EXPECT_EQ(0u, ALmixer_GetSource(-1));
    EXPECT_EQ(3, ALmixer_PlayChannelTimed(3, data, 0, -1)); // asked for by number
    // A second play on a busy numbered channel is refused rather than replacing the first.
    EXPECT_EQ(-1, ALmixer_PlayChannelTimed(3, data, 0, -1));
    EXPECT_STREQ("Requested channel (3) is in use", ALmixer_GetError());
}

TEST_F(MixerChannels, ShrinkingTheTableCompletesTheChannelsCut)
{
    ALmixer_Data* data = Tone();
    for (int i = 0; i < 6; ++i)
    {
        ASSERT_EQ(i, ALmixer_PlayChannelTimed(i, data, 0, -1));
    }
    const ALuint kept = ALmixer_GetSource(2);
    // The cut channels 3, 4 and 5 are ended, and each gets a completion with finished false, in
    // ascending channel order.
    EXPECT_EQ(3, ALmixer_AllocateChannels(3));
    ASSERT_EQ(3u, Completions().size());
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(3 + i, Completions()[i].channel);
        EXPECT_FALSE(Completions()[i].finished);
    }
    EXPECT_EQ(3, ALmixer_AllocateChannels(-1));
    // A channel kept by the cut keeps the same source and goes on playing.
    EXPECT_EQ(2, ALmixer_GetChannel(kept));
    EXPECT_EQ(1, ALmixer_IsPlayingChannel(2));
    // Channel 3 is now outside the table, so it is refused with -1 rather than reported as not
    // playing.
    EXPECT_EQ(-1, ALmixer_IsPlayingChannel(3));
    // in_use counts plays of the data: channels 0, 1 and 2 still hold it after the cut.
    EXPECT_EQ(3u, data->in_use);
    // Growing gives fresh, free channels with working sources.
    EXPECT_EQ(8, ALmixer_AllocateChannels(8));
    EXPECT_EQ(7, ALmixer_PlayChannelTimed(7, data, 0, -1));
    EXPECT_EQ(7, ALmixer_GetChannel(ALmixer_GetSource(7)));
}

// Channels below -1 or past the table are refused by every channel
// operation (they used to index past the table).
TEST_F(MixerChannels, ChannelNumbersOutsideTheTableAreRefused)
{
    ALmixer_Data* data = Tone();
    ASSERT_EQ(0, ALmixer_PlayChannelTimed(0, data, 0, -1));
    // Each entry pairs a call with the value that means refusal: -1 for most calls, and 0 for the
    // setters' false and for source 0.
    const struct
    {
        const char* name;
        std::function<double(int)> call;
        double failure;
    } operations[] = {
        {"play", [&](int c) { return ALmixer_PlayChannelTimed(c, data, 0, -1); }, -1},
        {"fade in", [&](int c) { return ALmixer_FadeInChannelTimed(c, data, 0, 100, -1); }, -1},
        {"halt", [](int c) { return ALmixer_HaltChannel(c); }, -1},
        {"pause", [](int c) { return ALmixer_PauseChannel(c); }, -1},
        {"resume", [](int c) { return ALmixer_ResumeChannel(c); }, -1},
        {"rewind", [](int c) { return ALmixer_RewindChannel(c); }, -1},
        {"seek", [](int c) { return ALmixer_SeekChannel(c, 100); }, -1},
        {"fade out", [](int c) { return ALmixer_FadeOutChannel(c, 100); }, -1},
        {"fade", [](int c) { return ALmixer_FadeChannel(c, 100, 0.5f); }, -1},
        {"expire", [](int c) { return ALmixer_ExpireChannel(c, 100); }, -1},
        {"set volume", [](int c) { return ALmixer_SetVolumeChannel(c, 0.5f) ? 1 : 0; }, 0},
        {"get volume", [](int c) { return ALmixer_GetVolumeChannel(c); }, -1},
        {"set max", [](int c) { return ALmixer_SetMaxVolumeChannel(c, 0.5f) ? 1 : 0; }, 0},
        {"get max", [](int c) { return ALmixer_GetMaxVolumeChannel(c); }, -1},
        {"set min", [](int c) { return ALmixer_SetMinVolumeChannel(c, 0.5f) ? 1 : 0; }, 0},
        {"get min", [](int c) { return ALmixer_GetMinVolumeChannel(c); }, -1},
        {"active", [](int c) { return ALmixer_IsActiveChannel(c); }, -1},
        {"playing", [](int c) { return ALmixer_IsPlayingChannel(c); }, -1},
        {"paused", [](int c) { return ALmixer_IsPausedChannel(c); }, -1},
        {"source", [](int c) { return static_cast<double>(ALmixer_GetSource(c)); }, 0},
    };
    for (const auto& op : operations)
    {
        // 32 and 40 lie past the 32-channel table; -2 and -4 are below the -1 that means every
        // channel.
        for (int channel : {32, 40, -2, -4})
        {
            if ((channel < 0 && std::string("source") == op.name))
            {
                continue; // a negative channel asks for the first free one
            }
            SCOPED_TRACE(std::string(op.name) + " " + std::to_string(channel));
            EXPECT_EQ(op.failure, op.call(channel));
            // Every refusal must leave an error message to read.
            EXPECT_STRNE("", ALmixer_GetError());
        }
    }
    // After all the refused calls, channel 0 is still playing at full volume, so none of them
    // reached a channel inside the table.
    EXPECT_EQ(1, ALmixer_IsPlayingChannel(0));
    EXPECT_FLOAT_EQ(1.0f, ALmixer_GetVolumeChannel(0));
}

TEST(MixerErrorPool, EachThreadReadsTheMostRecentErrorOnce)
{
    ErrorPool* pool = ErrorPool_Create();
    std::string seen;
    std::thread([&] { ErrorPool_SetError(pool, 1, "from %s", "A"); }).join(); // a thread that is gone
    // Thread B's later error replaces this one for the main thread, so a reader gets the most
    // recent error, not its own.
    ErrorPool_SetError(pool, 2, "main %d", 1);
    std::thread b([&] {
        ErrorPool_SetError(pool, 3, "from %s", "B");
    });
    b.join();
    EXPECT_STREQ("from B", ErrorPool_GetErrorString(pool)); // copied into main's entry
    // Reading an error clears it: a second read right after gets an empty string.
    EXPECT_STREQ("", ErrorPool_GetErrorString(pool));
    std::thread([&] { seen = ErrorPool_GetErrorString(pool); }).join();
    EXPECT_EQ("", seen); // never set an error: reads none
    ErrorPool_SetError(pool, 4, "%s", "again");
    int number = 0;
    // GetError also returns the number given to SetError.
    EXPECT_STREQ("again", ErrorPool_GetError(pool, &number));
    EXPECT_EQ(4, number);
    ErrorPool_Free(pool);
}

TEST_F(MixerChannels, DataThatPlaysIsNotFreedAndQuitFreesWhatIsLeft)
{
    ALmixer_Data* data = Tone();
    ASSERT_EQ(0, ALmixer_PlayChannelTimed(-1, data, 0, -1));
    testing::internal::CaptureStderr();
    // While data is in use, freeing it only prints a message; the data stays loaded.
    ALmixer_FreeData(data);
    EXPECT_EQ("audio.dispose: Can't dispose of audio data because it is in use\n", testing::internal::GetCapturedStderr());
    EXPECT_EQ(1u, data->in_use); // still loaded and playing
    Run(50);
    ALmixer_HaltChannel(0);
    // Once the channel is halted, nothing uses the data any more, and the free goes ahead.
    ALmixer_FreeData(data);
    // Loaded and playing at quit: Quit halts and frees them (the sanitizer
    // builds check that nothing is left).
    ALmixer_Data* whole = Tone(0.5);
    // A third argument of false loads the file as a stream with 8192-byte buffers rather than as
    // whole data.
    ALmixer_Data* stream = ALmixer_LoadSample(fFolder.Tone("s.wav", 3.0).c_str(), 8192, false, 0, 0, 0, true);
    ASSERT_NE(nullptr, stream);
    ASSERT_EQ(0, ALmixer_PlayChannelTimed(-1, whole, 0, -1));
    // Channel 0 was freed by the halt, so the whole sound takes it and the stream gets channel 1.
    ASSERT_EQ(1, ALmixer_PlayChannelTimed(-1, stream, 0, -1));
    Run(100);
}

// A pass that meets a failing AL call sleeps as long as an idle one; only
// queuing buffers sends the thread straight on.
TEST_F(MixerChannels, APassWithAnErrorDoesNotSpin)
{
    ALmixer_Data* stream = ALmixer_LoadSample(fFolder.Tone("s.wav", 3.0).c_str(), 8192, false, 0, 0, 0, false);
    ASSERT_NE(nullptr, stream);
    ASSERT_EQ(0, ALmixer_PlayChannelTimed(-1, stream, 0, -1));
    // A 0 return marks a pass that queued buffers and goes straight on to the next.
    EXPECT_EQ(0, ALmixerTest_RunPass()); // refills
    // Someone binds a static buffer to the streaming source behind the
    // mixer's back: every queue and unqueue on it now fails.
    const ALuint source = ALmixer_GetSource(0);
    ALuint stray = 0;
    alGenBuffers(1, &stray);
    const int16_t silence[64] = {};
    alBufferData(stray, AL_FORMAT_MONO16, silence, sizeof silence, 44100);
    // OpenAL refuses to set AL_BUFFER on a source that is playing, so the source is stopped first.
    alSourceStop(source);
    alSourcei(source, AL_BUFFER, static_cast<ALint>(stray));
    for (int i = 0; i < 20; ++i)
    {
        // Each of the 20 failing passes returns the same 10000 and never 0, so the thread never
        // runs pass after pass without a wait.
        EXPECT_EQ(10000, ALmixerTest_RunPass());
    }
    ALmixer_HaltChannel(0);
    alDeleteBuffers(1, &stray);
}

TEST_F(MixerChannels, EveryCallFailsDuringAnInterruption)
{
    ALmixer_Data* data = Tone();
    ASSERT_EQ(0, ALmixer_PlayChannelTimed(0, data, 0, -1));
    const ALuint source = ALmixer_GetSource(0);
    ALmixer_BeginInterruption();
    EXPECT_TRUE(ALmixer_IsInInterruption());
    // Beginning an interruption leaves no current OpenAL context.
    EXPECT_EQ(nullptr, alcGetCurrentContext());
    const struct
    {
        const char* name;
        std::function<double()> call;
        // The failure value is whatever the call returns when refused: -1 for most calls, and 0
        // for those that return a source, a count, a pointer turned into 1 or 0, or a false.
        double failure;
    } calls[] = {
        {"AllocateChannels", [] { return ALmixer_AllocateChannels(8); }, -1},
        {"ReserveChannels", [] { return ALmixer_ReserveChannels(2); }, -1},
        {"PlayChannelTimed", [&] { return ALmixer_PlayChannelTimed(-1, data, 0, -1); }, -1},
        {"PlaySourceTimed", [&] { return ALmixer_PlaySourceTimed(0, data, 0, -1); }, 0},
        {"HaltChannel", [] { return ALmixer_HaltChannel(-1); }, -1},
        {"HaltSource", [&] { return ALmixer_HaltSource(source); }, -1},
        {"PauseChannel", [] { return ALmixer_PauseChannel(0); }, -1},
        {"ResumeChannel", [] { return ALmixer_ResumeChannel(0); }, -1},
        {"RewindChannel", [] { return ALmixer_RewindChannel(0); }, -1},
        {"SeekChannel", [] { return ALmixer_SeekChannel(0, 10); }, -1},
        {"FadeInChannelTimed", [&] { return ALmixer_FadeInChannelTimed(-1, data, 0, 10, -1); }, -1},
        {"FadeOutChannel", [] { return ALmixer_FadeOutChannel(0, 10); }, -1},
        {"FadeChannel", [] { return ALmixer_FadeChannel(0, 10, 0.5f); }, 0},
        {"ExpireChannel", [] { return ALmixer_ExpireChannel(0, 10); }, -1},
        {"SetVolumeChannel", [] { return ALmixer_SetVolumeChannel(0, 0.5f) ? 1 : 0; }, 0},
        {"GetVolumeChannel", [] { return ALmixer_GetVolumeChannel(0); }, -1},
        {"GetMaxVolumeChannel", [] { return ALmixer_GetMaxVolumeChannel(0); }, -1},
        {"SetMasterVolume", [] { return Internal_SetMasterVolume(0.5f) ? 1 : 0; }, 0},
        {"GetMasterVolume", [] { return Internal_GetMasterVolume(); }, -1},
        {"IsPlayingChannel", [] { return ALmixer_IsPlayingChannel(0); }, -1},
        {"IsActiveSource", [&] { return ALmixer_IsActiveSource(source); }, -1},
        {"CountAllFreeChannels", [] { return ALmixer_CountAllFreeChannels(); }, 0},
        {"GetSource", [] { return static_cast<double>(ALmixer_GetSource(0)); }, 0},
        {"GetChannel", [&] { return ALmixer_GetChannel(source); }, -1},
        {"FindFreeChannel", [] { return ALmixer_FindFreeChannel(0); }, -1},
        {"LoadSample", [&] { return ALmixer_LoadSample(fFolder.Tone("x.wav", 0.1).c_str(), 0, true, 0, 0, 0, false) ? 1 : 0; }, 0},
        {"RewindData", [&] { return ALmixer_RewindData(data); }, 0},
        {"SeekData", [&] { return ALmixer_SeekData(data, 10); }, -1},
    };
    for (const auto& c : calls)
    {
        EXPECT_EQ(c.failure, c.call()) << c.name;
    }
    ALmixer_FreeData(data); // ignored
    ALmixer_EndInterruption();
    EXPECT_FALSE(ALmixer_IsInInterruption());
    // Channel 0 is still active after the interruption ends, so neither the halt nor the free
    // called during it took effect.
    EXPECT_EQ(1, ALmixer_IsActiveChannel(0));
    // The table still has 32 channels, because AllocateChannels(8) was refused during the
    // interruption.
    EXPECT_EQ(32, ALmixer_AllocateChannels(-1));
}

} // namespace
