// Local notifications in the player: kept in the game's store, delivered
// to the game while it is active, shown on the desktop otherwise (a
// private session bus with a recording notification server, or dunst
// under a virtual display), clicked, and surviving a killed process.
#include "PrivateBus.h"

#include "tests/Support/GameFolder.h"
#include "tests/Support/HeadlessGame.h"
#include "tests/Support/RunZolvin.h"
#include "tests/Support/VirtualDisplay.h"

#include "tests/Plugins/LinkedPluginState.h"
#include "tests/Plugins/PluginTestSupport.h"

#include <gtest/gtest.h>

namespace {

using Kel::Test::Output;

using Kel::Test::Contains;
using Kel::Test::GameFolder;
using Kel::Test::PrivateBus;
using Kel::Test::Spawned;

// Prints every notification event; the script ends the run.
const char kListener[] =
    "notifications = require 'plugin.notifications.v2'\n"
    "Runtime:addEventListener( 'notification', function( e )\n"
    "    print( 'event', e.type, e.applicationState, tostring( e.alert ), tostring( e.error ),"
    " tostring( e.custom and e.custom.k ) )\n"
    "end )\n";

// A game whose Info.plist names the plugin's application delegate.
struct Player
{
    // data becomes the player's XDG_DATA_HOME, so the notification store lives there and outlasts
    // each run of the same Player; game holds the game's files and events.txt; work holds the bus,
    // logs and dunst's config.
    GameFolder data, game, work;

    Player()
    {
        game.Write("Info.plist", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                                 "<key>ZolvinDelegates</key><array><string>ZolvinNotificationsDelegate</string>"
                                 "</array></dict></plist>\n");
    }

    // limited: under timeout, which would outlive a player killed by the
    // test as its own child.
    std::string Command(const PrivateBus& bus, const std::string& events, bool limited = true) const
    {
        // Each call rewrites events.txt, so a second run of the same Player follows only the
        // events given to it.
        game.Write("events.txt", events);
        // Each line of events is a time in seconds and an action; the --events file drives the
        // headless player the way a user would.
        return "env " + bus.Environment() + " XDG_DATA_HOME=" + data.Path() + (limited ? " timeout 60 " : " ")
               + KEL_ZOLVIN " --headless --events " + game.Path() + "/events.txt " + game.Path();
    }
    std::string Run(const PrivateBus& bus, const std::string& events) const
    {
        // stderr is merged into the output so the player's warnings, such as the refused sound,
        // can be checked with the printed events.
        return Output(Command(bus, events) + " 2>&1");
    }
    // Rows of the game's notification store.
    std::string Kept() const
    {
        // The glob picks the per-game directory under data/zolvin; with 2>&1 a missing database
        // yields sqlite3's message instead of a count, so the expected count fails rather than
        // passes.
        return Output("sqlite3 \"$(ls -d " + data.Path()
                     + "/zolvin/*/)Library/Application Support/notifications.sqlite3\" "
                       "'SELECT count(*) FROM notifications' 2>&1");
    }
};

// Expands to a bare if, so it must stand as its own statement, before the test uses the bus.
#define KEL_REQUIRE_BUS(bus)                                          \
    if (!(bus).IsRunning()) GTEST_SKIP() << "no dbus-daemon here"

TEST(DesktopNotifications, DueWhileMinimisedTheyShowOnTheDesktopAndAClickReachesTheGameInactive)
{
    Player p;
    PrivateBus bus(p.work.Path());
    KEL_REQUIRE_BUS(bus);
    // The recorder's argument is true only here, the one test that expects a click to reach the
    // game.
    ASSERT_TRUE(bus.StartRecorder(true));
    // A file inside the game, so the shown notification carries its absolute path as sound-file.
    p.game.Write("ding.wav", "RIFF");
    p.game.Write("main.lua", std::string(kListener) +
                 "notifications.registerForPushNotifications()\n"
                 "notifications.scheduleNotification( 1, { alert = { title = 'Dinner', body = 'Soup is ready',"
                 " action = 'Eat' }, sound = 'ding.wav', custom = { k = 'v' } } )\n"
                 "notifications.scheduleNotification( 1.2, { alert = 'Sneaky', sound = '../../etc/passwd' } )\n"
                 "print( 'enabled', tostring( notifications.areNotificationsEnabled() ) )\n");
    // Minimised at 0.3 s, so both notifications, due at 1 s and 1.2 s, fall due while the game is
    // not active; 3.5 s leaves time for the clicks.
    const std::string out = p.Run(bus, "0.3 minimize\n3.5 terminate\n");

    // No push service: the registration's failure, while still active.
    EXPECT_TRUE(Contains(out, "event\tremoteRegistration\tactive\tnil\tRemote notifications are not supported"))
        << out;
    EXPECT_TRUE(Contains(out, "enabled\ttrue")) << out;
    const std::vector<std::string> shown = bus.Recorded();
    ASSERT_EQ(2u, shown.size()) << out;
    EXPECT_TRUE(Contains(shown[0], "\"summary\": \"Dinner\"")) << shown[0];
    EXPECT_TRUE(Contains(shown[0], "\"body\": \"Soup is ready\"")) << shown[0];
    // The default action comes first, then the alert's own action.
    EXPECT_TRUE(Contains(shown[0], "\"actions\": [\"default\", \"Eat\"]")) << shown[0];
    EXPECT_TRUE(Contains(shown[0], "\"sound-file\": \"" + p.game.Path() + "/ding.wav\"")) << shown[0];
    // A sound outside the game is not played.
    EXPECT_TRUE(Contains(shown[1], "\"body\": \"Sneaky\"")) << shown[1];
    EXPECT_FALSE(Contains(shown[1], "sound-file")) << shown[1];
    EXPECT_TRUE(Contains(out, "WARNING: the notification's sound '../../etc/passwd' is no file of the game")) << out;

    // The clicks: local events with the application inactive.
    EXPECT_TRUE(Contains(out, "event\tlocal\tinactive\tSoup is ready\tnil\tv")) << out;
    EXPECT_TRUE(Contains(out, "event\tlocal\tinactive\tSneaky\tnil\tnil")) << out;
    // Shown and clicked notifications leave no rows behind.
    EXPECT_EQ("0\n", p.Kept());
}

TEST(DesktopNotifications, DueWhileActiveTheGameGetsThemAndNothingShows)
{
    Player p;
    PrivateBus bus(p.work.Path());
    KEL_REQUIRE_BUS(bus);
    ASSERT_TRUE(bus.StartRecorder(false));
    p.game.Write("main.lua", std::string(kListener) +
                 "notifications.scheduleNotification( 0.5, { alert = 'Now', badge = 4 } )\n");
    // The game stays active the whole run: due at 0.5 s, ended at 2 s.
    const std::string out = p.Run(bus, "2 terminate\n");
    EXPECT_TRUE(Contains(out, "event\tlocal\tactive\tNow\tnil\tnil")) << out;
    EXPECT_TRUE(bus.Recorded().empty());
}

TEST(DesktopNotifications, AScheduleSurvivesAKilledPlayerAndShowsAtTheNextStart)
{
    Player p;
    PrivateBus bus(p.work.Path());
    KEL_REQUIRE_BUS(bus);
    ASSERT_TRUE(bus.StartRecorder(false));
    // The preference marks the first start, so the second start schedules nothing and the only
    // notification is the one kept from the killed run.
    p.game.Write("main.lua", std::string(kListener) +
                 "if not system.getPreference( 'app', 'scheduled', 'boolean' ) then\n"
                 "    system.setPreferences( 'app', { scheduled = true } )\n"
                 "    notifications.scheduleNotification( 1.5, { alert = 'Missed you' } )\n"
                 "    print( 'scheduled' )\n"
                 "end\n");
    {
        // Unlimited, so SIGKILL reaches the player itself and not a timeout wrapper; the scope
        // ends the spawned process before the store is read.
        Spawned first(p.Command(bus, "30 terminate\n", false), p.work.Path() + "/first.log");
        ASSERT_TRUE(first.WaitFor("scheduled", 30.0)) << first.Output();
        first.Stop(SIGKILL);
    }
    // The kill came before the 1.5 s due time, so the row is still kept.
    EXPECT_EQ("1\n", p.Kept());
    // Two seconds pass the 1.5 s due time before the next start.
    sleep(2); // it falls due while no player runs
    const std::string out = p.Run(bus, "1.5 terminate\n");
    const std::vector<std::string> shown = bus.Recorded();
    ASSERT_EQ(1u, shown.size()) << out;
    EXPECT_TRUE(Contains(shown[0], "\"body\": \"Missed you\"")) << shown[0];
    EXPECT_FALSE(Contains(out, "event\tlocal")) << out; // shown, not delivered
    EXPECT_EQ("0\n", p.Kept());
}

TEST(DesktopNotifications, CancellingAllEmptiesTheStore)
{
    Player p;
    PrivateBus bus(p.work.Path());
    KEL_REQUIRE_BUS(bus);
    // Three are scheduled and the second cancelled by its handle, leaving two rows; the long
    // delays keep all of them from falling due in the 0.5 s run.
    p.game.Write("main.lua", std::string(kListener) +
                 "notifications.scheduleNotification( 100, { alert = 'a' } )\n"
                 "local h = notifications.scheduleNotification( 200, { alert = 'b' } )\n"
                 "notifications.scheduleNotification( 300, { alert = 'c' } )\n"
                 "notifications.cancelNotification( h )\n"
                 "timer.performWithDelay( 100, function() print( 'kept' ) end )\n");
    p.game.Write("cancel.lua", "");
    std::string out = p.Run(bus, "0.5 terminate\n");
    EXPECT_EQ("2\n", p.Kept()) << out;
    // Same Player and data folder, so this run sees the two rows left above; cancelling with no
    // handle removes them all.
    p.game.Write("main.lua", std::string(kListener) + "notifications.cancelNotification()\n");
    out = p.Run(bus, "0.5 terminate\n");
    EXPECT_EQ("0\n", p.Kept()) << out;
}

TEST(DesktopNotifications, DunstShowsThemUnderAVirtualDisplay)
{
    // Zero only when both dunst and dunstctl are on the PATH.
    if (0 != system("command -v dunst >/dev/null 2>&1 && command -v dunstctl >/dev/null 2>&1"))
    {
        GTEST_SKIP() << "no dunst here";
    }
    Kel::Test::VirtualDisplay display;
    if (!display.IsRunning())
    {
        GTEST_SKIP() << "no Xvfb here";
    }
    Player p;
    PrivateBus bus(p.work.Path());
    KEL_REQUIRE_BUS(bus);
    // A timeout of 0 keeps notifications on screen, so they can be counted after the player ends.
    p.work.Write("dunstrc", "[global]\n    timeout = 0\n");
    Spawned dunst("env DISPLAY=" + display.Display() + " " + bus.Environment() + " dunst -config " + p.work.Path()
                      + "/dunstrc",
                  p.work.Path() + "/dunst.log");
    const std::string ctl = "env " + bus.Environment() + " dunstctl ";
    bool up = false;
    // Polls at most 100 times, 100 ms apart, about 10 s, until dunstctl gets an answer from dunst
    // over the bus.
    for (int i = 0; i < 100 && !up; ++i)
    {
        up = Contains(Output(ctl + "is-paused 2>&1"), "false");
        usleep(100000);
    }
    ASSERT_TRUE(up) << dunst.Output();
    p.game.Write("main.lua", std::string(kListener) +
                 "notifications.scheduleNotification( 0.8, { alert = { title = 'Quest', body = 'The dragon woke' } } )\n");
    // Focus is lost at 0.2 s, before the 0.8 s due time, so the notification goes to the desktop
    // instead of the game.
    const std::string out = p.Run(bus, "0.2 focus lost\n2 terminate\n");
    // Only the first character is compared, ignoring what follows the count.
    EXPECT_EQ("1", Output(ctl + "count displayed").substr(0, 1)) << out << dunst.Output();
    // Closing moves the notification into dunst's history, which is then read back for its title
    // and body.
    Output(ctl + "close-all");
    const std::string history = Output(ctl + "history");
    EXPECT_TRUE(Contains(history, "Quest")) << history;
    EXPECT_TRUE(Contains(history, "The dragon woke")) << history;
}

} // namespace
