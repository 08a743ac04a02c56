// Streams from Lua on the real clock: ten seconds of Ogg Vorbis, MP3 and
// M4A each play to their end, a seek moves a playing stream, and a looped
// stream stopped anywhere plays again.
#include "tests/Audio/Library/SoundGame.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

using Kel::Test::SoundGame;

TEST(AudioStream, TenSecondStreamsPlayWholeAndASeekMovesOne)
{
    SoundGame g;
    ASSERT_TRUE(g.Tone("tone.wav", 10.0));
    const std::string folder = "cd '" + g.Path() + "' && ";
    ASSERT_EQ(0, system((folder + "sox tone.wav s.ogg && sox tone.wav s.mp3 && "
                                  "ffmpeg -loglevel error -i tone.wav -c:a aac s.m4a").c_str()));
    g.Write("main.lua", R"(
done = {}
streams = {}
for i, name in ipairs({ "s.ogg", "s.mp3", "s.m4a", "s.ogg" }) do
    streams[i] = audio.loadStream(name)
    audio.play(streams[i], { channel = i, onComplete = function(e) done[i] = e.completed end })
end
seeked = audio.seek(6000, { channel = 4 })
)");
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(g.Start());
    EXPECT_EQ("true", g.Eval("seeked"));
    for (int i = 1; i <= 3; ++i)
    {
        EXPECT_NEAR(10000, g.Number("audio.getDuration(streams[" + std::to_string(i) + "])"), 100) << i;
    }
    auto elapsed = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    // The stream moved to 6 s ends 4 s in.
    ASSERT_TRUE(g.RunUntil("done[4] ~= nil", 15));
    EXPECT_EQ("true nil", g.Results("return done[4], done[1]"));
    EXPECT_GT(8.0, elapsed()) << "the seek did not move the stream";
    ASSERT_TRUE(g.RunUntil("done[1] ~= nil and done[2] ~= nil and done[3] ~= nil", 25));
    EXPECT_LE(9.7, elapsed()) << "a stream ended early";
    EXPECT_EQ("true true true", g.Results("return done[1], done[2], done[3]"));
    // A stream's data seeks too; a whole sound's cannot.
    EXPECT_EQ("true false", g.Results("return audio.seek(1000, streams[1]), audio.seek(1000, audio.loadSound('tone.wav'))"));
}

// A short looped stream stopped after waits of every length within its
// loop plays again each time: a stop that comes just after the decoder
// read the file's last chunk must not leave a stream that cannot start.
TEST(AudioStream, ALoopedStreamStoppedAnywherePlaysAgain)
{
    SoundGame g;
    ASSERT_TRUE(g.Tone("loop.wav", 0.3));
    g.Write("main.lua", R"(
loop = audio.loadStream("loop.wav")
failed = {}
function again(i)
    audio.stop(1)
    local channel = audio.play(loop, { channel = 1, loops = -1 })
    if channel ~= 1 then failed[#failed + 1] = i end
end
)");
    ASSERT_TRUE(g.Start());
    ASSERT_EQ("1", g.Eval("audio.play(loop, { channel = 1, loops = -1 })"));
    const int rounds = 30;
    for (int i = 0; i < rounds; ++i)
    {
        // 17 .. 296 ms, spread over the loop's length.
        std::this_thread::sleep_for(std::chrono::milliseconds(17 + (i * 53) % 280));
        g.Run("again(" + std::to_string(i) + ")");
        g.RunFrames(1);
    }
    EXPECT_EQ("0", g.Eval("#failed")) << "rounds whose play failed: " << g.Eval("table.concat(failed, ' ')");
    EXPECT_EQ("true", g.Eval("audio.isChannelPlaying(1)"));
}
