// system.setIdleTimer keeps the desktop's screen awake: the player asks the
// session's screen saver (a stand-in that records every call, on the
// test's own session bus) to hold off while the game has the idle timer
// off, and lets it go when the game turns it back on or ends.
#include "StandInDesktop.h"

#include "tests/Host/ProcessHelpers.h"
#include "tests/Support/GameFolder.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

using Kel::Test::GameFolder;
using Kel::Test::StandInDesktop;
using Strings = std::vector<std::string>;

const char kInfoPlist[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                          "<key>CFBundleDisplayName</key><string>Star Hopper</string></dict></plist>\n";

std::string Inhibit(int cookie)
{
    return "{\"call\": \"Inhibit\", \"app\": \"Star Hopper\", \"reason\": \"Playing a game\", \"cookie\": "
           + std::to_string(cookie) + "}";
}

std::string UnInhibit(int cookie)
{
    return "{\"call\": \"UnInhibit\", \"cookie\": " + std::to_string(cookie) + ", \"known\": true}";
}

struct Player
{
    GameFolder game, work;
    StandInDesktop desktop{ work.Path() };

    Player() { game.Write("Info.plist", kInfoPlist); }

    std::vector<std::string> Environment() const
    {
        return { desktop.BusVariable(), "XDG_DATA_HOME=" + work.Path() };
    }
};

#define KEL_REQUIRE_BUS(desktop) \
    if (!(desktop).HasBus()) GTEST_SKIP() << "no dbus-daemon here"

} // namespace

TEST(IdleTimer, OffHoldsTheScreenSaverUntilTheGameTurnsItBackOnOrEnds)
{
    Player p;
    KEL_REQUIRE_BUS(p.desktop);
    ASSERT_TRUE(p.desktop.Serve("--screensaver"));
    // Asked twice, held once; on at frame 5, off again at frame 10, and the
    // game ends with it off.
    p.game.Write("main.lua", "system.setIdleTimer( false )\n"
                             "system.setIdleTimer( false )\n"
                             "print( 'idle', system.getIdleTimer() )\n"
                             "local frame = 0\n"
                             "Runtime:addEventListener( 'enterFrame', function()\n"
                             "    frame = frame + 1\n"
                             "    if frame == 5 or frame == 10 then\n"
                             "        system.setIdleTimer( frame == 5 )\n"
                             "        print( 'idle', system.getIdleTimer() )\n"
                             "    end\n"
                             "end )\n");
    KelTest::Background player({ "--headless", "--frames", "20", p.game.Path() }, p.Environment());
    ASSERT_EQ(0, player.Wait(120.0)) << player.Output();
    EXPECT_EQ(3u, KelTest::Count(player.Output(), "idle\t"));
    EXPECT_NE(std::string::npos, player.Output().find("idle\tfalse\nidle\ttrue\nidle\tfalse\n")) << player.Output();
    // Each hold is let go with its own cookie, the last one at the end of
    // the game, before its connection closed ("gone" would say the
    // service had to drop it).
    EXPECT_EQ((Strings{ Inhibit(42), UnInhibit(42), Inhibit(43), UnInhibit(43) }), p.desktop.Recorded());
}

TEST(IdleTimer, AGameEndedBySignalLetsTheScreenSaverGo)
{
    Player p;
    KEL_REQUIRE_BUS(p.desktop);
    ASSERT_TRUE(p.desktop.Serve("--screensaver"));
    p.game.Write("main.lua", "system.setIdleTimer( false )\nprint( 'held' )\n");
    KelTest::Background player({ "--headless", p.game.Path() }, p.Environment());
    ASSERT_TRUE(player.WaitFor("held", 60.0)) << player.Output();
    EXPECT_EQ((Strings{ Inhibit(42) }), p.desktop.Recorded());
    EXPECT_EQ(0, player.Stop(SIGTERM, 60.0)) << player.Output();
    EXPECT_EQ((Strings{ Inhibit(42), UnInhibit(42) }), p.desktop.Recorded());
}

TEST(IdleTimer, WithoutAScreenSaverTheGameKeepsItsAnswerAndNothingComplains)
{
    Player p;
    KEL_REQUIRE_BUS(p.desktop);
    GameFolder empty;
    struct Case
    {
        const char* name;
        std::vector<std::string> environment;
    };
    // A session bus with nobody serving the screen saver on it, and a
    // session with no bus at all (nor one to be found in its runtime
    // folder).
    const Case cases[] = {
        { "bus without a screen saver", p.Environment() },
        { "no bus", { "DBUS_SESSION_BUS_ADDRESS=", "XDG_RUNTIME_DIR=" + empty.Path(), "XDG_DATA_HOME=" + p.work.Path() } },
    };
    p.game.Write("main.lua", "system.setIdleTimer( false )\n"
                             "print( 'idle', system.getIdleTimer() )\n"
                             "system.setIdleTimer( true )\n"
                             "print( 'idle', system.getIdleTimer() )\n");
    for (const Case& c : cases)
    {
        KelTest::Background player({ "--headless", "--frames", "3", p.game.Path() }, c.environment);
        EXPECT_EQ(0, player.Wait(60.0)) << c.name;
        const std::string output = player.Output();
        EXPECT_NE(std::string::npos, output.find("idle\tfalse\nidle\ttrue\n")) << c.name << ": " << output;
        EXPECT_EQ(std::string::npos, output.find("ERROR")) << c.name << ": " << output;
        EXPECT_EQ(std::string::npos, output.find("WARNING")) << c.name << ": " << output;
    }
}
