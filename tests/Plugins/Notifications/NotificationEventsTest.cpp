// Notifications reaching a game through the application's real hub
// (ZolvinAppDelegate) and the plugin's application delegate: remote
// payloads of both shapes, the remote registration's outcome, and the
// launch argument "notification".
#include "platform/ios/ZolvinAppDelegate.h"
#include "platform/ios/ZolvinRuntime.h"
#include "platform/ios/kit/KitApplication.h"
#include "platform/ios/kit/KitBundle.h"
#include "platform/notifications/ZolvinNotificationsDelegate.h"
#include "plugins/notifications/MNotificationsClient.h"

#include "tests/Support/HeadlessGame.h"

#include "ZolvinPlugin.h"

#include "tests/Plugins/PluginTestSupport.h"

#include <gtest/gtest.h>

// The plugin's Lua opener, linked into the test binary; SetUp hands it to PreloadLinkedPlugin so
// that main.lua's require of 'plugin.notifications.v2' can load it.
extern "C" int luaopen_plugin_notifications_v2(lua_State* L);

namespace {

using Kel::KitApplication;
using Kel::Test::Contains;

// The runtime the hub is given: it supplies only the game's Lua state, and its view controller,
// point conversion, suspend and resume do nothing.
class GameRuntime : public Kel::ZolvinRuntime
{
public:
    explicit GameRuntime(lua_State* L) : fL(L) {}
    void ZolvinPointToUIKitPoint(float&, float&) const override {}
    void Suspend() override {}
    void Resume() override {}
    Kel::KitGLViewController* AppViewController() const override { return nullptr; }
    lua_State* L() const override { return fL; }

private:
    lua_State* fL;
};

class NotificationEvents : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fGame.Write("Info.plist", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                                  "<key>ZolvinDelegates</key><array><string>ZolvinNotificationsDelegate</string>"
                                  "<string>NoSuchDelegate</string></array></dict></plist>\n");
        // The listener appends each 'notification' event to the global received, which the tests
        // read back through Eval and Results.
        fGame.Write("main.lua", "notifications = require 'plugin.notifications.v2'\n"
                                "received = {}\n"
                                "Runtime:addEventListener( 'notification', function( e ) received[#received + 1] = e end )\n");
        KelTest::PreloadLinkedPlugin(fGame, "plugin.notifications.v2", luaopen_plugin_notifications_v2);
        // Points the main bundle at the game's folder so the Info.plist written above is the one
        // read; TearDown sets it back to ".".
        Kel::KitBundle::SetMainBundlePath(fGame.Path().c_str());
        // The factory must be registered before the hub is constructed, because the hub builds its
        // delegates from the plist names when it is created.
        Kel::ZolvinDelegate::Register(Kel::ZolvinNotificationsDelegate::kClassName,
                                      []() -> Kel::ZolvinDelegate* { return new Kel::ZolvinNotificationsDelegate(); });
        ASSERT_TRUE(fGame.Start());
        fRuntime.reset(new GameRuntime(fGame.L()));
        fHub.reset(new Kel::ZolvinAppDelegate(nullptr));
        ASSERT_EQ(1u, fHub->GetDelegates().size());
        // Hands the runtime, and so the game's Lua state, to the delegates; without it no event
        // could reach the game's listeners.
        fHub->DidLoadMain(*fRuntime);
        // Launching makes the application active, which is why every event below reports
        // applicationState 'active'.
        KitApplication::Shared().Launch(); // active
    }
    void TearDown() override
    {
        // The hub goes first, then the factory, the shared application's state and the bundle path
        // are reset, so the next test starts from nothing.
        fHub.reset();
        Kel::ZolvinDelegate::Unregister(Kel::ZolvinNotificationsDelegate::kClassName);
        KitApplication::Shared().Reset();
        Kel::KitBundle::SetMainBundlePath(".");
    }

    // A dictionary made from a Lua table constructor; the caller releases it.
    ZolvinValue Value(const std::string& table)
    {
        // Value evaluates "return <table>", turns the table on top of the stack into a dictionary
        // and pops it, leaving the stack as it was; the caller owns the result.
        lua_State* L = fGame.L();
        EXPECT_EQ(0, luaL_dostring(L, ("return " + table).c_str()));
        ZolvinValue value = ZolvinLuaCreateDictionary(L, lua_gettop(L));
        lua_pop(L, 1);
        return value;
    }

    Kel::Test::HeadlessGame fGame;
    std::unique_ptr<GameRuntime> fRuntime;
    std::unique_ptr<Kel::ZolvinAppDelegate> fHub;
};

TEST_F(NotificationEvents, RemotePayloadsOfBothShapesBecomeNotificationEvents)
{
    // Each case is a payload written as a Lua table constructor and the Lua expressions over e
    // that must each evaluate to true for it.
    struct Case
    {
        const char* payload;
        std::vector<const char*> checks; // on e, the event
    };
    // For example, the second case's badge is the string '4', yet e.badge == 4 must hold, so a
    // string badge reaches the game as a number.
    const Case cases[] = {
        // The system's shape: the alert's body, no title.
        { "{ aps = { alert = { body = 'Hello', title = 'T', ['action-loc-key'] = 'Play' }, badge = 3, sound = 'chime' },"
          " custom = { k = 'v', n = 2 } }",
          { "e.type == 'remote'", "e.applicationState == 'active'", "e.alert == 'Hello'", "e.title == nil",
            "e.action == 'Play'", "e.badge == 3", "e.sound == 'chime'", "e.custom.k == 'v' and e.custom.n == 2",
            "e.iosPayload:find( '\"chime\"', 1, true ) ~= nil", "e.iosPayload:find( '\\n', 1, true ) ~= nil" } },
        { "{ aps = { alert = 'Just text', badge = '4' } }",
          { "e.alert == 'Just text'", "e.badge == 4", "e.custom == nil" } },
        // The messaging service's shape: the sender's own entries are custom.
        { "{ notification = { title = 'Sale', body = 'Half price' }, ['gcm.message_id'] = '1',"
          " ['google.c.a.e'] = '1', from = 'x', shop = 'hats' }",
          { "e.alert == 'Half price'", "e.title == 'Sale'", "e.custom.shop == 'hats'", "e.custom.from == nil",
            "e.custom['google.c.a.e'] == nil", "e.badge == nil" } },
        { "{ notification = { body = 'B', custom = { d = 1 } } }", { "e.alert == 'B'", "e.custom.d == 1" } },
        { "{ notification = { body = 'B' } }", { "e.custom == nil" } },
        // A service payload without its notification part: aps, else itself.
        { "{ ['gcm.message_id'] = '2', aps = { alert = 'from aps' } }", { "e.alert == 'from aps'" } },
        { "{ ['gcm.message_id'] = '3', body = 'from itself', title = 'T' }",
          { "e.alert == 'from itself'", "e.title == 'T'" } },
        // Data JSON cannot hold: no payload text, the rest still comes.
        { "{ aps = { alert = 'x' }, [5] = 'number key' }", { "e.alert == 'x'", "e.iosPayload == nil" } },
    };
    // Each case resets received so exactly one event is expected, and the test releases its own
    // reference to the payload once the call returns.
    for (const Case& c : cases)
    {
        fGame.Run("received = {}");
        ZolvinValue payload = Value(c.payload);
        // Starting at -1 means a completion that is never called fails the check that it reported
        // 0.
        int completed = -1;
        fHub->DidReceiveRemoteNotification(KitApplication::Shared(), payload, [&completed](int r) { completed = r; });
        ZolvinValueRelease(payload);
        EXPECT_EQ(0, completed) << c.payload;
        ASSERT_EQ("1", fGame.Eval("#received")) << c.payload;
        // Storing the event in the global e lets each check refer to it by that name.
        fGame.Run("e = received[1]");
        for (const char* check : c.checks)
        {
            EXPECT_EQ("true", fGame.Eval(check)) << c.payload << "\n" << check;
        }
    }

    // A listener's error is reported; the completion still runs.
    fGame.Run("Runtime:addEventListener( 'notification', function() error( 'listener fails' ) end )");
    // The failing listener is added alongside the collecting one, and received is not reset, so
    // only the logged error and the completion are checked here.
    ZolvinValue payload = Value("{ aps = { alert = 'x' } }");
    int completed = -1;
    // The capture collects what is logged during the dispatch, so the listener's error text can be
    // searched for.
    Kel::Test::LogCapture capture;
    fHub->DidReceiveRemoteNotification(KitApplication::Shared(), payload, [&completed](int r) { completed = r; });
    ZolvinValueRelease(payload);
    EXPECT_TRUE(Contains(capture.Take(), "listener fails"));
    EXPECT_EQ(0, completed);
}

TEST_F(NotificationEvents, TheRegistrationsOutcomeAndTheTokenReachTheGame)
{
    // The token is the three bytes 0x0a, 0xff and 0x00; the explicit length keeps the zero byte,
    // which would otherwise end the string, and it still appears as "00" in "0aff00", two
    // lowercase hex digits per byte.
    fHub->DidRegisterForRemoteNotifications(KitApplication::Shared(), std::string("\x0a\xff\x00", 3));
    // The four values come back separated by spaces, and the absent error shows as nil.
    EXPECT_EQ("remoteRegistration active 0aff00 nil",
              fGame.Results("local e = received[1] return e.type, e.applicationState, e.token, e.error"));
    EXPECT_EQ("0aff00", fGame.Eval("notifications.getDeviceToken()"));

    // The failure becomes the second event, with the message as e.error and no token.
    fHub->DidFailToRegisterForRemoteNotifications(KitApplication::Shared(), "The Internet connection appears to be offline.");
    EXPECT_EQ("remoteRegistration active The Internet connection appears to be offline. nil",
              fGame.Results("local e = received[2] return e.type, e.applicationState, e.error, e.token"));
    EXPECT_EQ("0aff00", fGame.Eval("notifications.getDeviceToken()")); // a failure keeps the token
    // An empty token formats to an empty string.
    EXPECT_EQ("", Kel::ZolvinNotificationsDelegate::FormatToken(""));
}

TEST_F(NotificationEvents, ANotificationThatLaunchedTheGameIsItsLaunchArgument)
{
    // One notification of each kind, in the shapes the launch options hold; both are released
    // after the loop.
    ZolvinValue local = Value("{ alertBody = 'Come back', applicationIconBadgeNumber = 0, fireDate = 0 }");
    ZolvinValue remote = Value("{ aps = { alert = 'Pushed' } }");
    struct Case
    {
        const char* options;
        const char* expected; // the argument's name, type and alert
    };
    const std::string localKey = KitApplication::kLaunchOptionsLocalNotificationKey;
    const std::string remoteKey = KitApplication::kLaunchOptionsRemoteNotificationKey;
    // The value of which selects the options: 0 has none, 1 the local notification, 2 the remote
    // one and 3 both.
    for (int which = 0; which < 4; ++which)
    {
        ZolvinValue options = ZolvinValueNewDictionary();
        if (1 == which || 3 == which)
        {
            ZolvinValueDictionarySetString(options, localKey.c_str(), local);
        }
        if (2 == which || 3 == which)
        {
            ZolvinValueDictionarySetString(options, remoteKey.c_str(), remote);
        }
        lua_State* L = fGame.L();
        const int top = lua_gettop(L);
        // The launch arguments become the global launchArgs with their notification field cleared,
        // so anything found there afterwards was put there by the Execute call.
        fGame.Runtime().PushLaunchArgs(L, true);
        lua_pushnil(L);
        lua_setfield(L, -2, "notification");
        lua_setglobal(L, "launchArgs");
        Kel::ZolvinAppDelegate::LaunchArgs args = { &fGame.Runtime(), options };
        // Execute must succeed and leave the Lua stack at the height it had before the launch
        // arguments were pushed.
        EXPECT_EQ(0, fHub->Execute(*fRuntime, "pushLaunchArgs", &args));
        EXPECT_EQ(top, lua_gettop(L));
        ZolvinValueRelease(options);
        // A local notification brings its alert 'Come back' and its badge 0 from
        // applicationIconBadgeNumber; the remote one has no badge, so nil; with both present
        // (which 3), the remote one is what the game sees.
        const char* expected[] = { "nil", "notification local Come back 0", "notification remote Pushed nil",
                                   "notification remote Pushed nil" };
        EXPECT_EQ(expected[which], fGame.Results("local n = launchArgs.notification\n"
                                                 "if not n then return nil end\n"
                                                 "return n.name, n.type, n.alert, n.badge"))
            << which;
        // The notification is only placed in the launch arguments; no 'notification' event is
        // dispatched for it.
        EXPECT_EQ("0", fGame.Eval("#received")); // pushed, never dispatched
    }
    ZolvinValueRelease(local);
    ZolvinValueRelease(remote);
}

} // namespace
