// audio.OtherAudioIsPlaying answers from the desktop's sound server: a
// private PulseAudio with a null sink, another program (pacat) playing into
// it, and the game's own sound playing there too, which does not count.
#include "StandInDesktop.h"

#include "tests/Host/ProcessHelpers.h"
#include "tests/Support/GameFolder.h"
#include "tests/Support/RunCommand.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

using Kel::Test::GameFolder;
using Kel::Test::PrivateSoundServer;

#define KEL_REQUIRE_SOUND_SERVER(server) \
    if (!(server).IsRunning()) GTEST_SKIP() << "no pulseaudio here"

} // namespace

TEST(OtherAudio, AnotherProgramsSoundIsReportedWhileItPlaysAndTheGamesOwnIsNot)
{
    GameFolder game, work;
    PrivateSoundServer server(work.Path());
    KEL_REQUIRE_SOUND_SERVER(server);
    Kel::Test::RunCommand("sox -n -r 44100 -c 1 -b 16 " + game.Path() + "/tone.wav synth 0.5 sine 440");
    // The game plays its own sound for good, and asks every frame.
    game.Write("main.lua", "audio.play( audio.loadSound( 'tone.wav' ), { loops = -1 } )\n"
                           "local other\n"
                           "Runtime:addEventListener( 'enterFrame', function()\n"
                           "    local o = audio.getSessionProperty( audio.OtherAudioIsPlaying )\n"
                           "    if o ~= other then print( 'other', o ) other = o end\n"
                           "end )\n");
    // The mixer plays through the same server.
    KelTest::Background player({ "--headless", game.Path() },
                               { server.ServerVariable(), "ALSOFT_DRIVERS=pulse", "XDG_DATA_HOME=" + work.Path() });
    ASSERT_GE(server.WaitForStreamOf(player.Pid(), 60.0), 0) << player.Output();
    ASSERT_TRUE(player.WaitFor("other\t0\n", 60.0)) << player.Output();

    std::unique_ptr<Kel::Test::Spawned> other = server.StartPlayer();
    ASSERT_TRUE(other);
    EXPECT_TRUE(player.WaitFor("other\t1\n", 60.0)) << player.Output();
    // A muted program is not heard.
    const int stream = server.StreamOf(other->Pid());
    ASSERT_TRUE(server.Mute(stream, true));
    EXPECT_TRUE(player.WaitForCount("other\t0\n", 2, 60.0)) << player.Output();
    ASSERT_TRUE(server.Mute(stream, false));
    EXPECT_TRUE(player.WaitForCount("other\t1\n", 2, 60.0)) << player.Output();
    // Once it has stopped, only the game's own sound is left playing.
    other.reset();
    EXPECT_TRUE(player.WaitForCount("other\t0\n", 3, 60.0)) << player.Output();
    EXPECT_GE(server.StreamOf(player.Pid()), 0);

    // A signal that lands while the game's Lua code runs (here, asking
    // every frame) interrupts it and the exit status is 1: ended either way,
    // not killed.
    EXPECT_GE(player.Stop(SIGTERM, 60.0), 0) << player.Output();
}

TEST(OtherAudio, WithoutASoundServerNoOtherSoundIsReported)
{
    GameFolder game, work;
    game.Write("main.lua", "print( 'other', audio.getSessionProperty( audio.OtherAudioIsPlaying ) )\n");
    KelTest::Background player({ "--headless", "--frames", "2", game.Path() },
                               { "PULSE_SERVER=unix:" + work.Path() + "/no-server", "XDG_DATA_HOME=" + work.Path() });
    EXPECT_EQ(0, player.Wait(60.0));
    EXPECT_NE(std::string::npos, player.Output().find("other\t0\n")) << player.Output();
    EXPECT_EQ(std::string::npos, player.Output().find("ERROR")) << player.Output();
}
