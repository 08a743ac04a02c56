// plugin.notifications.v2 over a scripted notifications client: what the
// library asks of the client, the notifications it makes from a game's
// arguments, and what it says to bad ones.
#include "plugins/notifications/MNotificationsClient.h"

#include "tests/Support/HeadlessGame.h"
#include "tests/Support/RunZolvin.h"

#include "ZolvinPlugin.h"
#include "PluginInterface/ZolvinValueRecord.h"

#include "tests/Plugins/PluginTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <memory>
#include <vector>

// The same linked opener; SetUp preloads it into each game.
extern "C" int luaopen_plugin_notifications_v2(lua_State* L);

namespace {

using Kel::Test::Contains;
using Kel::Test::HeadlessGame;
using Zolvin::MNotificationsClient;

// Records every call the library makes; authorization is granted at once, scheduled notifications
// are retained and released in the destructor, and cancelled ones are kept only for comparison,
// without a reference.
class ScriptedClient : public MNotificationsClient
{
public:
    ~ScriptedClient() override
    {
        for (ZolvinValue n : scheduled)
        {
            ZolvinValueRelease(n);
        }
    }
    void RequestAuthorization(int options, std::function<void(bool)> answer) override
    {
        authorizations.push_back(options);
        answer(true);
    }
    void RegisterUserNotificationSettings(int types) override { settings.push_back(types); }
    bool AreNotificationsEnabled() override { return enabled; }
    void RegisterForRemoteNotifications() override { ++remoteRegistrations; }
    bool ScheduleLocalNotification(ZolvinValue n) override
    {
        scheduled.push_back(ZolvinValueRetain(n));
        return true;
    }
    void CancelLocalNotification(ZolvinValue n) override { cancelled.push_back(n); }
    void CancelAllLocalNotifications() override { ++cancelledAll; }
    void SetApplicationIconBadgeNumber(long number) override { badge = number; }

    std::vector<int> authorizations, settings;
    bool enabled = false;
    int remoteRegistrations = 0;
    std::vector<ZolvinValue> scheduled, cancelled;
    int cancelledAll = 0;
    // Starts at -7 so that a badge the library never set can be told from one set to 0.
    long badge = -7;
};

// Reads a dictionary entry as a number.
double Number(ZolvinValue n, const char* key)
{
    return ZolvinValueGetNumber(ZolvinValueDictionaryGetString(n, key));
}

std::string Text(ZolvinValue n, const char* key)
{
    // Yields "(none)" when the key has no string value.
    const char* s = ZolvinValueGetString(ZolvinValueDictionaryGetString(n, key), nullptr);
    return s ? s : "(none)";
}

class NotificationsLibrary : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The client is installed before the plugin is preloaded; TearDown destroys the game
        // before uninstalling it, so the client is still installed while the game shuts down.
        MNotificationsClient::Install(&fClient);
        KelTest::PreloadLinkedPlugin(fGame, "plugin.notifications.v2", luaopen_plugin_notifications_v2);
    }
    void TearDown() override
    {
        fGame.Destroy();
        MNotificationsClient::Install(nullptr);
    }

    // Writes config.lua only when a configuration is given, then a main.lua that loads the
    // library.
    bool Start(const std::string& config = "")
    {
        if (!config.empty())
        {
            fGame.Write("config.lua", config);
        }
        fGame.Write("main.lua", "notifications = require 'plugin.notifications.v2'\n");
        return fGame.Start();
    }

    // Declared before fGame, so it is destroyed after it.
    ScriptedClient fClient;
    HeadlessGame fGame;
};

TEST_F(NotificationsLibrary, RegistrationAsksForTheConfiguredTypesAndLeavesTheConfigurationAsItWas)
{
    struct Case
    {
        const char* types;
        int options;
    };
    const Case cases[] = {
        { "{ 'alert', 'badge' }", 5 }, { "{ 'alert', 'badge', 'sound' }", 7 }, { "{ 'unknown' }", 0 },
        { "{ {}, true, 'sound' }", 2 }, { "nil", 0 },
    };
    for (const Case& c : cases)
    {
        // Each case needs its own game because each writes its own config.lua; the shared client's
        // record is cleared first.
        HeadlessGame g;
        KelTest::PreloadLinkedPlugin(g, "plugin.notifications.v2", luaopen_plugin_notifications_v2);
        g.Write("config.lua", std::string("application = { notification = { iphone = { types = ") + c.types + " } } }\n");
        g.Write("main.lua", "notifications = require 'plugin.notifications.v2'\n");
        ASSERT_TRUE(g.Start());
        fClient.authorizations.clear();
        // The game overwrites the global application before registering, so the checks below show
        // that reading the configuration restored it.
        g.Run("application = 'the game s own'\nnotifications.registerForPushNotifications()");
        ASSERT_EQ(1u, fClient.authorizations.size()) << c.types;
        EXPECT_EQ(c.options, fClient.authorizations[0]) << c.types;
        // The module was loaded only to be read: the game's own global is
        // back, and the module forgotten.
        EXPECT_EQ("the game s own", g.Eval("application")) << c.types;
        EXPECT_EQ("nil", g.Eval("package.loaded.config")) << c.types;
    }
    // A configuration the game required itself stays.
    HeadlessGame g;
    KelTest::PreloadLinkedPlugin(g, "plugin.notifications.v2", luaopen_plugin_notifications_v2);
    g.Write("config.lua", "application = { notification = { iphone = { types = { 'badge' } } } }\n");
    g.Write("main.lua", "notifications = require 'plugin.notifications.v2'\nrequire 'config'\n");
    ASSERT_TRUE(g.Start());
    g.Run("notifications.registerForPushNotifications()");
    // The types { 'badge' } give option 1.
    EXPECT_EQ(1, fClient.authorizations.back());
    EXPECT_EQ("table", g.Eval("type( application )"));
    EXPECT_EQ("true", g.Eval("package.loaded.config"));
}

TEST_F(NotificationsLibrary, RegistrationOptionsAreCheckedAndLogged)
{
    ASSERT_TRUE(Start());
    struct Case
    {
        const char* call;
        const char* logged; // "" for nothing
        bool registers;
    };
    // Each case gives the call, the text expected in the log and whether
    // RegisterForRemoteNotifications was reached: useFCM true is logged as an error yet still
    // registers, while any rejected option stops the registration.
    const Case cases[] = {
        { "notifications.registerForPushNotifications( { useFCM = false } )", "", true },
        { "notifications.registerForPushNotifications( { useFCM = true } )",
          "ERROR: test.lua:1: notifications.registerForPushNotifications( [ options ] ), options.useFCM is true but no "
          "Firebase framework is linked!", true },
        { "notifications.registerForPushNotifications( { other = 1 } )", "Invalid option 'other'", false },
        { "notifications.registerForPushNotifications( { [3] = 1 } )", "Invalid option '3'", false },
        { "notifications.registerForPushNotifications( { useFCM = 'yes' } )",
          "options.useFCM (boolean) expected, got string", false },
        { "notifications.registerForPushNotifications( 'x' )", "options table expected, got string", false },
        { "notifications.registerForPushNotifications( nil, 2 )", "Expected 0 or 1 argument, got 2", false },
    };
    for (const Case& c : cases)
    {
        const int before = fClient.remoteRegistrations;
        std::string log;
        // An empty result means no Lua error was raised: every problem here is only logged.
        EXPECT_EQ("", fGame.Try(c.call, &log)) << c.call;
        if (*c.logged)
        {
            EXPECT_TRUE(Contains(log, c.logged)) << c.call << "\n" << log;
        }
        else
        {
            // When nothing is expected, the log must hold no ERROR line.
            EXPECT_FALSE(Contains(log, "ERROR")) << c.call << "\n" << log;
        }
        EXPECT_EQ(c.registers ? before + 1 : before, fClient.remoteRegistrations) << c.call;
    }
}

TEST_F(NotificationsLibrary, ScheduledNotificationsCarryTheirDateAndOptions)
{
    ASSERT_TRUE(Start());
    const time_t now = time(nullptr);
    struct tm local = {};
    localtime_r(&now, &local);
    // The first day of the current local month in 2030 at 00:00:00 UTC, what the invalid month 13
    // falls back to.
    const double thisMonth2030 = []() {
        const time_t t = time(nullptr);
        struct tm l = {};
        localtime_r(&t, &l);
        struct tm u = {};
        u.tm_year = 2030 - 1900;
        u.tm_mon = l.tm_mon;
        u.tm_mday = 1;
        return (double)timegm(&u);
    }();
    // Four schedules: 60 seconds from now, a date with month 13, a date whose fields overflow, and
    // one whose values are too large to be integers.
    fGame.Run("h1 = notifications.scheduleNotification( 60, { alert = 'Hi', badge = 2.9, sound = 'ding.wav',"
              " custom = { level = 3, list = { 'a', 'b' } } } )\n"
              "h2 = notifications.scheduleNotification( { year = 2030, month = 13, day = 1 },"
              " { alert = { title = 'T', body = 'B', action = 'Play', launchImage = 'L.png' }, badge = -1.5 } )\n"
              "h3 = notifications.scheduleNotification( { year = 2030, month = 2, day = 30, hour = 25, min = 1e300,"
              " sec = '5' } )\n"
              "h4 = notifications.scheduleNotification( { year = 1e100, month = 0/0, day = -1e20 }, { badge = 'x' } )");
    ASSERT_EQ(4u, fClient.scheduled.size());
    ZolvinValue n1 = fClient.scheduled[0], n2 = fClient.scheduled[1], n3 = fClient.scheduled[2], n4 = fClient.scheduled[3];
    // Five seconds of slack cover the time taken between reading now and scheduling.
    EXPECT_NEAR((double)now + 60.0, Number(n1, MNotificationsClient::kFireDateKey), 5.0);
    EXPECT_EQ("Hi", Text(n1, MNotificationsClient::kAlertBodyKey));
    EXPECT_EQ(2.0, Number(n1, MNotificationsClient::kBadgeKey));
    EXPECT_EQ("ding.wav", Text(n1, MNotificationsClient::kSoundNameKey));
    ZolvinValue custom = ZolvinValueDictionaryGetString(n1, MNotificationsClient::kUserInfoKey);
    EXPECT_EQ(3.0, ZolvinValueGetNumber(ZolvinValueDictionaryGetString(custom, "level")));

    // Month 13 is no month: the current one, at 00:00:00 UTC.
    EXPECT_EQ(thisMonth2030, Number(n2, MNotificationsClient::kFireDateKey));
    EXPECT_EQ("T", Text(n2, MNotificationsClient::kAlertTitleKey));
    EXPECT_EQ("B", Text(n2, MNotificationsClient::kAlertBodyKey));
    EXPECT_EQ("Play", Text(n2, MNotificationsClient::kAlertActionKey));
    EXPECT_EQ("L.png", Text(n2, MNotificationsClient::kAlertLaunchImageKey));
    EXPECT_EQ(-1.0, Number(n2, MNotificationsClient::kBadgeKey));

    // February 30th at 25:00 carries over; a minute past the integers
    // counts as absent (0); a string second converts.
    struct tm u3 = {};
    u3.tm_year = 2030 - 1900;
    // tm_mon counts from 0, so 2 is March: February 30th, 2030 is March 2nd, and hour 25 moves it
    // to March 3rd at 01:00, plus the 5 seconds from '5'.
    u3.tm_mon = 2;
    u3.tm_mday = 3;
    u3.tm_hour = 1;
    u3.tm_sec = 5;
    EXPECT_EQ((double)timegm(&u3), Number(n3, MNotificationsClient::kFireDateKey));
    EXPECT_EQ("(none)", Text(n3, MNotificationsClient::kAlertBodyKey));

    // Values past the integers count as absent: this year, month and day.
    struct tm u4 = {};
    // Year 1e100, month NaN and day -1e20 all count as absent, giving today's local date at
    // 00:00:00 UTC.
    u4.tm_year = local.tm_year;
    u4.tm_mon = local.tm_mon;
    u4.tm_mday = local.tm_mday;
    EXPECT_EQ((double)timegm(&u4), Number(n4, MNotificationsClient::kFireDateKey));
    // The badge 'x' becomes 0.
    EXPECT_EQ(0.0, Number(n4, MNotificationsClient::kBadgeKey));

    // Every schedule asks for all three types of the older settings.
    EXPECT_EQ((std::vector<int>{ 7, 7, 7, 7 }), fClient.settings);

    // Times of another kind raise the argument error, numbers that are no
    // time say so; neither schedules anything.
    const struct
    {
        const char* time;
        const char* error;
    } kBadTimes[] = {
        { "'60'", "(number or table expected, got string)" },
        { "true", "(number or table expected, got boolean)" },
        { "0/0", "(number is not a valid time (nan))" },
        { "-(0/0)", "(number is not a valid time (nan))" },
        { "1/0", "(number is not a valid time (inf))" },
        { "-1/0", "(number is not a valid time (-inf))" },
    };
    // Each bad time raises an argument error naming the problem, such as (inf) for 1/0.
    for (const auto& bad : kBadTimes)
    {
        const std::string error = fGame.Try(std::string("notifications.scheduleNotification( ") + bad.time + " )");
        EXPECT_TRUE(Contains(error, std::string("bad argument #1 to 'scheduleNotification' ") + bad.error))
            << bad.time << ": " << error;
    }
    std::string log;
    // A call with no arguments is logged rather than raised, which is why the log is read here.
    fGame.Try("notifications.scheduleNotification()", &log);
    EXPECT_TRUE(Contains(log, "Expected 1 or 2 arguments, got 0")) << log;
    // Still four: none of the bad calls scheduled anything.
    EXPECT_EQ(4u, fClient.scheduled.size());
}

TEST_F(NotificationsLibrary, HandlesCancelTheirNotificationAndCollectingOneOnlyReleasesIt)
{
    ASSERT_TRUE(Start());
    fGame.Run("h = notifications.scheduleNotification( 60 )");
    ASSERT_EQ(1u, fClient.scheduled.size());
    ZolvinValue n = fClient.scheduled[0];
    // The count is read straight from the value: one reference from the client's retain and one
    // from the handle.
    EXPECT_EQ(2u, n->references); // the client's and the handle's

    std::string log;
    // Two arguments are logged and cancel nothing.
    fGame.Try("notifications.cancelNotification( h, 2 )", &log);
    EXPECT_TRUE(Contains(log, "Expected 0 or 1 argument, got 2")) << log;
    EXPECT_TRUE(fClient.cancelled.empty());
    // A number or a string argument cancels nothing and raises nothing, while nil and a file
    // handle raise bad argument #1.
    fGame.Run("notifications.cancelNotification( 5 ); notifications.cancelNotification( 'x' )");
    EXPECT_TRUE(fClient.cancelled.empty());
    EXPECT_TRUE(Contains(fGame.Try("notifications.cancelNotification( nil )"), "bad argument #1"));
    EXPECT_TRUE(Contains(fGame.Try("notifications.cancelNotification( io.stdout )"), "bad argument #1"));

    fGame.Run("notifications.cancelNotification( h )");
    ASSERT_EQ(1u, fClient.cancelled.size());
    EXPECT_EQ(n, fClient.cancelled[0]);
    // Cancelling one notification leaves the badge at its -7.
    EXPECT_EQ(-7, fClient.badge); // one cancel leaves the badge
    fGame.Run("notifications.cancelNotification()");
    EXPECT_EQ(1, fClient.cancelledAll);
    // Cancelling with no argument cancels all of them and sets the badge to 0.
    EXPECT_EQ(0, fClient.badge);

    // The handle goes: its reference is released, nothing is cancelled.
    fGame.Run("h = nil; collectgarbage(); collectgarbage()");
    EXPECT_EQ(1u, n->references);
    EXPECT_EQ(1u, fClient.cancelled.size());
    EXPECT_EQ(1, fClient.cancelledAll);
}

TEST_F(NotificationsLibrary, TokenTopicsAndAuthorizationAnswerAtOnce)
{
    ASSERT_TRUE(Start());
    // Before any registration the token is "unknown".
    EXPECT_EQ("unknown", fGame.Eval("notifications.getDeviceToken()"));
    struct Case
    {
        const char* call;
        const char* logged;
    };
    // Each case returns nothing and only logs: an argument-count error, or, for subscribe and
    // unsubscribe, that they work only with Firebase.
    const Case cases[] = {
        { "return notifications.getDeviceToken( 1, 2 )",
          "ERROR: test.lua:1: notifications.getDeviceToken(), Expected no arguments, got 2" },
        { "return notifications.subscribe( 'news' )", "notification.subscribe only work in Firebase plugin" },
        { "return notifications.subscribe( 'a', 'b' )", "notifications.subscribe( topic ), Expected 1 argument, got 2" },
        { "return notifications.unsubscribe( 'news' )", "notifications.unsubscribe only work in Firebase plugin" },
        { "return notifications.unsubscribe( 7 )", "options.topic (string) expected, got number" },
    };
    for (const Case& c : cases)
    {
        std::string log;
        EXPECT_EQ("", fGame.Results(c.call, &log)) << c.call; // nothing returned
        EXPECT_TRUE(Contains(log, c.logged)) << c.call << "\n" << log;
    }
    EXPECT_EQ("false", fGame.Eval("notifications.areNotificationsEnabled()"));
    fClient.enabled = true;
    // The answer follows the client, and an extra argument is ignored.
    EXPECT_EQ("true", fGame.Eval("notifications.areNotificationsEnabled( 'ignored' )"));
}

} // namespace
