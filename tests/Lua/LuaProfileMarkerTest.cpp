// Profiling markers of the Lua core: regions cut short by an error or a
// yield are reported to the profile callback, newest first.
#include "tests/Support/LuaTestState.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

// Ids the profile callback received, in the order they were reported; each case clears it first.
std::vector<unsigned> gReported;

// Installed with &gReported as its user data; every report the tests trigger must carry flag 0.
void Record(unsigned id, int flag, void* ud)
{
    EXPECT_EQ(0, flag);
    EXPECT_EQ(&gReported, ud);
    gReported.push_back(id);
}

struct Marker
{
    int id;
    int depth;
};

// The open markers of the thread that lua_profilequery examines for L.
std::vector<Marker> Markers(lua_State* L)
{
    int depth = -1, count = -1;
    lua_profilequery(L, &depth, &count);
    std::vector<Marker> out;
    // Entries run from 0 to count - 1, oldest first. Each gives its id and writes its depth, and
    // an index outside that range answers -1.
    for (int i = 0; i < count; ++i)
    {
        Marker m{ -1, -1 };
        m.id = lua_profileentry(L, i, &m.depth);
        out.push_back(m);
    }
    EXPECT_EQ(-1, lua_profileentry(L, count, nullptr));
    EXPECT_EQ(-1, lua_profileentry(L, -1, nullptr));
    return out;
}

class LuaProfileMarkers : public testing::Test
{
protected:
    void SetUp() override
    {
        gReported.clear();
        lua_setprofilecallback(s.L, Record, &gReported);
        // Lua-side wrappers: mark(n) opens a marker with id n, unmark pops the newest, and
        // markerCount returns how many the calling thread has open.
        lua_register(s.L, "mark", [](lua_State* L) {
            lua_profilemark(L, (int)luaL_checkinteger(L, 1));
            return 0;
        });
        lua_register(s.L, "unmark", [](lua_State* L) {
            lua_profilemark(L, 0);
            return 0;
        });
        lua_register(s.L, "markerCount", [](lua_State* L) {
            int count = 0;
            lua_profilequery(L, nullptr, &count);
            lua_pushinteger(L, count);
            return 1;
        });
    }

    Kel::Test::LuaTestState s{Kel::Test::LuaTestState::kStandardLibraries};
};

bool gThrowForeign = false;

// Innermost of the chain Level1, Level2, Level3. It opens marker 3, then fails with a C++
// exception or a Lua error according to gThrowForeign.
int Level3(lua_State* L)
{
    lua_profilemark(L, 3);
    if (gThrowForeign)
        throw std::runtime_error("level 3 failed");
    return luaL_error(L, "level 3 failed");
}

int Level2(lua_State* L)
{
    lua_profilemark(L, 2);
    lua_pushcfunction(L, Level3);
    // Unprotected, so Level3's failure passes through Level2 with marker 2 still open.
    lua_call(L, 0, 0);
    return 0;
}

int Level1(lua_State* L)
{
    lua_profilemark(L, 1);
    lua_pushcfunction(L, Level2);
    // The failure stops at this protected call, so markers 3 and 2, opened above it, are reported
    // and popped while marker 1 stays. The call's status becomes Level1's result.
    lua_pushinteger(L, lua_pcall(L, 0, 0, 0));
    return 1;
}

TEST_F(LuaProfileMarkers, ErrorReportsAndPopsMarkersAboveTheCatchingDepth)
{
    for (bool foreign : { false, true })
    {
        gReported.clear();
        gThrowForeign = foreign;
        lua_pushcfunction(s.L, Level1);
        ASSERT_EQ(0, lua_pcall(s.L, 0, 1, 0));
        // A C++ exception surfaces as LUA_ERREXCEPTION, a Lua error as LUA_ERRRUN.
        EXPECT_EQ(foreign ? LUA_ERREXCEPTION : LUA_ERRRUN, lua_tointeger(s.L, -1));
        lua_pop(s.L, 1);
        EXPECT_EQ((std::vector<unsigned>{ 3, 2 }), gReported);
        std::vector<Marker> left = Markers(s.L);
        ASSERT_EQ(1u, left.size());
        EXPECT_EQ(1, left[0].id);
        EXPECT_EQ(1, left[0].depth);
        // Pops the surviving marker 1 so the next round starts with none open.
        lua_profilemark(s.L, 0);
    }

    // Popping with nothing open does nothing; pops never report.
    gReported.clear();
    lua_profilemark(s.L, 0);
    // A negative id leaves nothing open either.
    lua_profilemark(s.L, -5);
    EXPECT_TRUE(Markers(s.L).empty());
    EXPECT_TRUE(gReported.empty());
}

TEST_F(LuaProfileMarkers, LuaPcallKeepsMarkersAtOrBelowItsDepth)
{
    // mark() runs one level deeper than the Lua function calling it.
    std::string msg;
    // mark(7) is opened outside the pcall and survives. 9 and 8, opened inside, are reported
    // newest first when the error reaches pcall, so markerCount answers 1.
    ASSERT_EQ(0, s.Call("mark(7)\n"
                        "local ok = pcall(function()\n"
                        "  mark(8)\n"
                        "  local function inner() mark(9) error('cut') end\n"
                        "  inner()\n"
                        "end)\n"
                        "assert(not ok)\n"
                        "return markerCount()", &msg));
    EXPECT_EQ("1", msg);
    EXPECT_EQ((std::vector<unsigned>{ 9, 8 }), gReported);
}

TEST_F(LuaProfileMarkers, YieldReportsOpenMarkersAndKeepsThem)
{
    std::string msg;
    // The yield reports 11 then 10 but leaves both open, so the body, once resumed, counts 2.
    ASSERT_EQ(0, s.Call("co = coroutine.create(function()\n"
                        "  mark(10) mark(11)\n"
                        "  coroutine.yield()\n"
                        "  return markerCount()\n"
                        "end)\n"
                        "return tostring(coroutine.resume(co))", &msg));
    EXPECT_EQ("true", msg);
    EXPECT_EQ((std::vector<unsigned>{ 11, 10 }), gReported);

    // Examined from outside: the thread in slot 1 is the one queried.
    lua_settop(s.L, 0);
    // With the coroutine in slot 1, Markers examines that thread instead of the main one.
    lua_getglobal(s.L, "co");
    std::vector<Marker> open = Markers(s.L);
    ASSERT_EQ(2u, open.size());
    EXPECT_EQ(10, open[0].id);
    EXPECT_EQ(11, open[1].id);
    EXPECT_EQ(2, open[0].depth); // the coroutine body is at depth 1, mark() at 2
    lua_settop(s.L, 0);
    EXPECT_TRUE(Markers(s.L).empty()); // the main thread has none

    gReported.clear();
    ASSERT_EQ(0, s.Call("local ok, n = coroutine.resume(co) assert(ok) return n", &msg));
    EXPECT_EQ("2", msg);
    EXPECT_TRUE(gReported.empty()); // a normal return reports nothing
}

TEST_F(LuaProfileMarkers, CoroutineDyingOfAnErrorReportsAndDropsItsMarkers)
{
    std::string msg;
    // The error ends the coroutine: 21 and 20 are reported, and the dead thread has no markers
    // left when queried.
    ASSERT_EQ(0, s.Call("co = coroutine.create(function() mark(20) mark(21) error('dead') end)\n"
                        "return tostring(coroutine.resume(co))", &msg));
    EXPECT_EQ("false", msg);
    EXPECT_EQ((std::vector<unsigned>{ 21, 20 }), gReported);
    lua_settop(s.L, 0);
    lua_getglobal(s.L, "co");
    EXPECT_TRUE(Markers(s.L).empty());
    lua_settop(s.L, 0);
}

TEST_F(LuaProfileMarkers, IdsStayInTheLowHalfAndTheCountNeverWraps)
{
    // Only the low 16 bits of an id are kept, so 0x12345 is stored as 0x2345. Made directly on the
    // main thread with no call running, the marker has depth 0.
    lua_profilemark(s.L, 0x12345);
    int depth = -1;
    EXPECT_EQ(0x2345, lua_profileentry(s.L, 0, &depth));
    EXPECT_EQ(0, depth);
    lua_profilemark(s.L, 0);

#if defined(__SANITIZE_ADDRESS__)
    // The array grows one entry at a time: 65535 copying reallocations.
    GTEST_SKIP() << "too slow under the address sanitizer";
#endif
    // After 70000 marks the count has stopped at 65535 and later marks were dropped. The last
    // entry, index 65534, holds the mark made at i = 65534: 1 + 65534 % 100 = 35.
    for (int i = 0; i < 70000; ++i)
        lua_profilemark(s.L, 1 + i % 100);
    int count = 0;
    lua_profilequery(s.L, nullptr, &count);
    EXPECT_EQ(65535, count);
    EXPECT_EQ(1 + 65534 % 100, lua_profileentry(s.L, 65534, nullptr));
    // Exactly as many pops as there are entries empty the array.
    for (int i = 0; i < 65535; ++i)
        lua_profilemark(s.L, 0);
    lua_profilequery(s.L, nullptr, &count);
    EXPECT_EQ(0, count);
}

TEST_F(LuaProfileMarkers, CollectedThreadsFreeTheirMarkers)
{
    // Run under the sanitizer build, a leak here fails the test run.
    std::string msg;
    // Each of the 50 coroutines opens two markers and yields, which reports both, giving 100
    // reports. Once collected, the threads' markers must be freed, and the main thread has none
    // open.
    ASSERT_EQ(0, s.Call("for i = 1, 50 do\n"
                        "  local co = coroutine.wrap(function() mark(i) mark(i) coroutine.yield() end)\n"
                        "  co()\n"
                        "end\n"
                        "collectgarbage() collectgarbage()\n"
                        "return markerCount()", &msg));
    EXPECT_EQ("0", msg);
    EXPECT_EQ(100u, gReported.size());
}

} // namespace
