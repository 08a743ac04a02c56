// Interrupting running Lua code on a bare Lua context, as a signal handler
// does: the request is made from inside the running code (a C function the
// script calls), so each case is exact about where the code stands. The
// loops are long but bounded, so that a lost interrupt shows as a loop that
// ran to its end rather than as a test that never ends.
#include "Lua/Lua.h"
#include "Runtime/LuaContext.h"
#include "Lua/LuaInterrupt.h"
#include "LinuxPlatform.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class LuaInterruptTest : public ::testing::Test
{
protected:
    LuaInterruptTest()
    :   platform("/tmp", Kel::LinuxPlatform::kSteppedClock),
        context(Kel::LuaContext::New(platform.GetAllocator(), platform, nullptr))
    {
        Kel::LuaInterrupt::Reset();
        context->Initialize(platform, nullptr);
        L = context->L();
        lua_register(L, "interrupt", [](lua_State*) -> int {
            Kel::LuaInterrupt::Request();
            return 0;
        });
        // An engine function that runs a game callback through its own
        // protected call, as event dispatch does.
        lua_register(L, "callback", [](lua_State* S) -> int {
            lua_pushvalue(S, 1);
            Kel::Lua::DoCall(S, 0, 0);
            return 0;
        });
    }
    ~LuaInterruptTest() override
    {
        Kel::LuaContext::Delete(context);
        Kel::LuaInterrupt::Reset();
    }

    // Runs the chunk as the engine runs game code; its status, the log in
    // log.
    int Call(const char* chunk)
    {
        EXPECT_EQ(0, luaL_loadstring(L, chunk)) << lua_tostring(L, -1);
        testing::internal::CaptureStdout();
        const int status = Kel::Lua::DoCall(L, 0, 0);
        log = testing::internal::GetCapturedStdout();
        return status;
    }

    std::string Global(const char* name)
    {
        lua_getglobal(L, name);
        std::string value = lua_isnil(L, -1) ? "nil" : lua_tostring(L, -1);
        lua_pop(L, 1);
        return value;
    }

    Kel::LinuxPlatform platform;
    Kel::LuaContext* context;
    lua_State* L;
    std::string log;
};

TEST_F(LuaInterruptTest, StopsTheLoopAndEveryLoopThatEnteredIt)
{
    // The interrupted code was entered by other code that would run on (and
    // enter it again): a resume, a wrapped coroutine, an engine callback.
    const struct { const char* name; const char* chunk; } cases[] = {
        { "plain loop", "interrupt() for i = 1, 3e8 do end finished = 'yes'" },
        { "coroutine", "for n = 1, 3 do "
                       "  coroutine.resume(coroutine.create(function() interrupt() for i = 1, 3e8 do end finished = 'yes' end)) "
                       "  entered = n "
                       "end" },
        { "wrapped coroutine", "for n = 1, 3 do "
                               "  pcall(coroutine.wrap(function() interrupt() for i = 1, 3e8 do end finished = 'yes' end)) "
                               "  entered = n "
                               "end" },
        { "engine callback", "for n = 1, 3 do "
                             "  callback(function() interrupt() for i = 1, 3e8 do end finished = 'yes' end) "
                             "  entered = n "
                             "end" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        lua_pushnil(L);
        lua_setglobal(L, "entered");
        lua_pushnil(L);
        lua_setglobal(L, "finished");
        EXPECT_EQ(LUA_ERRRUN, Call(c.chunk));
        EXPECT_NE(std::string::npos, log.find("ERROR: Runtime error")) << log;
        EXPECT_NE(std::string::npos, log.find("interrupted!")) << log;
        EXPECT_EQ("nil", Global("finished")) << "the loop ran to its end";
        EXPECT_EQ("nil", Global("entered")) << "the entering loop went on";
        EXPECT_EQ(0, lua_gettop(L));
    }
    EXPECT_TRUE(Kel::LuaInterrupt::HasInterrupted());
}

TEST_F(LuaInterruptTest, ARequestEndsWithTheCallItMet)
{
    // Outside any call there is nothing to interrupt.
    EXPECT_FALSE(Kel::LuaInterrupt::Request());

    // The request meets only a C function, which returns: nothing was
    // interrupted, and the next call (a game's applicationExit listener)
    // runs whole.
    lua_getglobal(L, "interrupt");
    testing::internal::CaptureStdout();
    EXPECT_EQ(0, Kel::Lua::DoCall(L, 0, 0));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(0, Call("for i = 1, 1000 do end done = 'yes'")) << log;
    EXPECT_EQ("yes", Global("done"));
    EXPECT_FALSE(Kel::LuaInterrupt::HasInterrupted());

    // After an interrupt, too.
    EXPECT_EQ(LUA_ERRRUN, Call("interrupt() for i = 1, 3e8 do end"));
    EXPECT_EQ(0, Call("for i = 1, 1000 do end done = 'again'")) << log;
    EXPECT_EQ("again", Global("done"));
}

TEST_F(LuaInterruptTest, CoroutineFunctionsAnswerAsBefore)
{
    // resume and wrap are replaced so that they record the coroutine they
    // run; what the game sees of them must not change.
    EXPECT_EQ(0, Call(
        "local co = coroutine.create(function(a) local b = coroutine.yield(a + 1) return b * 2 end) "
        "local r = { coroutine.resume(co, 1) } assert(r[1] == true and r[2] == 2, 'yielded') "
        "r = { coroutine.resume(co, 5) } assert(r[1] == true and r[2] == 10, 'returned') "
        "r = { coroutine.resume(co) } assert(r[1] == false and r[2] == 'cannot resume dead coroutine', r[2]) "
        "local ok, e = pcall(function() coroutine.resume(42) end) "
        "assert(e:find(\"bad argument #1 to 'resume' %(coroutine expected%)\"), e) "
        "ok, e = pcall(function() coroutine.wrap(print) end) "
        "assert(e:find(\"bad argument #1 to 'wrap' %(Lua function expected%)\"), e) "
        "local gen = coroutine.wrap(function() coroutine.yield(1) coroutine.yield(2) end) "
        "assert(gen() == 1 and gen() == 2, 'wrapped yields') "
        "ok, e = pcall(coroutine.wrap(function() error('boom') end)) "
        "assert(not ok and e:find(':1: boom'), e) "
        "ok, e = pcall(coroutine.wrap(function() error({}) end)) "
        "assert(not ok and type(e) == 'table', 'error objects pass through') "
        "done = 'yes'")) << log;
    EXPECT_EQ("yes", Global("done"));
}

} // namespace
