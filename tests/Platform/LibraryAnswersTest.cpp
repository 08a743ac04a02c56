// Values that the platform libraries (native, media, audio) answer in their
// own way rather than with an argument error: a size that is not positive
// (NaN and -inf among them), a listener table that could never be called, a
// channel number beyond the channels or below 1. Each call is run by the
// real runtime and checked for what a game sees: its results, or its
// error, and the report lines it logged. Beside them, the values that stay
// refused, so that the line between the two is kept.
#include "tests/Platform/Media/MediaTestSupport.h"
#include "tests/Platform/PlatformFixture.h"
#include "tests/Support/HeadlessGame.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

using Kel::Test::HeadlessGame;
using KelTest::Reports;
using KelTest::TempTree;

TEST(LibraryAnswers, AValueWithADocumentedAnswerGetsItNotAnArgumentError)
{
    TempTree tree;
    KelTest::DiskAudio disk(tree.Root());
    setenv("ALSOFT_DRIVERS", "null", 1); // read when the mixer's device opens
    ASSERT_TRUE(KelTest::Sox("-n -r 44100 -c 1 -b 16 '" + tree.Game() + "/beep.wav' synth 0.2 sine 880 vol 0.5"));
    ASSERT_TRUE(KelTest::Sox("-n -r 44100 -c 1 -b 16 '" + tree.Game() + "/long.wav' synth 5 sine 440 vol 0.5"));
    tree.Write("game/main.lua", "");
    HeadlessGame game(tree.Game());
    ASSERT_TRUE(game.Start());

    const std::string noCompletion = "(got a table without a 'completion' function)";
    struct Case
    {
        std::string chunk;
        std::string expected; // results, then " | " and the report lines
    };
    const Case cases[] = {
        // native: a width or height that is not positive ends the
        // constructor (newTextBox raises its own error); the web popup logs
        // the size and shows on an empty frame.
        { "return select('#', native.newTextField(0, 0, 0/0, 10))", "0" },
        { "return select('#', native.newMapView(0, 0, 10, -1/0))", "0" },
        { "return select('#', native.newWebView(0, 0, -1/0, 0/0))", "0" },
        { "return select('#', native.newVideo(0, 0, 0/0, 10))", "0" },
        { "return native.newTextBox(0, 0, 0/0, 10)", "error: native.newTextBox() requires width greater than zero" },
        { "return native.newTextBox(0, 0, 10, -1/0)", "error: native.newTextBox() requires height greater than zero" },
        { "return native.showWebPopup(0, 0, 0/0, 10, 'http://127.0.0.1/')",
          " | ERROR: Bad parameters to native.showWebPopup() width (nan) and height (10) must be positive" },
        { "return native.showWebPopup(0, 0, 10, -1/0, 'http://127.0.0.1/')",
          " | ERROR: Bad parameters to native.showWebPopup() width (10) and height (-inf) must be positive" },
        // media: a listener table without its completion function is left
        // out; the sound is made and played all the same.
        { "s = media.newEventSound('beep.wav', {}) return type(s)",
          "userdata | WARNING: media.newEventSound() expects a listener as argument #2 " + noCompletion },
        { "return media.playEventSound(s, { completion = true }) == s",
          "true | WARNING: media.playEventSound() expects a listener as argument #2 " + noCompletion },
        { "return type(media.playEventSound('beep.wav', system.ResourceDirectory, {}))",
          "userdata | WARNING: media.playEventSound() expects a listener as argument #3 " + noCompletion },
        { "media.playSound('beep.wav', {}) media.stopSound()",
          " | WARNING: media.playSound() expects a listener as argument #2 " + noCompletion },
        // audio: a channel number below 1 (-inf too) is all channels, where
        // stop and stopWithDelay warn and stop nothing; one past the
        // channels (inf too) is a channel the mixer does not have.
        { "h = audio.loadSound('long.wav') return audio.play(h, { channel = 1, loops = -1 })", "1 1" },
        { "return audio.stop(-1/0), audio.isChannelPlaying(1)",
          "0 true | WARNING: audio.stop() called with 0, negative, or no channel/source. To stop all channels, call "
          "audio.stop() with no parameters" },
        { "return audio.stopWithDelay(10, -1/0), audio.isChannelPlaying(1)",
          "0 true | WARNING: audio.stopWithDelay() called with 0, negative, or no channel/source. To stop all "
          "channels, call audio.stopWithDelay() with no parameters" },
        { "return audio.stop(1/0), audio.stop(1e10), audio.stopWithDelay(10, 1/0), audio.isChannelPlaying(1)",
          "0 0 0 true" },
        { "return audio.pause(1/0), audio.isChannelPaused(1), audio.pause(-1/0), audio.isChannelPaused(1)",
          "0 false 1 true" },
        { "return audio.resume(1e300), audio.resume(-1/0), audio.isChannelPlaying(1)", "0 1 true" },
        { "return audio.seek(0, 1/0), audio.rewind(1/0), audio.isChannelPlaying(1)", "false false true" },
        // Refused as before: what is no number, a positive infinity or NaN
        // where a position, size or channel is read.
        { "return pcall(native.newTextField, 0, 0, 1/0, 10)",
          "false test.lua:1: bad argument #3 to 'newTextField' (finite number expected, got inf)" },
        { "return pcall(native.newTextField, 0, 0, 'wide', 10)",
          "false test.lua:1: bad argument #3 to 'newTextField' (number expected, got string)" },
        { "native.showWebPopup(0/0, 0, 10, 10, 'http://127.0.0.1/')",
          "error: test.lua:1: bad argument #1 to 'showWebPopup' (finite number expected, got nan)" },
        { "audio.stop(0/0)", "error: test.lua:1: bad argument #1 to 'stop' (finite number expected, got nan)" },
        { "audio.pause(0/0)", "error: test.lua:1: bad argument #1 to 'pause' (finite number expected, got nan)" },
    };
    for (const Case& c : cases)
    {
        std::string log;
        const std::string results = game.Results(c.chunk, &log);
        const std::string reports = Reports(log);
        const std::string answer = reports.empty() ? results : results + " | " + reports.substr(0, reports.size() - 1);
        EXPECT_EQ(c.expected, answer) << c.chunk;
    }
    game.Run("audio.stop()");
}
