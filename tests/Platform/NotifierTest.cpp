// Platform objects that report to Lua: listener notifiers queue their events
// for the next frame and call function or table listeners there; modal
// interactions suspend the runtime unless told not to and report their
// completion; host data reads in chunks. All through a real runtime.
#include "PlatformFixture.h"
#include "tests/Support/HeadlessGame.h"

#include "Events/CompletionEvent.h"
#include "Platform/ListenerNotifier.h"
#include "Platform/MediaResult.h"
#include "Platform/PlatformData.h"
#include "Platform/PlatformModalInteraction.h"
#include "Runtime/LuaContext.h"
#include "Runtime/Runtime.h"

#include <gtest/gtest.h>

extern "C" {
#include "lua.h"
#include "lauxlib.h"
#include "lualib.h"
}

#include <string>

using Kel::Test::HeadlessGame;
using KelTest::InstallPlatformTest;
using KelTest::TempTree;

namespace {

// Rises in each CountedEvent constructor and falls in its destructor, so zero after a step shows
// that every event handed to a notifier was deleted.
int sLiveEvents = 0;

// A "completion" event that counts its instances and carries a number.
class CountedEvent : public Kel::CompletionEvent
{
public:
    explicit CountedEvent(int value) : fValue(value) { ++sLiveEvents; }
    ~CountedEvent() override { --sLiveEvents; }
    // Fills the base event's table and adds value, so a listener sees e.name from CompletionEvent
    // and e.value from here. One value is left on the stack.
    int Push(lua_State* L) const override
    {
        Kel::CompletionEvent::Push(L);
        lua_pushinteger(L, fValue);
        lua_setfield(L, -2, "value");
        return 1;
    }

private:
    int fValue;
};

// Sets the notifier's listener to the value of a Lua expression.
void Listen(HeadlessGame& game, Kel::ListenerNotifier& notifier, const char* expression)
{
    lua_State* L = game.Runtime().L();
    // Prefixing return leaves the expression's value on top of the stack, which SetListener reads
    // at -1. On failure the ASSERT returns from this void helper.
    ASSERT_EQ(0, luaL_dostring(L, (std::string("return ") + expression).c_str()));
    notifier.SetListener(-1);
    // Leaves the Lua stack as it was before the helper ran.
    lua_pop(L, 1);
}

struct Game
{
    Game()
    {
        // record joins its arguments with spaces into one entry of calls, so each test compares a
        // single ';'-joined string of everything its listeners saw.
        tree.Write("game/main.lua", "calls = {}\n"
                                    "function record(...) calls[#calls + 1] = table.concat({...}, ' ') end\n");
        // Registered before Start so the hook runs when the runtime opens its libraries.
        game.OnLuaLibrariesOpen(InstallPlatformTest);
        EXPECT_TRUE(game.Start());
    }
    TempTree tree;
    // Declared after tree, so the game folder exists when the game is built, and the game is
    // destroyed before the tree is removed.
    HeadlessGame game{tree.Game()};
};

} // anonymous namespace

TEST(ListenerNotifier, EventsWaitForTheNextFrameAndAOneShotListenerHearsOnce)
{
    Game g;
    {
        // With false the notifier is one-shot: it drops its listener after the first dispatch, so
        // the second queued event goes unheard and is deleted.
        Kel::ListenerNotifier once(g.game.Runtime().GetVMContext()->GetStateHandle(), false);
        Listen(g.game, once, "function(e) record(e.name, e.value) end");
        once.ScheduleDispatch(new CountedEvent(1));
        once.ScheduleDispatch(new CountedEvent(2));
        // ScheduleDispatch only queues the event; nothing is called until a frame runs.
        EXPECT_EQ("", g.game.Eval("table.concat(calls, ';')")) << "nothing before the frame";
        g.game.RunFrames(1);
        EXPECT_EQ("completion 1", g.game.Eval("table.concat(calls, ';')"));
        EXPECT_FALSE(once.HasListener());

        // Without a listener an event is dropped at once.
        once.ScheduleDispatch(new CountedEvent(3));
        // Event 3 is deleted inside ScheduleDispatch because no listener is set.
        EXPECT_EQ(0, sLiveEvents);
    }
    // Leaving the block destroys the notifier, and the count confirms that nothing stayed queued.
    EXPECT_EQ(0, sLiveEvents);
}

TEST(ListenerNotifier, TableListenersAndOneTimeListeners)
{
    Game g;
    lua_State* L = g.game.Runtime().L();
    // true keeps the listener after each dispatch.
    Kel::ListenerNotifier kept(g.game.Runtime().GetVMContext()->GetStateHandle(), true);
    Listen(g.game, kept, "{ completion = function(self, e) record('table', type(self), e.value) end }");
    kept.ScheduleDispatch(new CountedEvent(1));

    ASSERT_EQ(0, luaL_dostring(L, "return function(e) record('once', e.value) end"));
    const int once = luaL_ref(L, LUA_REGISTRYINDEX);
    // The registry reference serves as a listener for this event only. The table listener still
    // handles events 1 and 3, in queue order.
    kept.ScheduleDispatch(new CountedEvent(2), once);
    kept.ScheduleDispatch(new CountedEvent(3));
    g.game.RunFrames(1);
    // A table listener is called as a method whose self is the table, hence "table table".
    EXPECT_EQ("table table 1;once 2;table table 3", g.game.Eval("table.concat(calls, ';')"));
    EXPECT_TRUE(kept.HasListener()) << "a persistent notifier keeps its own listener";
    luaL_unref(L, LUA_REGISTRYINDEX, once);

    // A table without the event's field: the error is reported, the
    // notifier carries on.
    Listen(g.game, kept, "{}");
    kept.ScheduleDispatch(new CountedEvent(4));
    // The listener's error is printed to stdout, and capturing it keeps it out of the test log.
    testing::internal::CaptureStdout();
    g.game.RunFrames(1);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(kept.HasListener());
    EXPECT_EQ(0, sLiveEvents);
}

TEST(ListenerNotifier, AClosedStateIsNeverCalled)
{
    TempTree tree;
    tree.Write("game/main.lua", "");
    Kel::LuaStateHandle handle;
    {
        HeadlessGame game(tree.Game());
        game.OnLuaLibrariesOpen(InstallPlatformTest);
        ASSERT_TRUE(game.Start());
        handle = game.Runtime().GetVMContext()->GetStateHandle();
    }
    Kel::ListenerNotifier orphan(handle, true);
    EXPECT_EQ(nullptr, orphan.GetLuaState());
    orphan.SetListener(1);
    EXPECT_FALSE(orphan.HasListener());
    // With its state gone the notifier deletes the event at once, even when a one-time listener
    // reference is given.
    orphan.ScheduleDispatch(new CountedEvent(1), 5);
    EXPECT_EQ(0, sLiveEvents);
}

namespace {

class Picker : public Kel::PlatformModalInteraction
{
public:
    using Kel::PlatformModalInteraction::PlatformModalInteraction;
};

} // anonymous namespace

TEST(PlatformModalInteraction, SessionsSuspendUnlessToldNotToAndReportCompletion)
{
    Game g;
    Picker picker(g.game.Runtime().GetVMContext()->GetStateHandle());
    Listen(g.game, picker, "function(e) record(e.name, tostring(e.url), tostring(e.duration), tostring(e.completed)) end");
    // By default BeginSession suspends the runtime it is given.
    picker.BeginSession(g.game.Runtime());
    EXPECT_TRUE(g.game.Runtime().IsSuspended());
    Kel::MediaResult result{ "file:///clip.mov", 0, 1200 };
    // Dismissing resumes the runtime, fills the event through MediaResult::Push and drops the
    // listener, so the next session needs Listen again. The record shows e.duration as nil.
    picker.DidDismiss(Kel::MediaResult::Push, &result);
    EXPECT_FALSE(g.game.Runtime().IsSuspended());
    EXPECT_FALSE(picker.HasListener());
    EXPECT_EQ(nullptr, picker.GetSuspendedRuntime());

    // kDoNotSuspend leaves the runtime running through the session.
    picker.SetProperty(Kel::PlatformModalInteraction::kDoNotSuspend, true);
    Listen(g.game, picker, "{ completion = function(self, e) record('table', tostring(e.completed)) end }");
    picker.BeginSession(g.game.Runtime());
    EXPECT_FALSE(g.game.Runtime().IsSuspended());
    // A null result still reports completion, with completed false.
    picker.DidDismiss(Kel::MediaResult::Push, nullptr);
    EXPECT_FALSE(g.game.Runtime().IsSuspended());

    EXPECT_EQ("completion file:///clip.mov nil true;table false", g.game.Eval("table.concat(calls, ';')"));
}

namespace {

class Bytes : public Kel::PlatformData
{
public:
    // Every byte is 'x'. alive counts live instances, so the test can see when Lua collects the
    // reader.
    explicit Bytes(size_t size, int* alive) : fData(size, 'x'), fAt(0), fAlive(alive) { ++*fAlive; }
    ~Bytes() override { --*fAlive; }
    const void* Read(unsigned maxBytes, size_t& length) override
    {
        // Past the end, nullptr signals that no data remains, and length is left untouched.
        if (fAt >= fData.size())
        {
            return nullptr;
        }
        // Each read answers at most maxBytes, so 5000 bytes read 2048 at a time give 2048, 2048,
        // then 904.
        length = std::min<size_t>(maxBytes, fData.size() - fAt);
        const void* p = fData.data() + fAt;
        fAt += length;
        return p;
    }

private:
    std::string fData;
    size_t fAt;
    int* fAlive;
};

} // anonymous namespace

TEST(PlatformData, ReaderAnswersChunksOfAtMost2048BytesThenNothing)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    int alive = 0;
    // PushReader leaves two values: the top one becomes the global read, and the one below becomes
    // data, the userdata the reader is collected with.
    Kel::PlatformData::PushReader(L, new Bytes(5000, &alive));
    lua_setglobal(L, "read");
    lua_setglobal(L, "data");
    ASSERT_EQ(0, luaL_dostring(L, "local sizes = {} "
                                  "while true do local s = read() if not s then break end sizes[#sizes + 1] = #s end "
                                  "return table.concat(sizes, ',') .. '|' .. select('#', read())"));
    EXPECT_STREQ("2048,2048,904|0", lua_tostring(L, -1));
    EXPECT_EQ(1, alive);
    lua_close(L);
    EXPECT_EQ(0, alive) << "collected with its userdata";
}
