// system.getInfo's darkMode and reduceMotion follow the desktop's settings,
// read from its settings portal: a stand-in portal on the test's own
// session bus answers the colour scheme and the animations switch, and the
// game reads them back; reduceTransparency and differentiateWithoutColor
// have no desktop setting and stay false.
#include "StandInDesktop.h"

#include "tests/Host/ProcessHelpers.h"
#include "tests/Support/GameFolder.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

using Kel::Test::GameFolder;
using Kel::Test::StandInDesktop;

const char kPrintSettings[] =
    "print( 'settings', system.getInfo( 'darkMode' ), system.getInfo( 'reduceMotion' ),"
    " system.getInfo( 'reduceTransparency' ), system.getInfo( 'differentiateWithoutColor' ) )\n";

#define KEL_REQUIRE_BUS(desktop) \
    if (!(desktop).HasBus()) GTEST_SKIP() << "no dbus-daemon here"

} // namespace

TEST(DesktopSettings, TheGameReadsTheDesktopsStyleAndAnimationSwitch)
{
    struct Case
    {
        const char* services; // desktop_services.py's options; null: no portal
        const char* settings; // darkMode, reduceMotion, reduceTransparency, differentiateWithoutColor
    };
    const Case cases[] = {
        { "--portal --color-scheme 1 --animations false", "true\ttrue\tfalse\tfalse" },
        { "--portal --color-scheme 2 --animations true", "false\tfalse\tfalse\tfalse" },
        // No preference is not dark; an absent switch reduces nothing.
        { "--portal --color-scheme 0", "false\tfalse\tfalse\tfalse" },
        { "--portal --animations false", "false\ttrue\tfalse\tfalse" },
        // A portal from before ReadOne answers Read, one variant deeper.
        { "--old-portal --color-scheme 1 --animations false", "true\ttrue\tfalse\tfalse" },
        // KDE's animation speed, as the text it keeps it in.
        { "--portal --kde-animation-factor 0", "false\ttrue\tfalse\tfalse" },
        { "--portal --kde-animation-factor 0.5", "false\tfalse\tfalse\tfalse" },
        { nullptr, "false\tfalse\tfalse\tfalse" },
    };
    GameFolder game;
    game.Write("main.lua", kPrintSettings);
    for (const Case& c : cases)
    {
        GameFolder work;
        StandInDesktop desktop(work.Path());
        KEL_REQUIRE_BUS(desktop);
        const std::string name = c.services ? c.services : "no portal";
        if (c.services)
        {
            ASSERT_TRUE(desktop.Serve(c.services)) << name;
        }
        KelTest::Background player({ "--headless", "--frames", "2", game.Path() },
                                   { desktop.BusVariable(), "XDG_DATA_HOME=" + work.Path() });
        EXPECT_EQ(0, player.Wait(60.0)) << name;
        const std::string output = player.Output();
        EXPECT_NE(std::string::npos, output.find(std::string("settings\t") + c.settings + "\n")) << name << ": "
                                                                                                  << output;
        EXPECT_EQ(std::string::npos, output.find("ERROR")) << name << ": " << output;
    }
}

TEST(DesktopSettings, WithoutASessionBusNothingIsDarkOrReduced)
{
    GameFolder game, work, runtime;
    game.Write("main.lua", kPrintSettings);
    KelTest::Background player({ "--headless", "--frames", "2", game.Path() },
                               { "DBUS_SESSION_BUS_ADDRESS=", "XDG_RUNTIME_DIR=" + runtime.Path(),
                                 "XDG_DATA_HOME=" + work.Path() });
    EXPECT_EQ(0, player.Wait(60.0));
    EXPECT_NE(std::string::npos, player.Output().find("settings\tfalse\tfalse\tfalse\tfalse\n")) << player.Output();
    EXPECT_EQ(std::string::npos, player.Output().find("ERROR")) << player.Output();
}

TEST(DesktopSettings, AChangeOnTheDesktopReachesTheRunningGame)
{
    GameFolder game, work;
    StandInDesktop desktop(work.Path());
    KEL_REQUIRE_BUS(desktop);
    ASSERT_TRUE(desktop.Serve("--portal --color-scheme 2 --animations true"));
    // The game asks every frame and prints what changed.
    game.Write("main.lua", "local dark, motion\n"
                           "Runtime:addEventListener( 'enterFrame', function()\n"
                           "    local d, m = system.getInfo( 'darkMode' ), system.getInfo( 'reduceMotion' )\n"
                           "    if d ~= dark then print( 'dark', d ) dark = d end\n"
                           "    if m ~= motion then print( 'motion', m ) motion = m end\n"
                           "end )\n");
    KelTest::Background player({ "--headless", game.Path() },
                               { desktop.BusVariable(), "XDG_DATA_HOME=" + work.Path() });
    ASSERT_TRUE(player.WaitFor("dark\tfalse\n", 60.0)) << player.Output();
    ASSERT_TRUE(player.WaitFor("motion\tfalse\n", 60.0)) << player.Output();

    ASSERT_TRUE(desktop.ChangeSetting("org.freedesktop.appearance", "color-scheme", "uint32:1"));
    EXPECT_TRUE(player.WaitFor("dark\ttrue\n", 60.0)) << player.Output();
    ASSERT_TRUE(desktop.ChangeSetting("org.gnome.desktop.interface", "enable-animations", "boolean:false"));
    EXPECT_TRUE(player.WaitFor("motion\ttrue\n", 60.0)) << player.Output();
    ASSERT_TRUE(desktop.ChangeSetting("org.freedesktop.appearance", "color-scheme", "uint32:0"));
    EXPECT_TRUE(player.WaitForCount("dark\tfalse\n", 2, 60.0)) << player.Output();

    // A signal that lands while the game's Lua code runs (here, asking
    // every frame) interrupts it and the exit status is 1: ended either way,
    // not killed.
    EXPECT_GE(player.Stop(SIGTERM, 60.0), 0) << player.Output();
}
