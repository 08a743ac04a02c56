// The plugins' application delegates named in the Info.plist, the launch
// arguments they add, the default application identifier, and the
// "zolvinView" channel between the game and the host application.
#include "HostFixture.h"

#include "platform/ios/AppDelegateRuntimeDelegate.h"
#include "platform/ios/ZolvinAppDelegate.h"
#include "platform/ios/ZolvinView.h"
#include "platform/ios/ZolvinViewRuntimeDelegate.h"
#include "platform/ios/kit/KitBundle.h"

#include "Runtime/Runtime.h"

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

#include <cstring>

using namespace KelTest;
using Strings = std::vector<std::string>;

namespace {

using HostDelegates = HostTest;

// Shared record of the life-cycle calls RecordingDelegate gets, in order; the test clears it
// before the launch.
Strings sCalls;

// Adds the launch argument fromPlugin = 42 and records what it is told.
class RecordingDelegate : public Kel::ZolvinDelegate
{
public:
    void WillLoadMain(Kel::ZolvinRuntime&) override { sCalls.push_back("willLoadMain"); }
    void DidLoadMain(Kel::ZolvinRuntime&) override { sCalls.push_back("didLoadMain"); }
    void WillResignActive(Kel::KitApplication&) override { sCalls.push_back("willResignActive"); }
    void DidBecomeActive(Kel::KitApplication&) override { sCalls.push_back("didBecomeActive"); }
    void WillTerminate(Kel::KitApplication&) override { sCalls.push_back("willTerminate"); }
    bool RespondsToExecute() const override { return true; }
    // Answers the two launch argument commands by pushing one value and returning 1, the count
    // pushed. Any other command pushes nothing and returns 0.
    int Execute(Kel::ZolvinRuntime& runtime, const char* command, const void*) override
    {
        lua_State* L = runtime.L();
        if (0 == strcmp(command, "pushLaunchArgKey"))
        {
            lua_pushstring(L, "fromPlugin");
            return 1;
        }
        if (0 == strcmp(command, "pushLaunchArgValue"))
        {
            lua_pushinteger(L, 42);
            return 1;
        }
        return 0;
    }
};

// Pushes a number as its key: contributes nothing.
class NumberKeyDelegate : public Kel::ZolvinDelegate
{
public:
    bool RespondsToExecute() const override { return true; }
    // Pushes 7 for every command but answers only the key command. The test expects args[7] to
    // stay nil, so a number key adds no argument.
    int Execute(Kel::ZolvinRuntime& runtime, const char* command, const void*) override
    {
        lua_pushinteger(runtime.L(), 7);
        return 0 == strcmp(command, "pushLaunchArgKey") ? 1 : 0;
    }
};

// Answers a zolvinView event: it keeps the event table's value field and returns twice that value.
class Channel : public Kel::ZolvinViewDelegate
{
public:
    bool RespondsToReceiveEvent() const override { return true; }
    int ReceiveEvent(Kel::ZolvinView&, lua_State* L) override
    {
        // Index 1 is the event table passed by the dispatch.
        lua_getfield(L, 1, "value");
        received = (int)lua_tointeger(L, -1);
        lua_pushinteger(L, received * 2);
        return 1;
    }
    int received = 0;
};

// Runs a chunk and returns its top result as text, or "error: " and the message. lua_isstring is
// also true for numbers, so 42 comes back as "42"; nil or a table gives "(not a string)". On
// success the whole stack is emptied.
std::string RunLua(lua_State* L, const char* code)
{
    if (0 != luaL_dostring(L, code))
    {
        std::string error = lua_tostring(L, -1);
        lua_pop(L, 1);
        return "error: " + error;
    }
    std::string out = lua_isstring(L, -1) ? lua_tostring(L, -1) : "(not a string)";
    lua_settop(L, 0);
    return out;
}

} // anonymous namespace

TEST_F(HostDelegates, PluginDelegatesGetTheLifeCycleAndAddLaunchArguments)
{
    // Factories by name: Info.plist lists these two and NoSuchClass, which has none.
    Kel::ZolvinDelegate::Register("RecordingDelegate", []() { return new RecordingDelegate(); });
    Kel::ZolvinDelegate::Register("NumberKeyDelegate", []() { return new NumberKeyDelegate(); });
    sCalls.clear();
    GameFolder game;
    CopyRecorder(game);
    // The chunk's ... is the launch argument table, and LAUNCH joins fromPlugin and args[7] with a
    // comma. So 42,nil below shows that RecordingDelegate's pair was added and that the number key
    // added nothing.
    game.Write("main.lua", ReadFile(game.Path() + "/main.lua") +
                               "\nlocal args = ...\nLAUNCH = args and tostring(args.fromPlugin) .. ',' .. "
                               "tostring(args[7])\n");
    game.Write("Info.plist",
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
               "<key>ZolvinDelegates</key><array><string>RecordingDelegate</string><string>NoSuchClass</string>"
               "<string>NumberKeyDelegate</string></array></dict></plist>\n");
    Launch(game.Path());

    auto* runtimeDelegate = static_cast<Kel::AppDelegateRuntimeDelegate*>(fView->GetRuntimeDelegate());
    EXPECT_EQ(2u, runtimeDelegate->GetZolvinAppDelegate()->GetDelegates().size()) << "the missing class is skipped";

    lua_State* L = fView->GetRuntime()->L();
    EXPECT_EQ("42,nil", RunLua(L, "return LAUNCH"));

    // Focus lost then gained gives willResignActive then didBecomeActive. These come between the
    // launch's didBecomeActive and Shutdown's willTerminate.
    Replay("0.1 focus lost\n0.2 focus gained\n");
    RunFor(0.3);
    Shutdown();
    EXPECT_EQ((Strings{ "willLoadMain", "didLoadMain", "didBecomeActive", "willResignActive", "didBecomeActive",
                        "willTerminate" }),
              sCalls);
    // Registration outlives the test, so the names are removed for the tests after it.
    Kel::ZolvinDelegate::Unregister("RecordingDelegate");
    Kel::ZolvinDelegate::Unregister("NumberKeyDelegate");
}

// Each case runs in a fresh state. Whatever application, metadata or appId is missing or of the
// wrong type ends as default.id, and only a string appId is kept.
TEST(HostRuntimeDelegate, TheConfigurationGetsADefaultIdentifierUnlessItSetsOne)
{
    const struct { const char* config; const char* appId; } kCases[] = {
        { "", "default.id" },                                        // no application table
        { "application = 5", "default.id" },                         // not a table
        { "application = { metadata = 'x' }", "default.id" },          // metadata not a table
        { "application = { metadata = { appId = 12 } }", "default.id" }, // not a string
        { "application = { metadata = { appId = 'mine' } }", "mine" },
    };
    for (const auto& c : kCases)
    {
        lua_State* L = luaL_newstate();
        ASSERT_EQ(0, luaL_dostring(L, c.config)) << c.config;
        lua_pushinteger(L, 99); // the stack stays as it was
        Kel::ZolvinViewRuntimeDelegate::SetDefaultApplicationIdentifier(L, "default.id");
        EXPECT_EQ(1, lua_gettop(L)) << c.config;
        EXPECT_EQ(c.appId, RunLua(L, "return application.metadata.appId")) << c.config;
        lua_close(L);
    }
}

TEST_F(HostDelegates, TheZolvinViewChannelReachesTheHostApplication)
{
    GameFolder game;
    CopyRecorder(game);
    Launch(game.Path());
    lua_State* L = fView->GetRuntime()->L();
    // Without a delegate the listener answers nothing.
    RunLua(L, "Runtime:dispatchEvent{ name = 'zolvinView', value = 1 } return ''");
    Channel channel;
    // The view keeps this pointer and calls it on each zolvinView event: value 21 is recorded and
    // 42 answered.
    fView->SetZolvinViewDelegate(&channel);
    RunLua(L, "Runtime:dispatchEvent{ name = 'zolvinView', value = 21 } return ''");
    EXPECT_EQ(21, channel.received);
    // Cleared before channel, a local, goes out of scope.
    fView->SetZolvinViewDelegate(nullptr);
}
