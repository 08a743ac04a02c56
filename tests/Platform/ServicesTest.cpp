// What the platform answers for services this system does not have, and the
// small services it keeps itself (status bar, idle timer, tap delay, native
// properties, URLs, languages, fonts, the device's notification switches).
#include "PlatformFixture.h"

#include "Core/Rect.h"
#include "Core/String.h"
#include "Runtime/LuaResource.h"
#include "Lua/LuaStateHandle.h"
#include "Platform/MPlatformDevice.h"
#include "Platform/PlatformFont.h"
#include "Platform/PlatformReachability.h"
#include "ZolvinPlugin.h"
#include "platform/ios/IPhoneAppPlatform.h"
#include "platform/ios/IPhoneHostView.h"

#include <gtest/gtest.h>

extern "C" {
#include "lua.h"
#include "lauxlib.h"
#include "lualib.h"
}

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

using KelTest::TempTree;
using Kel::MPlatform;

// Builds a platform with no host view and checks each service through a table of named probes, so
// one failing probe names itself and the others still run.
TEST(PlatformServices, AbsentServicesAnswerTheirAbsentResults)
{
    TempTree tree;
    // The null view is what makes the screen surface, the safe area and the status bar take their
    // view-less answers below.
    Kel::IPhoneAppPlatform p(nullptr, tree.Game().c_str());
    lua_State* L = luaL_newstate();
    // The handle pairs a fresh validity cell with the state. The cell is invalidated only after
    // the state is closed, at the end of the test.
    Kel::LuaStateHandle handle{ Kel::ValidityCell::Create(), L };
    const Kel::Rect bounds(0, 0, 10, 10);
    // A one-element key list, passed with a count of 1 to DeletePreferences.
    const char* keys[] = { "a" };

    // Each predicate returns true when the service gives its absent answer. The lambdas capture p,
    // L, handle, bounds and keys by reference, and all of them outlive the case array.
    struct Case { const char* what; std::function<bool()> absent; };
    const Case cases[] = {
        { "ReservedA", [&] { return nullptr == p.ReservedA(); } },
        { "ReservedB", [&] { return 0 == p.ReservedB(); } },
        { "ReservedE", [&] { return 0 == p.ReservedE(); } },
        { "ReservedF", [&] { return 1 == p.ReservedF(); } },
        { "screen surface without a view", [&] { return nullptr == p.CreateScreenSurface(); } },
        { "preference read of another category", [&] {
              // An unsupported category must fail with its own message. It must not be reported as
              // a missing value, because WasValueNotFound is kept for a key that is absent from a
              // supported category.
              auto r = p.GetPreference("game", "k");
              return r.HasFailed() && !r.WasValueNotFound()
                     && std::string("Category name 'game' is not supported on this platform.") == r.GetMessage(); } },
        { "preference delete of another category", [&] { return p.DeletePreferences("ui", keys, 1).HasFailed(); } },
        { "event sound of a missing file", [&] { return nullptr == p.CreateEventSound(handle, "beep.wav"); } },
        { "video player", [&] { return nullptr == p.CreateVideoPlayer(handle); } },
        // The pickers exist (tests/Host/MediaPickerTest.cpp): made once and kept.
        { "image picker made once", [&] {
              // Two calls must return the same non-null pointer: the provider is made on the first
              // call and returned again after that.
              auto* a = p.GetImageProvider(handle); return a && a == p.GetImageProvider(handle); } },
        { "video picker made once", [&] {
              // Same rule as the image picker: made on the first call, the same object on every
              // later call.
              auto* a = p.GetVideoProvider(handle); return a && a == p.GetVideoProvider(handle); } },
        { "web popup", [&] { return nullptr == p.GetWebPopup(); } },
        { "popups", [&] { return !p.CanShowPopup("sms") && !p.ShowPopup(L, "sms", 0) && !p.HidePopup("mail"); } },
        { "native objects", [&] {
              // Every native-object factory answers a falsy result. The generic object is given a
              // descriptor whose first field is its own size and whose other fields are all null.
              return !p.CreateNativeTextBox(bounds) && !p.CreateNativeTextField(bounds) && !p.CreateNativeMapView(bounds)
                     && !p.CreateNativeWebView(bounds) && !p.CreateNativeVideo(bounds)
                     && !p.CreateNativeObject(bounds, ZolvinNativeObject{ sizeof(ZolvinNativeObject), nullptr, nullptr,
                                                                         nullptr, nullptr, nullptr }); } },
        { "alert takes and frees its listener",
          [&] { lua_pushnil(L); return nullptr == p.ShowNativeAlert("t", "m", nullptr, 0, new Kel::LuaResource(handle, 1)); } },
        // HTTP requests are real now (tests/Host/NetworkPlatformTest.cpp);
        // reachability of no address is there but never valid.
        { "reachability of no address", [&] {
              // unique_ptr owns the returned object, so it is deleted when the lambda returns. An
              // empty address still yields an object, but one that reports neither validity nor
              // any kind of reachability.
              std::unique_ptr<Kel::PlatformReachability> r(p.CreateReachability(handle, "", nullptr));
              return r && !r->IsValid() && !r->IsReachable() && !r->IsReachableViaWiFi(); } },
        { "safe area without a view", [&] {
              // All four insets start at 1, so a sum of 0 shows that each one was written as 0 and
              // none was left unchanged.
              float t = 1, l = 1, b = 1, r = 1; p.GetSafeAreaInsets(t, l, b, r); return 0 == t + l + b + r; } },
        { "status bar heights", [&] {
              // Without a view the bar height is a fixed 20, while both content heights in pixels
              // are 0.
              return 20 == p.GetStatusBarHeight() && 0 == p.GetTopStatusBarContentHeightInPixels()
                     && 0 == p.GetBottomStatusBarContentHeightInPixels(); } },
        { "notifications without the plugin", [&] {
              // The error goes to stdout, so it is captured here. GetCapturedStdout ends the
              // capture and returns the text, which is then searched for the message.
              testing::internal::CaptureStdout();
              const bool none = nullptr == p.ScheduleNotification(L, 1);
              return none && std::string::npos != testing::internal::GetCapturedStdout().find(
                  "ERROR: system.scheduleNotification: Notifications plugin not found"); } },
        { "unknown native property", [&] { const int top = lua_gettop(L); return 0 == p.GetNativeProperty(L, "nope") && top == lua_gettop(L); } },
        { "device identifier kind 6", [&] { return nullptr == p.GetDevice().GetUniqueIdentifier(6); } },
        { "device has no motion sensors", [&] {
              // Only the accelerometer is a real source id here. -1 and 10 test ids outside the
              // known range, and activating or deactivating any of them reports failure.
              auto& d = p.GetDevice();
              return !d.HasEventSource(Kel::MPlatformDevice::kAccelerometerEvent) && !d.HasEventSource(-1)
                     && !d.HasEventSource(10) && !d.Activate(0) && !d.Deactivate(-1); } },
    };
    // EXPECT_TRUE rather than ASSERT, so every failing case is reported in one run.
    for (const Case& c : cases)
    {
        EXPECT_TRUE(c.absent()) << c.what;
    }
    // The state is closed before its cell is invalidated, which keeps the handle's cell valid for
    // as long as L exists.
    lua_close(L);
    handle.cell.Invalidate();
}

// With no view, the platform keeps the status bar mode, the idle timer and the tap delay itself
// and reads them back.
TEST(PlatformServices, KeptStateReadsBackAsSet)
{
    TempTree tree;
    Kel::IPhoneAppPlatform p(nullptr, tree.Game().c_str());

    struct Mode { int set; int read; };
    // Modes 0 to 3 read back unchanged, while 5 reads as 3 and 4 reads as 1. The list ends on 0,
    // so the unknown mode 9 that follows must leave 0 in place.
    for (const Mode& m : { Mode{ 5, 3 }, Mode{ 1, 1 }, Mode{ 2, 2 }, Mode{ 3, 3 }, Mode{ 4, 1 }, Mode{ 0, 0 } })
    {
        p.SetStatusBarMode(m.set);
        EXPECT_EQ(m.read, p.GetStatusBarMode()) << "mode " << m.set;
    }
    p.SetStatusBarMode(9); // unknown: changes nothing
    EXPECT_EQ(0, p.GetStatusBarMode());

    // The idle timer starts switched on.
    EXPECT_TRUE(p.GetIdleTimer());
    p.SetIdleTimer(false);
    EXPECT_FALSE(p.GetIdleTimer());
    // With no view, the delay is kept by the platform. The host-view test shows it being handed to
    // the view instead.
    p.SetTapDelay(0.25f);
    EXPECT_FLOAT_EQ(0.25f, p.GetTapDelay());

    // URLs: off screen nothing can open one, whatever the machine has.
    EXPECT_EQ(-1, p.CanOpenUrl(nullptr));
    // CanOpenUrl has three answers. It gives -1 for null or text that does not parse as a URL, and
    // 0 for a well-formed URL of any scheme that nothing here can open.
    EXPECT_EQ(-1, p.CanOpenUrl("not a url"));
    EXPECT_EQ(0, p.CanOpenUrl("https://example.org/"));
    EXPECT_EQ(0, p.CanOpenUrl("someapp://open"));
    EXPECT_FALSE(p.OpenUrl(nullptr));
    // OpenUrl reports false both for null and for text that parses to nothing.
    EXPECT_FALSE(p.OpenUrl("::"));

    // Native properties: the application's keys first, then the hosted ones.
    lua_State* L = luaL_newstate();
    // SetNativeProperty reads its value at the given stack index. Here the boolean is at index 1
    // and the integer at index 2.
    lua_pushboolean(L, 1);
    p.SetNativeProperty(L, "preferredScreenEdgesDeferringSystemGestures", 1);
    lua_pushinteger(L, 7);
    p.SetNativeProperty(L, "applicationIconBadgeNumber", 2);
    // The stack is emptied, so each GetNativeProperty result is at -1 when it is read.
    lua_settop(L, 0);
    // The return value is the count of values pushed, 1 for a known key.
    ASSERT_EQ(1, p.GetNativeProperty(L, "preferredScreenEdgesDeferringSystemGestures"));
    EXPECT_TRUE(lua_toboolean(L, -1));
    ASSERT_EQ(1, p.GetNativeProperty(L, "applicationIconBadgeNumber"));
    EXPECT_EQ(7, lua_tointeger(L, -1));
    p.CancelNotification(nullptr); // cancelling all clears the badge
    // After cancelling all notifications, the badge reads back as 0 instead of 7.
    ASSERT_EQ(1, p.GetNativeProperty(L, "applicationIconBadgeNumber"));
    EXPECT_EQ(0, lua_tointeger(L, -1));
    lua_close(L);
}

TEST(PlatformServices, LanguagesComeFromTheEnvironment)
{
    TempTree tree;
    Kel::IPhoneAppPlatform p(nullptr, tree.Game().c_str());
    // getenv's pointers may be overwritten by setenv. The values are therefore copied into keep,
    // and saved is used only to tell "unset" apart from "set".
    const char* saved[] = { getenv("LC_ALL"), getenv("LANGUAGE") };
    const std::string keep[] = { saved[0] ? saved[0] : "", saved[1] ? saved[1] : "" };
    // Both variables name the same locale, fr_CA. The test shows only how it is split up, not
    // which variable supplies it.
    setenv("LC_ALL", "fr_CA.UTF-8", 1);
    setenv("LANGUAGE", "fr_CA:en", 1);

    struct Case { int which; const char* expected; };
    // 0 gives the locale without its encoding, 1 the language, 2 the region, 3 language and region
    // joined by a hyphen, and the unknown kind 7 gives a null string.
    for (const Case& c : { Case{ 0, "fr_CA" }, Case{ 1, "fr" }, Case{ 2, "CA" }, Case{ 3, "fr-CA" }, Case{ 7, nullptr } })
    {
        // Seeding "stale" shows that an unknown kind clears the output rather than leaving its old
        // text.
        Kel::String out(p.GetAllocator(), "stale");
        p.GetPreferredLanguage(c.which, out);
        EXPECT_STREQ(c.expected, out.GetString()) << c.which;
    }

    // Each variable is restored to its old value, or unset if it was unset before.
    saved[0] ? setenv("LC_ALL", keep[0].c_str(), 1) : unsetenv("LC_ALL");
    saved[1] ? setenv("LANGUAGE", keep[1].c_str(), 1) : unsetenv("LANGUAGE");
}

TEST(PlatformServices, FontsAreMadeAndMeasured)
{
    TempTree tree;
    Kel::IPhoneAppPlatform p(nullptr, tree.Game().c_str());
    // The cast picks the overload that takes a font name. A null name gives no font.
    EXPECT_EQ(nullptr, p.CreateFont((const char*)nullptr, 12.0f));
    // The overload taking a system-font constant. The font is owned by the unique_ptr.
    std::unique_ptr<Kel::PlatformFont> bold(p.CreateFont(MPlatform::kSystemFontBold, 20.0f));
    ASSERT_TRUE(bold);
    EXPECT_FLOAT_EQ(20.0f, bold->Size());
    const Kel::FontMetricsMap metrics = p.GetFontMetrics(*bold);
    // Exactly four entries. Descent is negative, so height = ascent - descent, for example 16 -
    // (-4) = 20.
    ASSERT_EQ(4u, metrics.size());
    EXPECT_GT(metrics.at("ascent"), 0.0f);
    EXPECT_LT(metrics.at("descent"), 0.0f);
    EXPECT_FLOAT_EQ(metrics.at("ascent") - metrics.at("descent"), metrics.at("height"));

    lua_State* L = luaL_newstate();
    // The empty table sits at index 1, which is -1 when GetFontNames is called.
    lua_newtable(L);
    const int count = p.GetFontNames(L, -1);
    EXPECT_GT(count, 0);
    // lua_objlen equal to the count shows the names fill the table as a sequence from 1 to count.
    EXPECT_EQ((size_t)count, lua_objlen(L, 1));
    lua_close(L);
    // 17 points at scale 1 with no view; with the 3x view below it becomes 51.
    EXPECT_FLOAT_EQ(17.0f, p.GetStandardFontSize());
}

namespace {

// A host view that records what the platform asks of it.
class RecordingView : public Kel::IPhoneHostView
{
public:
    // No surface or timer is made; the test needs only the view's scale, insets and UI calls.
    Kel::PlatformSurface* CreateViewSurface() override { return nullptr; }
    Kel::PlatformTimer* CreateViewTimer(Kel::MCallback&) override { return nullptr; }
    // A fixed scale of 3, by which the platform's pixel answers are multiplied.
    float GetContentScaleFactor() const override { return 3.0f; }
    // Insets in points; the platform reports them scaled to pixels.
    void GetSafeAreaInsets(float& t, float& l, float& b, float& r) const override { t = 47; l = 0; b = 34; r = 0; }
    void DismissKeyboard() override { ++dismissals; }
    double GetTapDelay() const override { return tapDelay; }
    void SetTapDelay(double delay) override { tapDelay = delay; }
    void SetMultipleTouchEnabled(bool enabled) override { multitouch = enabled; }
    // Title and message are stored joined by "|", so one string comparison checks both.
    void ShowRuntimeErrorAlert(const char* title, const char* message) override { alert = std::string(title) + "|" + message; }

    int dismissals = 0;
    double tapDelay = 0;
    bool multitouch = false;
    std::string alert;
};

} // anonymous namespace

TEST(PlatformServices, HostViewAnswersInPixelsAndHearsTheUI)
{
    TempTree tree;
    RecordingView view;
    {
        // The platform lives in an inner scope, so the effect of destroying it can be checked on
        // the view afterwards.
        Kel::IPhoneAppPlatform p(&view, tree.Game().c_str());
        float t, l, b, r;
        p.GetSafeAreaInsets(t, l, b, r);
        // 47 points times scale 3 gives 141 pixels; the bottom inset is 34 times 3, which gives
        // 102.
        EXPECT_FLOAT_EQ(141.0f, t);
        EXPECT_FLOAT_EQ(102.0f, b);
        // The standard size of 17 times scale 3 gives 51.
        EXPECT_FLOAT_EQ(51.0f, p.GetStandardFontSize());

        // A null focus asks the view to dismiss its keyboard once.
        p.SetKeyboardFocus(nullptr);
        EXPECT_EQ(1, view.dismissals);
        // With a view, the delay is handed to the view as a double instead of being kept by the
        // platform.
        p.SetTapDelay(0.5f);
        EXPECT_DOUBLE_EQ(0.5, view.tapDelay);

        // Each "?:0: " location prefix is stripped from the message before it reaches the view.
        // The stack text does not appear in the alert.
        p.RuntimeErrorNotification("Runtime error", "?:0: attempt to call nil ?:0: here", "stack");
        EXPECT_EQ("Runtime error|attempt to call nil here", view.alert);

        Kel::MPlatformDevice& device = p.GetDevice();
        EXPECT_FALSE(device.DoesNotify(Kel::MPlatformDevice::kMultitouchEvent));
        // Beginning twice and ending once switches multitouch off, so the switch is a flag, not a
        // count.
        device.BeginNotifications(Kel::MPlatformDevice::kMultitouchEvent);
        device.BeginNotifications(Kel::MPlatformDevice::kMultitouchEvent);
        EXPECT_TRUE(device.DoesNotify(Kel::MPlatformDevice::kMultitouchEvent));
        EXPECT_TRUE(view.multitouch);
        device.EndNotifications(Kel::MPlatformDevice::kMultitouchEvent);
        EXPECT_FALSE(device.DoesNotify(Kel::MPlatformDevice::kMultitouchEvent));
        EXPECT_FALSE(view.multitouch);
        // Multitouch is left on, so destroying the platform must be what switches it off.
        device.BeginNotifications(Kel::MPlatformDevice::kMultitouchEvent);
    }
    EXPECT_FALSE(view.multitouch) << "a device that goes ends its notifications";
}

// Scheduling goes through the 'plugin.notifications' module preloaded below. Only userdata
// carrying the registry's "notification" metatable counts as a handle.
TEST(PlatformServices, NotificationsAreScheduledByTheNotificationsPlugin)
{
    TempTree tree;
    Kel::IPhoneAppPlatform p(nullptr, tree.Game().c_str());
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    // Registers the "notification" metatable in the registry so the C function below can attach
    // it.
    luaL_newmetatable(L, "notification");
    lua_pop(L, 1);
    // A stand-in plugin: answers a "notification" userdata for a number,
    // a plain table otherwise, and records the arguments it was given.
    ASSERT_EQ(0, luaL_dostring(L, R"(
        package.preload['plugin.notifications'] = function()
            return { scheduleNotification = function(...)
                args = table.concat({...}, ',')
                if type((...)) == 'number' then return newNotification() end
                return {}
            end }
        end)"));
    // Makes a 4-byte userdata with the "notification" metatable and exposes it as the global
    // newNotification for the Lua plugin.
    lua_pushcfunction(L, [](lua_State* S) {
        lua_newuserdata(S, 4);
        luaL_getmetatable(S, "notification");
        lua_setmetatable(S, -2);
        return 1;
    });
    lua_setglobal(L, "newNotification");

    // The stack holds "ignored", 60 and "alert". Calling with index 2 passes only 60 and "alert"
    // to the plugin.
    lua_settop(L, 0);
    lua_pushstring(L, "ignored");
    lua_pushinteger(L, 60);
    lua_pushstring(L, "alert");
    Kel::NotificationRef ref = p.ScheduleNotification(L, 2);
    EXPECT_NE(nullptr, ref);
    // Everything the call pushed has been popped again, leaving the three original values.
    EXPECT_EQ(3, lua_gettop(L)) << "the stack is restored";
    lua_getglobal(L, "args");
    EXPECT_STREQ("60,alert", lua_tostring(L, -1));

    lua_settop(L, 0);
    lua_pushstring(L, "not a number");
    // The plugin answers a plain table for a string argument, and that gives no handle.
    EXPECT_EQ(nullptr, p.ScheduleNotification(L, 1)) << "only the plugin's notification objects are handles";
    lua_close(L);
}
