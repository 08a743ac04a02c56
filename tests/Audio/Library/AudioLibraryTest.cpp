// The `audio` and `al` libraries from Lua through the real runtime, with the
// mixer on real time over a silent output: handles and their sharing,
// playing with loops and completion callbacks, stopping and fading,
// volumes, the library's answers to bad arguments, a launch without sound,
// and `al` on the mixer's context.
#include "tests/Audio/Library/SoundGame.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

using Kel::Test::SoundGame;

TEST(AudioHandles, LoadsOfAPathShareOneHandleUntilTheLastDispose)
{
    SoundGame g;
    ASSERT_TRUE(g.Tone("tone.wav", 0.5));
    ASSERT_TRUE(g.Tone("short.wav", 0.02));
    g.Write("main.lua", "");
    ASSERT_TRUE(g.Start());

    EXPECT_EQ("true true", g.Results("h1 = audio.loadSound('tone.wav'); h2 = audio.loadSound('tone.wav')\n"
                                     "return type(h1) == 'userdata', h1 == h2"));
    // The first dispose only lowers the count: the handle still works.
    g.Run("audio.dispose(h1)");
    EXPECT_NEAR(500, g.Number("audio.getDuration(h2)"), 5);
    g.Run("audio.dispose(h2)");
    for (const char* call : { "audio.dispose(h1)", "audio.getDuration(h1)", "audio.play(h1)" })
    {
        const std::string error = g.Try(call);
        EXPECT_NE(std::string::npos, error.find("Warning: audio.")) << call << ": " << error;
        EXPECT_NE(std::string::npos, error.find(": invalid sound object 0x")) << call << ": " << error;
        EXPECT_NE(std::string::npos, error.find("(previously disposed?)")) << call << ": " << error;
    }
    EXPECT_NE(std::string::npos, g.Try("audio.dispose(h1)").find("Warning: audio.dispose: invalid sound object"));
    EXPECT_NE(std::string::npos, g.Try("audio.play(h1)").find("Warning: audio.playChannelTimed: invalid"));
    // A load after the last dispose makes a new sound.
    EXPECT_EQ("true", g.Results("h3 = audio.loadSound('tone.wav'); return audio.getDuration(h3) > 0"));

    // A stream short enough to decode at once is shared with a later load.
    EXPECT_EQ("true", g.Results("s = audio.loadStream('short.wav'); return s == audio.loadSound('short.wav')"));

    // Failures: nil and a warning naming the file; a name that is no string
    // loads nothing.
    std::string log;
    EXPECT_EQ("nil nil nil", g.Results("return audio.loadSound('missing.wav'), audio.loadStream('missing.ogg'),"
                                       " audio.loadSound(42 == 0)", &log));
    EXPECT_NE(std::string::npos, log.find("WARNING: "));
    EXPECT_NE(std::string::npos, log.find("audio.loadSound() failed to create sound 'missing.wav'"));
    EXPECT_NE(std::string::npos, log.find("audio.loadStream() failed to create stream 'missing.ogg'"));
}

TEST(AudioHandles, ASoundDisposedWhilePlayingStaysUntilADisposeAfterItStops)
{
    SoundGame g;
    ASSERT_TRUE(g.Tone("tone.wav", 2.0));
    g.Write("main.lua", "h = audio.loadSound('tone.wav'); audio.play(h, { channel = 1 })");
    ASSERT_TRUE(g.Start());
    // The mixer refuses to free data a channel plays; the handle stays good
    // and is no longer shared.
    g.Run("audio.dispose(h)");
    EXPECT_EQ("true true", g.Results("return audio.isChannelPlaying(1), audio.getDuration(h) > 0"));
    EXPECT_EQ("false", g.Results("return audio.loadSound('tone.wav') == h"));
    g.Run("audio.stop(1)");
    g.Run("audio.dispose(h)");
    EXPECT_NE(std::string::npos, g.Try("audio.getDuration(h)").find("invalid sound object"));
}

TEST(AudioPlay, OnCompleteRunsOnceInALaterFrameAfterEveryLoop)
{
    SoundGame g;
    ASSERT_TRUE(g.Tone("tone.wav", 0.2));
    g.Write("main.lua", "events = {}\n"
                        "h = audio.loadSound('tone.wav')\n"
                        "channel, source = audio.play(h, { channel = 3, loops = 2, onComplete = function(e)\n"
                        "    events[#events + 1] = e end })\n"
                        "calledNow = #events\n");
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(g.Start());
    EXPECT_EQ("3 true true 0", g.Results("return channel, source == audio.getSourceFromChannel(3), source ~= 0,"
                                         " calledNow"));
    EXPECT_EQ("true true", g.Results("return audio.isChannelActive(3), audio.isSourcePlaying(source)"));
    ASSERT_TRUE(g.RunUntil("#events > 0"));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    g.RunFrames(5);
    EXPECT_EQ("1 3 true true stopped audio true",
              g.Results("local e = events[1]\n"
                        "return #events, e.channel, e.completed, e.handle == h, e.phase, e.name, e.source == source"));
    // Three plays of 0.2 s (the mixer's thread is on real time; a loaded
    // machine only makes it later).
    EXPECT_LE(0.55, seconds) << "ended before its loops";
}

TEST(AudioPlay, StopAndFadeOutEndChannelsAsNotCompleted)
{
    SoundGame g;
    ASSERT_TRUE(g.Tone("long.wav", 5.0));
    g.Write("main.lua", "events = {}\n"
                        "h = audio.loadSound('long.wav')\n"
                        "local function done(e) events[#events + 1] = e end\n"
                        "audio.play(h, { channel = 1, onComplete = done })\n"
                        "audio.play(h, { channel = 2, onComplete = done })\n");
    ASSERT_TRUE(g.Start());
    EXPECT_EQ("2", g.Results("return audio.usedChannels"));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ("2", g.Results("return audio.fadeOut()"));
    ASSERT_TRUE(g.RunUntil("#events == 2"));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LE(0.8, seconds) << "the fade lasts a second";
    EXPECT_GT(4.0, seconds) << "the fade ends the sound long before its end";
    EXPECT_EQ("false false 0", g.Results("return events[1].completed, events[2].completed, audio.usedChannels"));

    // audio.stop() without arguments stops everything at once; a channel
    // played again after a callback keeps only its new one.
    g.Run("events = {}\n"
          "audio.play(h, { channel = 1, onComplete = function() events[#events + 1] = 'old' end })\n"
          "audio.play(h, { channel = 2 })\n"
          "audio.stop(1)\n"
          "audio.play(h, { channel = 1, onComplete = function() events[#events + 1] = 'new' end })");
    EXPECT_EQ("2", g.Results("return audio.stop()"));
    ASSERT_TRUE(g.RunUntil("#events == 2"));
    g.RunFrames(5);
    EXPECT_EQ("2 old new", g.Results("return #events, events[1], events[2]"));
}

TEST(AudioLibrary, VolumesChannelsAndTheirAnswers)
{
    SoundGame g;
    ASSERT_TRUE(g.Tone("tone.wav", 3.0));
    g.Write("main.lua", "h = audio.loadSound('tone.wav')");
    ASSERT_TRUE(g.Start());

    struct Case
    {
        const char* chunk;
        const char* results;
        const char* logged; // a part of the log, or null for none
    };
    const Case cases[] = {
        { "return audio.totalChannels, audio.countTotalChannels(), audio.freeChannels", "32 32 32", nullptr },
        // A bare number after the volume is no channel: the master is set.
        { "return audio.setVolume(0.5, 2), audio.getVolume(), audio.getVolume({ channel = 2 })", "true 0.5 1",
          nullptr },
        { "return audio.setVolume(0.25, { channel = 2 }), audio.getVolume({ channel = 2 }), audio.getVolume()",
          "true 0.25 0.5", nullptr },
        { "audio.setVolume(0); return audio.getVolume()", "0", nullptr },
        { "audio.setVolume(1); return audio.getVolume()", "1", nullptr },
        { "return audio.setMinVolume(0.1, { channel = 4 }), ('%.3f'):format(audio.getMinVolume({ channel = 4 }))",
          "true 0.100",
          nullptr },
        { "return audio.isChannelActive(40), audio.isChannelActive(0), audio.isSourceActive(0)",
          "false false false", nullptr },
        { "return audio.stop(0)", "0", "audio.stop() called with 0, negative, or no channel/source" },
        { "return audio.stop(nil)", "0", "audio.stop() called with nil. To stop all channels" },
        { "return audio.stop({ channel = 0 })", "0", "audio.stop() called with 0, negative, or no" },
        { "return audio.stop('x')", "", "ERROR: " },
        { "return audio.stopWithDelay(10, nil)", "0", "audio.stopWithDelay() called with nil" },
        { "return audio.seek()", "", "audio.seek() requires parameters" },
        { "return audio.rewind('x')", "", "audio.rewind() called with unexpected parameter type" },
        // A whole-loaded sound keeps no decoder to seek in.
        { "return audio.seek(1000, h), audio.seek(1000, { handle = h })", "false false", nullptr },
        { "return audio.unknownKey", "nil", "Unsupported key: unknownKey in audio library" },
        { "return audio.supportsSessionProperty, audio.MixMode == 0x61636174, audio.PlayAndRecordMixMode == "
          "0x706c6172",
          "true true true", nullptr },
        // A count is kept as given, past the channels there are too; a
        // negative one only asks; a fraction is dropped.
        { "return audio.reserveChannels(40), audio.reserveChannels(-5), audio.countUnreservedFreeChannels(), "
          "audio.findFreeChannel()",
          "40 40 0 0 0", nullptr },
        { "return audio.reserveChannels(2.9), audio.reservedChannels, audio.findFreeChannel()",
          "2 2 3 " , nullptr },
        { "return audio.play(h), audio.usedChannels", "3 ", nullptr },
        { "return audio.getChannelFromSource(audio.getSourceFromChannel(3)), audio.getChannelFromSource(0)", "3 0",
          nullptr },
        { "return audio.pause(), audio.isChannelPaused(3), audio.resume(3), audio.isChannelPlaying(3)",
          "1 true 1 true", nullptr },
        { "audio.setSessionProperty(audio.MixMode)", "", "audio.setSessionProperty() called with incorrect number" },
    };
    for (const Case& c : cases)
    {
        std::string log;
        const std::string results = g.Results(c.chunk, &log);
        if (std::string(c.results).back() == ' ')
        {
            EXPECT_EQ(0u, results.rfind(c.results, 0)) << c.chunk << " gave " << results;
        }
        else
        {
            EXPECT_EQ(c.results, results) << c.chunk;
        }
        if (c.logged)
        {
            EXPECT_NE(std::string::npos, log.find(c.logged)) << c.chunk << " logged: " << log;
        }
        else
        {
            EXPECT_EQ("", log) << c.chunk;
        }
    }
    // Integer arguments are the programmer's: a missing one raises.
    EXPECT_NE("", g.Try("audio.stopWithDelay()"));
    EXPECT_NE("", g.Try("audio.isChannelActive('x')"));
    EXPECT_NE("", g.Try("audio.setVolume(0 / 0)"));
}

TEST(AudioLibrary, WithoutAPlayerEveryFunctionAnswersItsFailureWithALogLine)
{
    SoundGame g;
    ASSERT_TRUE(g.Tone("tone.wav", 0.2));
    g.Write("main.lua", "");
    Kel::Runtime::LoadParameters parameters;
    parameters.launchOptions = Kel::Runtime::kNoAudioLaunchOption;
    ASSERT_EQ(Kel::Runtime::kLoadSuccess, g.Load(parameters));
    struct Case
    {
        const char* chunk;
        const char* results;
    };
    const Case cases[] = {
        { "return audio.loadSound('tone.wav')", "nil" },
        { "return audio.loadStream('tone.wav')", "nil" },
        { "return audio.play(nil)", "0 0" },
        { "return audio.stop()", "0" },
        { "return audio.pause(1)", "0" },
        { "return audio.setVolume(0.5)", "false" },
        { "return audio.getVolume()", "0" },
        { "return audio.fadeOut()", "0" },
        { "return audio.seek(10)", "false" },
        { "return audio.totalChannels", "0" },
        { "return audio.isChannelPlaying(1)", "false" },
        { "return audio.findFreeChannel()", "0 0" },
        { "return audio.reserveChannels(2)", "" },
    };
    for (const Case& c : cases)
    {
        std::string log;
        EXPECT_EQ(c.results, g.Results(c.chunk, &log)) << c.chunk;
        EXPECT_NE(std::string::npos, log.find("with no valid audio player")) << c.chunk << ": " << log;
    }
}

TEST(ALModule, ParametersOnTheMixersContext)
{
    SoundGame g;
    ASSERT_TRUE(g.Tone("tone.wav", 3.0));
    g.Write("main.lua", "");
    ASSERT_TRUE(g.Start());
    // Before the mixer starts there is no context: getters answer 0, not
    // whatever lay in memory.
    EXPECT_EQ("0 0 0 0", g.Results("return al.GetListener(al.GAIN), al.GetListener(al.POSITION)"));
    EXPECT_EQ("0 0 0 0 0 0", g.Results("return al.GetListener(al.ORIENTATION)"));

    g.Run("h = audio.loadSound('tone.wav'); channel, source = audio.play(h)");
    EXPECT_EQ("string 1.1 true", g.Results("return type(al.Get(al.VENDOR)), al._VERSION, al.ILLEGAL_COMMAND == "
                                           "al.INVALID_OPERATION"));
    EXPECT_EQ("0 0 -1 0 1 0", g.Results("return al.GetListener(al.ORIENTATION)"));
    // Orientation is no global parameter: OpenAL refuses it and the six
    // answers stay 0.
    EXPECT_EQ("0 0 0 0 0 0", g.Results("return al.Get(al.ORIENTATION)"));
    EXPECT_EQ("true", g.Results("return al.GetError() ~= al.NO_ERROR"));
    // The mixer's thread makes its own calls on the context meanwhile and
    // reads its errors: the game's error is the game's, every time.
    EXPECT_EQ("0 0", g.Results("local lost, stray = 0, 0\n"
                               "for i = 1, 20000 do\n"
                               "  al.Get(al.ORIENTATION)\n"
                               "  if al.GetError() == al.NO_ERROR then lost = lost + 1 end\n"
                               "  al.GetSource(source, al.PITCH)\n"
                               "  if al.GetError() ~= al.NO_ERROR then stray = stray + 1 end\n"
                               "end\n"
                               "return lost, stray"));
    EXPECT_EQ("2 1 2 3 true",
              g.Results("al.Source(source, al.PITCH, 2); al.Source(source, al.POSITION, 1, 2, 3)\n"
                        "al.Source(source, al.LOOPING, 1)\n"
                        "local x, y, z = al.GetSource(source, al.POSITION)\n"
                        "return al.GetSource(source, al.PITCH), x, y, z, al.GetSource(source, al.LOOPING) == 1"));
    EXPECT_EQ("0", g.Results("return al.GetError()"));
    struct Case
    {
        const char* chunk;
        const char* error;
    };
    const Case cases[] = {
        { "al.GetSource(source, al.ORIENTATION)", "Unhandled parameter type for alGetSource*" },
        { "al.Get(al.FREQUENCY)", "Unhandled parameter type for alGetSource*" },
        { "al.GetListener(al.VENDOR)", "Unhandled parameter type for alGetSource*" },
        { "al.Source(source, al.VENDOR, 1)", "Unhandled parameter type for alSource*" },
        { "al.Listener(al.FREQUENCY, 1)", "Unhandled parameter type for alSource*" },
        { "al.Source(source, al.PITCH)", "bad argument #3" },
    };
    for (const Case& c : cases)
    {
        EXPECT_NE(std::string::npos, g.Try(c.chunk).find(c.error)) << c.chunk << ": " << g.Try(c.chunk);
    }
}
