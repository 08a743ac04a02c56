// Streamed data on the loopback mixer (8192-byte chunks, a ring of 12,
// 4 at start, 2 per pass, as the player loads streams): a stream renders
// exactly what its whole decode holds, loops back to back, survives a
// stalled bookkeeping thread, and plays again after a stop at any pass.
#include "AudioTestSupport.h"

#include "Audio/mixer/ALmixerPrivate.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Kel::Test;

namespace {

class MixerStream : public LoopbackMixerTest
{
protected:
    // Loads with the settings the player uses for streams: 8192-byte chunks, not predecoded, a
    // ring of 12 buffers, 4 queued at start and 2 per pass. The last flag is false, the same one
    // that in the playback tests leaves whole data unable to seek.
    ALmixer_Data* LoadStream(const std::string& path)
    {
        ALmixer_Data* data = ALmixer_LoadSample(path.c_str(), 8192, false, 12, 4, 2, false);
        EXPECT_NE(nullptr, data) << ALmixer_GetError();
        return data;
    }

    // Output() from at, with every run of silence longer than 10 ms cut
    // out; gaps counts the runs cut.
    std::vector<float> Sounding(size_t at, int* gaps) const
    {
        std::vector<float> kept;
        *gaps = 0;
        const std::vector<float>& out = Output();
        size_t i = at;
        while (i < out.size())
        {
            size_t j = i;
            while (j < out.size() && 0.0f == out[j])
            {
                ++j;
            }
            if (j - i > 441 && j < out.size())
            {
                ++*gaps;
            }
            if (j - i <= 441)
            {
                kept.insert(kept.end(), out.begin() + static_cast<long>(i), out.begin() + static_cast<long>(j));
            }
            if (j < out.size())
            {
                // out[j] is the nonzero sample that ended the run, so i steps past it and each
                // loop consumes one run plus one sample.
                kept.push_back(out[j]);
            }
            i = j + 1;
        }
        while (!kept.empty() && 0.0f == kept.back())
        {
            kept.pop_back();
        }
        return kept;
    }

    // Returns the first index where the two differ by more than 1e-6. If one vector is a prefix of
    // the other, it returns the shorter length; for example, 5 against 3 matching samples gives 3.
    // Only equal, matching vectors give SIZE_MAX.
    static size_t Mismatch(const std::vector<float>& a, const std::vector<float>& b)
    {
        const size_t n = std::min(a.size(), b.size());
        for (size_t i = 0; i < n; ++i)
        {
            if (std::fabs(a[i] - b[i]) > 1e-6f)
            {
                return i;
            }
        }
        return a.size() == b.size() ? SIZE_MAX : n;
    }
};

TEST_F(MixerStream, TenSecondStreamsRenderTheirWholeDecode)
{
    // Each format is made as 10 s of 440 Hz mono, so the stream decoder is checked against the
    // test's own whole decode for Ogg, MP3 and AAC alike.
    const std::string ff = "ffmpeg -nostdin -y -f lavfi -i sine=frequency=440:sample_rate=44100:duration=10 -ac 1 ";
    const struct
    {
        const char* file;
        std::string make;
    } cases[] = {
        {"music.ogg", "sox -n -r 44100 -c 1 music.ogg synth 10 sine 440 vol 0.5"},
        {"music.mp3", ff + "-c:a libmp3lame music.mp3"},
        {"music.m4a", ff + "-c:a aac music.m4a"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(fFolder.Make(c.make));
        const std::string path = fFolder.Path(c.file);
        const std::vector<float> whole = AsFloat(DecodeWhole(path).samples);
        ASSERT_GT(whole.size(), FrameAt(9900));

        ALmixer_Data* data = LoadStream(path);
        ASSERT_NE(nullptr, data);
        EXPECT_FALSE(ALmixer_IsPredecoded(data));
        EXPECT_NEAR(10000, ALmixer_GetTotalTime(data), 100);
        const size_t start = Output().size();
        // The fixture's output and completions carry over between cases, so both are measured from
        // where this case begins.
        const size_t done = Completions().size();
        ASSERT_GE(ALmixer_PlayChannelTimed(-1, data, 0, -1), 0) << ALmixer_GetError();
        Run(10300);
        const std::vector<float> rendered(Output().begin() + static_cast<long>(start), Output().end());
        EXPECT_EQ(SIZE_MAX, Mismatch(std::vector<float>(rendered.begin(), rendered.begin() + static_cast<long>(whole.size())), whole));
        for (size_t i = whole.size(); i < rendered.size(); ++i)
        {
            ASSERT_EQ(0.0f, rendered[i]) << "after the end, at " << i;
        }
        ASSERT_EQ(done + 1, Completions().size());
        EXPECT_TRUE(Completions().back().finished);
        ALmixer_FreeData(data);
    }
}

TEST_F(MixerStream, ALoopedStreamPlaysAgainBackToBack)
{
    const std::string path = fFolder.Tone("loop.ogg", 1.3);
    const std::vector<float> whole = AsFloat(DecodeWhole(path).samples);
    ALmixer_Data* data = LoadStream(path);
    ASSERT_NE(nullptr, data);
    // One loop means two plays back to back, 2.6 s in all, inside the 3 s run.
    ASSERT_EQ(0, ALmixer_PlayChannelTimed(-1, data, 1, -1));
    Run(3000);
    std::vector<float> twice(whole);
    twice.insert(twice.end(), whole.begin(), whole.end());
    std::vector<float> rendered(Output().begin(), Output().begin() + static_cast<long>(twice.size()));
    EXPECT_EQ(SIZE_MAX, Mismatch(rendered, twice));
    ASSERT_EQ(1u, Completions().size());
    EXPECT_TRUE(Completions()[0].finished);
    // Played again, a drained stream starts from its beginning.
    const size_t again = Output().size();
    ASSERT_EQ(0, ALmixer_PlayChannelTimed(-1, data, 0, -1));
    Run(100);
    rendered.assign(Output().begin() + static_cast<long>(again), Output().begin() + static_cast<long>(again + FrameAt(100)));
    EXPECT_EQ(SIZE_MAX, Mismatch(rendered, std::vector<float>(whole.begin(), whole.begin() + static_cast<long>(FrameAt(100)))));
}

// Stopped at any pass and played again, a stream starts: the short stream
// (5.7 chunks: the first pass decodes its last, short chunk) has been read
// to its end by then and starts over from its beginning; the looped one
// (3.2 chunks) plays on from a chunk of the file, and from its beginning
// when the decoder stood at the end.
TEST_F(MixerStream, AStreamStoppedAtAnyPassPlaysAgain)
{
    const struct
    {
        const char* file;
        double seconds;
        int loops;
        uint32_t untilMs;
    } cases[] = {
        {"short.wav", 23347.0 / kRate, 0, 700},
        {"loop.wav", 13230.0 / kRate, -1, 1500},
    };
    // 8192-byte chunks of 16-bit mono hold 4096 frames. Restart points are therefore searched only
    // at chunk boundaries, and only the first 50 ms of the 60 rendered are compared.
    const size_t chunkFrames = 4096;
    const size_t heard = FrameAt(50);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        const std::string path = fFolder.Tone(c.file, c.seconds);
        const std::vector<float> whole = AsFloat(DecodeWhole(path).samples);
        ASSERT_GT(whole.size(), 3 * chunkFrames);
        // The file twice over lets a looped stream's 50 ms window run across its end back into its
        // beginning.
        std::vector<float> twice(whole);
        twice.insert(twice.end(), whole.begin(), whole.end());
        int fromStart = 0;
        for (uint32_t stopMs = 10; stopMs <= c.untilMs; stopMs += 10)
        {
            SCOPED_TRACE("stopped after " + std::to_string(stopMs) + " ms");
            // Each stop time gets freshly loaded data, so every run starts from an unread stream.
            ALmixer_Data* data = LoadStream(path);
            ASSERT_NE(nullptr, data);
            ASSERT_FALSE(ALmixer_IsPredecoded(data));
            ASSERT_EQ(0, ALmixer_PlayChannelTimed(0, data, c.loops, -1)) << ALmixer_GetError();
            Run(stopMs);
            ALmixer_HaltChannel(0);
            const size_t again = Output().size();
            ASSERT_EQ(0, ALmixer_PlayChannelTimed(0, data, c.loops, -1)) << ALmixer_GetError();
            Run(60);
            const std::vector<float> rendered(Output().begin() + static_cast<long>(again),
                                              Output().begin() + static_cast<long>(again + heard));
            size_t at = 0;
            while (at < whole.size()
                   && SIZE_MAX != Mismatch(rendered, std::vector<float>(twice.begin() + static_cast<long>(at),
                                                                       twice.begin() + static_cast<long>(at + heard))))
            {
                at += chunkFrames;
            }
            ASSERT_LT(at, whole.size()) << "played again, the stream is not the file from a chunk on";
            if (0 == c.loops)
            {
                EXPECT_EQ(0u, at);
            }
            // At least one stop time per case must restart from frame 0, which the check after the
            // loop demands.
            fromStart += 0 == at;
            ALmixer_HaltChannel(0);
            ALmixer_FreeData(data);
        }
        EXPECT_LT(0, fromStart);
    }
}

TEST_F(MixerStream, AStallLongerThanTheRingRecoversAndPlaysOn)
{
    const std::string path = fFolder.Tone("long.wav", 6.0);
    const std::vector<float> whole = AsFloat(DecodeWhole(path).samples);
    ALmixer_Data* data = LoadStream(path);
    ASSERT_NE(nullptr, data);
    ASSERT_EQ(0, ALmixer_PlayChannelTimed(-1, data, 0, -1));
    Run(1000);
    // Renders without bookkeeping passes for 2 s. The ring's 12 × 4096 frames are about 1.11 s at
    // 44100 Hz, so it runs dry and leaves one long silence.
    RenderOnly(2000); // 12 chunks of 4096 frames last 1.1 s
    Run(5000);
    int gaps = 0;
    const std::vector<float> sounding = Sounding(0, &gaps);
    EXPECT_EQ(1, gaps); // the stall, and nothing after it
    // With that silence cut, the output must equal the whole decode, so the stall neither dropped
    // nor repeated any samples.
    EXPECT_EQ(SIZE_MAX, Mismatch(sounding, whole));
    ASSERT_EQ(1u, Completions().size());
    EXPECT_TRUE(Completions()[0].finished);
}

TEST_F(MixerStream, AFileThatFitsOneChunkComesBackWhole)
{
    // 2205 frames of 16-bit mono are 4410 bytes, under one 8192-byte chunk, so the load returns it
    // predecoded.
    const std::string path = fFolder.Tone("blip.wav", 0.05); // 4410 bytes
    std::vector<float> whole = AsFloat(DecodeWhole(path).samples);
    ALmixer_Data* data = LoadStream(path);
    ASSERT_NE(nullptr, data);
    EXPECT_TRUE(ALmixer_IsPredecoded(data));
    EXPECT_NE(nullptr, data->sample);
    EXPECT_EQ(4410u, data->total_bytes);
    EXPECT_EQ(50, ALmixer_GetTotalTime(data));
    ASSERT_EQ(0, ALmixer_PlayChannelTimed(-1, data, 0, -1));
    Run(100);
    std::vector<float> rendered(Output().begin(), Output().begin() + static_cast<long>(whole.size()));
    EXPECT_EQ(SIZE_MAX, Mismatch(rendered, whole));
    // With its sample kept it can seek while no channel plays it.
    ASSERT_EQ(1u, Completions().size());
    EXPECT_EQ(1, ALmixer_SeekData(data, 25));
    // 25 ms is 1102.5 frames, or 2205 bytes in. This rounds down to the whole frame at 2204, which
    // leaves 4410 − 2204 = 2206 bytes to play.
    EXPECT_EQ(2206u, data->loaded_bytes);
}

TEST_F(MixerStream, AStreamPlaysOnOneChannelAtATimeAndLoadsBoundTheirQueues)
{
    const std::string path = fFolder.Tone("one.wav", 2.0);
    // The load bounds the queue settings it is given: a ring of 1 comes back as 12, 20 startup
    // buffers as 12, and 0 per pass as 2.
    ALmixer_Data* data = ALmixer_LoadSample(path.c_str(), 8192, false, 1, 20, 0, false);
    ASSERT_NE(nullptr, data);
    EXPECT_EQ(12u, data->max_queue_buffers);
    EXPECT_EQ(12u, data->num_startup_buffers);
    EXPECT_EQ(2u, data->num_target_buffers_per_pass);
    ASSERT_EQ(0, ALmixer_PlayChannelTimed(-1, data, 0, -1));
    // A streamed data has one read position, so a second channel cannot take it while the first
    // still plays it.
    EXPECT_EQ(-1, ALmixer_PlayChannelTimed(-1, data, 0, -1));
    EXPECT_STREQ("Can't play shared streamed sample because it is already in use", ALmixer_GetError());
}

} // namespace
