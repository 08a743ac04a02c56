// The `media` Lua library as a game sees it: its constants, the answers of
// the functions whose host object is absent, event sounds and the streamed
// sound driven from Lua (heard through SDL's disk driver), the volume clamp,
// save's missing file, and the recorder: where a relative name goes and what
// a rate out of range does.
#include "tests/Platform/Media/MediaTestSupport.h"
#include "tests/Platform/PlatformFixture.h"
#include "tests/Support/HeadlessGame.h"

#include "Lua/Lua.h"
#include "Platform/PlatformAudioRecorder.h"

#include <gtest/gtest.h>

extern "C" {
#include "lua.h"
}

#include <memory>
#include <string>

using Kel::Test::HeadlessGame;
using KelTest::TempTree;

namespace {

// Whether the log holds a line with prefix ("WARNING: ", "ERROR: ") before
// the script position and the message after it.
bool HasLine(const std::string& log, const std::string& prefix, const std::string& message)
{
    // Only the first occurrence of the message is examined. The prefix must lie between the start
    // of that line and the message, so "WARNING: main.lua:3: failed ..." matches the prefix
    // "WARNING: ". A warning on an earlier line does not count.
    const size_t at = log.find(message);
    if (std::string::npos == at)
    {
        return false;
    }
    // The search runs back from the message's own position. npos means the message sits on the
    // log's first line, so the prefix is looked for from offset 0.
    const size_t lineStart = log.rfind('\n', at);
    const size_t from = std::string::npos == lineStart ? 0 : lineStart + 1;
    return log.substr(from, at - from).find(prefix) != std::string::npos;
}

// Both suites below share this fixture. It holds a temporary tree whose main.lua defines onDone,
// the disk audio set up in that tree, and a headless game already started from it.
class MediaGame : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The disk audio is made before the game, so it is in place when the game starts.
        disk.reset(new KelTest::DiskAudio(tree.Root()));
        // onDone counts its calls in completions and keeps the event's name in lastName. These are
        // the globals the tests read back to see which listeners ran.
        tree.Write("game/main.lua", "completions = 0 function onDone(e) completions = completions + 1 "
                                    "lastName = e.name end");
        game.reset(new HeadlessGame(tree.Game()));
        ASSERT_TRUE(game->Start());
        // The documents folder is kept so recording paths can be compared with it.
        documents = game->Platform().GetDocumentsDirectory(nullptr).GetString();
    }
    void TearDown() override
    {
        // The game is destroyed first, while the tree and disk audio it uses still exist.
        game.reset();
    }

    // The recorder held by a Lua global.
    Kel::PlatformAudioRecorder* Recorder(const char* global)
    {
        // The global is read onto the stack, converted, then popped, so the Lua stack is left as
        // it was found.
        lua_State* L = game->L();
        lua_getglobal(L, global);
        void* recorder = Kel::Lua::ToUserdata(L, -1);
        lua_pop(L, 1);
        return static_cast<Kel::PlatformAudioRecorder*>(recorder);
    }

    TempTree tree;
    std::unique_ptr<KelTest::DiskAudio> disk;
    std::unique_ptr<HeadlessGame> game;
    std::string documents;
};

} // namespace

using MediaLibrary = MediaGame;
using MediaLibrarySound = MediaGame;

TEST_F(MediaLibrary, ConstantsAndTheAnswersWithoutAHostObject)
{
    // The four sources are userdata constants, each different from the others. hasSource answers
    // with exactly two values, both false, for the camera.
    game->ExpectAll("", {
        "type(media.PhotoLibrary) == 'userdata' and type(media.RemoteSource) == 'userdata'",
        "media.PhotoLibrary ~= media.Camera and media.Camera ~= media.SavedPhotosAlbum",
        "media.SavedPhotosAlbum ~= media.RemoteSource",
        "select('#', media.hasSource(media.Camera)) == 2",
        "media.hasSource(media.Camera) == false and select(2, media.hasSource(media.Camera)) == false",
    });
    // No picker or video player on this host: the calls do nothing and keep
    // the game running.
    for (const char* call : {
             "media.selectPhoto({ mediaSource = media.PhotoLibrary, listener = onDone })",
             "media.capturePhoto({ listener = onDone, destination = { baseDir = system.DocumentsDirectory, "
             "filename = 'a.png' } })",
             "media.show(media.Camera, onDone)",
             "media.selectVideo({ listener = onDone })",
             "media.playVideo('intro.mp4', false, onDone)",
             "media.playVideo('http://127.0.0.1/a.mp4', media.RemoteSource, true, onDone)",
         })
    {
        // Each call must return without a Lua error. That the listener never runs is checked after
        // the frames below.
        EXPECT_EQ("", game->Try(call)) << call;
    }
    // Three frames give any queued completion the chance to be delivered, yet completions must
    // stay 0.
    game->RunFrames(3);
    EXPECT_EQ(0, game->Number("completions"));

    std::string log;
    // An unknown preferredQuality only warns and falls back to 'low'. A known one such as 'high'
    // logs nothing.
    EXPECT_EQ("", game->Try("media.captureVideo({ preferredQuality = 'superb', listener = onDone })", &log));
    EXPECT_TRUE(HasLine(log, "WARNING: ", "media.captureVideo() quality 'superb' is not recognized.  Defaulting to 'low'"))
        << log;
    log.clear();
    EXPECT_EQ("", game->Try("media.captureVideo({ preferredQuality = 'high' })", &log));
    EXPECT_EQ("", log);
}

TEST_F(MediaLibrary, MissingFilesLogAndMakeNothing)
{
    // Each case holds a chunk, the log prefix and message it must produce, or null for both when
    // the call must log nothing at all.
    struct Case
    {
        const char* chunk;
        const char* prefix;
        const char* logged; // null: nothing
    };
    const Case cases[] = {
        { "result = media.newEventSound('nothere.wav')", "WARNING: ", "failed to create event sound 'nothere.wav'" },
        { "result = media.newEventSound({})", nullptr, nullptr },
        { "result = media.newEventSound(nil)", nullptr, nullptr },
        { "result = media.newEventSound(true, system.DocumentsDirectory)", nullptr, nullptr },
        { "result = media.playEventSound('nothere.wav', system.DocumentsDirectory)",
          "WARNING: ", "failed to create event sound 'nothere.wav'" },
        { "result = media.save('nothere.png', system.DocumentsDirectory)",
          "ERROR: ", "media.save() file 'nothere.png' does not exist" },
    };
    for (const Case& c : cases)
    {
        std::string log;
        // The chunk is prefixed with "result = 1 ", so a nil result proves the call itself
        // returned nil rather than leaving an earlier value in place.
        EXPECT_EQ("", game->Try(std::string("result = 1 ") + c.chunk, &log)) << c.chunk;
        EXPECT_EQ("nil", game->Eval("result")) << c.chunk;
        if (c.logged)
        {
            EXPECT_TRUE(HasLine(log, c.prefix, c.logged)) << c.chunk << ": " << log;
        }
        else
        {
            // Wrong argument types (a table, nil, a boolean) give nil without a single log line.
            EXPECT_EQ("", log) << c.chunk;
        }
    }
}

TEST_F(MediaLibrary, SoundVolumeIsClampedToZeroToOne)
{
    // Each pair is a value set and the volume read back: 0.25 stays, 1.5 clamps to 1, -2 clamps to
    // 0, and 1/0 (infinity in Lua) clamps to 1.
    const struct { const char* set; double got; } cases[] = {
        { "0.25", 0.25 }, { "1.5", 1.0 }, { "-2", 0.0 }, { "1/0", 1.0 },
    };
    for (const auto& c : cases)
    {
        game->Run(std::string("media.setSoundVolume(") + c.set + ")");
        EXPECT_DOUBLE_EQ(c.got, game->Number("media.getSoundVolume()")) << c.set;
    }
    // NaN has no place in the range, so it raises an error, just as a non-number string does.
    EXPECT_NE("", game->Try("media.setSoundVolume(0/0)")) << "NaN is refused";
    EXPECT_NE("", game->Try("media.setSoundVolume('loud')"));
}

TEST_F(MediaLibrary, ARelativeRecordingGoesToTheDocumentsFolder)
{
    // Three recordings are made: a bare name, an absolute path inside documents, and no name at
    // all.
    game->Run("r1 = media.newRecording('take.aif') "
              "r2 = media.newRecording('" + documents + "/abs.aif') "
              "r3 = media.newRecording()");
    ASSERT_NE(nullptr, Recorder("r1"));
    // The relative name is joined to the documents folder with a slash. The absolute path is kept
    // exactly as given.
    EXPECT_EQ(documents + "/take.aif", Recorder("r1")->GetFilePath());
    ASSERT_NE(nullptr, Recorder("r2"));
    EXPECT_EQ(documents + "/abs.aif", Recorder("r2")->GetFilePath());
    // No name still yields a recorder.
    ASSERT_NE(nullptr, Recorder("r3")) << "a recorder for level metering";

    // A new recorder starts at 44100 Hz and is not recording. An unknown field reads as nil rather
    // than raising.
    game->ExpectAll("", {
        "r1:getSampleRate() == 44100",
        "r1:isRecording() == false",
        "r1.nothing == nil",
    });
}

TEST_F(MediaLibrary, SetSampleRateTruncatesAndRefusesRatesOutOfRange)
{
    game->Run("r = media.newRecording('rate.aif')");
    // 22050.7 is truncated, not rounded, to 22050.
    game->Run("r:setSampleRate(22050.7)");
    EXPECT_EQ(22050, game->Number("r:getSampleRate()"));
    // 0 and -8000 are too low, 0/0 and 1/0 are not finite, 192001 is above the top, and 0.5
    // truncates to 0. Each of these warns and keeps the previous 22050.
    for (const char* rate : { "0", "-8000", "0/0", "1/0", "192001", "0.5" })
    {
        std::string log;
        EXPECT_EQ("", game->Try(std::string("r:setSampleRate(") + rate + ")", &log)) << rate;
        EXPECT_TRUE(HasLine(log, "WARNING: ", "the rate stays 22050")) << rate << ": " << log;
        EXPECT_EQ(22050, game->Number("r:getSampleRate()")) << rate;
    }
    // 192000 is accepted, so the upper bound is inclusive.
    game->Run("r:setSampleRate(192000)");
    EXPECT_EQ(192000, game->Number("r:getSampleRate()"));
    EXPECT_NE("", game->Try("r:setSampleRate('fast')"));
    // A dot call with a table in place of the recorder raises an error.
    EXPECT_NE("", game->Try("r.setSampleRate({}, 8000)")) << "a method needs its recorder";
}

// Real time: the suite runs alone.
TEST_F(MediaLibrarySound, EventSoundsAndThePlayedSoundReportTheirCompletions)
{
    const std::string beep = tree.Root() + "/game/beep.wav";
    // sox writes 0.2 s of 880 Hz mono into the game folder, so the name 'beep.wav' resolves in
    // system.ResourceDirectory.
    ASSERT_TRUE(KelTest::Sox("-n -r 44100 -c 1 -b 16 '" + beep + "' synth 0.2 sine 880 vol 0.5"));
    KelTest::OutputHeldOpen output;

    // A table listener without its completion function is left out at the
    // call, with a warning: the sound plays, and its end calls nothing and
    // reports nothing (the table could never have been called).
    const std::string noListener = " (got a table without a 'completion' function)";
    // s is a single event sound, reused by the next two blocks.
    game->Run("s = media.newEventSound('beep.wav')");
    {
        Kel::Test::LogCapture capture;
        // This listener is an empty table. The next call's is a table whose completion is a
        // number. Both are dropped with a warning naming the argument's position.
        EXPECT_EQ("", game->Try("media.playEventSound(s, {})"));
        EXPECT_EQ("", game->Try("media.playEventSound('beep.wav', system.ResourceDirectory, { completion = 1 })"));
        // Two seconds outlasts both 0.2 s plays, yet completions must still be 0.
        KelTest::Pump(game.get(), 2.0);
        const std::string log = capture.Take();
        EXPECT_TRUE(HasLine(log, "WARNING: ", "media.playEventSound() expects a listener as argument #2" + noListener))
            << log;
        EXPECT_TRUE(HasLine(log, "WARNING: ", "media.playEventSound() expects a listener as argument #3" + noListener))
            << log;
        EXPECT_EQ(std::string::npos, log.find("ERROR")) << log;
        EXPECT_EQ(0, game->Number("completions"));
    }

    // playEventSound of a sound sets its listener anew (none: released).
    game->Run("media.playEventSound(s, onDone)");
    // After being played, s is still the same userdata sound.
    EXPECT_EQ("userdata", game->Eval("type(s)"));
    // The listener given at play time is called once, with an event named "completion".
    ASSERT_TRUE(KelTest::Pump(game.get(), 20.0, [&] { return 1 == game->Number("completions"); }));
    EXPECT_EQ("completion", game->Eval("lastName"));

    // Played by name: a new sound with its listener, answered.
    game->Run("s2 = media.playEventSound('beep.wav', system.ResourceDirectory, onDone)");
    // Played by name, the call returns the new sound object.
    EXPECT_EQ("userdata", game->Eval("type(s2)"));
    ASSERT_TRUE(KelTest::Pump(game.get(), 20.0, [&] { return 2 == game->Number("completions"); }));

    // The streamed sound with a listener completes once; looping drops it.
    game->Run("media.playSound('beep.wav', onDone)");
    ASSERT_TRUE(KelTest::Pump(game.get(), 20.0, [&] { return 3 == game->Number("completions"); }));
    // A looping play is stopped after a second and must add no completion to the three so far.
    game->Run("media.playSound('beep.wav', true)");
    KelTest::Pump(game.get(), 1.0);
    game->Run("media.stopSound()");
    KelTest::Pump(game.get(), 0.3);
    EXPECT_EQ(3, game->Number("completions"));

    std::string log;
    // A missing file warns and names the path as it was given.
    game->Try("media.playSound('missing.wav', onDone)", &log);
    EXPECT_TRUE(HasLine(log, "WARNING: ", "media.playSound() could not load sound from path 'missing.wav'")) << log;
}
