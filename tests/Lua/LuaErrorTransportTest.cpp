// Lua errors unwind C++ frames; foreign C++ exceptions become Lua errors at
// the nearest protected call; an unprotected error ends the process loudly.
#include "tests/Support/LuaTestState.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <unistd.h>

namespace KelTest {

// Sits outside std, so the expected message carries its qualified name "KelTest::DiskFull" ahead
// of what().
struct DiskFull : std::exception
{
    const char* what() const noexcept override { return "no space left"; }
};

} // namespace KelTest

namespace {

// Counts Guard destructions; each case resets it before running, so a count of 1 means exactly one
// skipped frame was unwound.
int gDestroyed = 0;

struct Guard
{
    ~Guard() { ++gDestroyed; }
};

// Raises while a C++ object lives in this frame.
int RaiseWithGuard(lua_State* L)
{
    Guard g;
    // luaL_error does not return; g is destroyed only because the Lua error unwinds this C++
    // frame.
    return luaL_error(L, "raised from C");
}

// Calls back into Lua, which raises through this frame.
int CallLuaWithGuard(lua_State* L)
{
    Guard g;
    lua_pushvalue(L, 1);
    // The call is unprotected, so an error raised by the Lua function passes through this frame
    // and destroys g.
    lua_call(L, 0, 0);
    return 0;
}

TEST(LuaErrorTransport, LuaErrorRunsDestructorsOfSkippedFramesOnce)
{
    struct Case { const char* code; const char* message; int destroyed; };
    // The third case nests two guarded frames, so it expects two destructions.
    const Case cases[] = {
        { "raiseWithGuard()", "raised from C", 1 },
        { "callLuaWithGuard(function() error('raised from Lua', 0) end)", "raised from Lua", 1 },
        { "callLuaWithGuard(function() callLuaWithGuard(function() local x = nil + 1 end) end)",
          "attempt to perform arithmetic on a nil value", 2 },
    };
    for (const Case& c : cases)
    {
        Kel::Test::LuaTestState s(Kel::Test::LuaTestState::kStandardLibraries);
        lua_register(s.L, "raiseWithGuard", RaiseWithGuard);
        lua_register(s.L, "callLuaWithGuard", CallLuaWithGuard);
        gDestroyed = 0;
        std::string msg;
        EXPECT_EQ(LUA_ERRRUN, s.Call(c.code, &msg)) << c.code;
        EXPECT_NE(std::string::npos, msg.find(c.message)) << msg;
        EXPECT_EQ(c.destroyed, gDestroyed) << c.code;
        // the state stays usable after the unwinding
        EXPECT_EQ(0, s.Call("return 1 + 1", &msg));
        EXPECT_EQ("2", msg);
    }
}

int ThrowRuntimeError(lua_State*) { throw std::runtime_error("boom"); }
int ThrowOwnException(lua_State*) { throw KelTest::DiskFull(); }
// A std::string or a C string reaches Lua as its bare text, a std exception as "type: what()", and
// any other type, such as the int below, as LUA_ERRUNKNOWN with "Unknown exception".
int ThrowStdString(lua_State*) { throw std::string("caf\xc3\xa9 closed"); }
int ThrowCString(lua_State*) { throw "plain text"; }
int ThrowInt(lua_State*) { throw 42; }
int ThrowWithGuard(lua_State*)
{
    Guard g;
    throw std::runtime_error("guarded");
}

struct ForeignCase
{
    lua_CFunction thrower;
    int status;
    const char* message;
};

const ForeignCase kForeign[] = {
    { ThrowRuntimeError, LUA_ERREXCEPTION, "std::runtime_error: boom" },
    { ThrowOwnException, LUA_ERREXCEPTION, "KelTest::DiskFull: no space left" },
    { ThrowStdString, LUA_ERREXCEPTION, "caf\xc3\xa9 closed" },
    { ThrowCString, LUA_ERREXCEPTION, "plain text" },
    { ThrowInt, LUA_ERRUNKNOWN, "Unknown exception" },
};

TEST(LuaErrorTransport, ForeignExceptionBecomesErrorOfProtectedCall)
{
    for (const ForeignCase& c : kForeign)
    {
        Kel::Test::LuaTestState s(Kel::Test::LuaTestState::kStandardLibraries);
        // with an error handler in place, as the engine calls Lua
        lua_getglobal(s.L, "debug");
        // Puts debug.traceback at index 1 as the message handler. The exact comparison at the
        // status check shows that the foreign message arrives unchanged, with no traceback
        // appended.
        lua_getfield(s.L, -1, "traceback");
        lua_remove(s.L, -2);
        lua_pushcfunction(s.L, c.thrower);
        EXPECT_EQ(c.status, lua_pcall(s.L, 0, 0, 1)) << c.message;
        // The handler and the error message are the only two values left.
        ASSERT_EQ(2, lua_gettop(s.L));
        ASSERT_TRUE(lua_isstring(s.L, -1));
        EXPECT_STREQ(c.message, lua_tostring(s.L, -1));
        // Clears the stack so the Lua-side checks start empty.
        lua_settop(s.L, 0);

        // what a game sees through pcall and coroutine.resume
        lua_register(s.L, "thrower", c.thrower);
        std::string msg;
        ASSERT_EQ(0, s.Call("local ok, e = pcall(thrower) assert(not ok) return e", &msg));
        EXPECT_EQ(c.message, msg);
        // The error ends the coroutine, so resume answers false with the same message and the
        // coroutine is dead.
        ASSERT_EQ(0, s.Call("local co = coroutine.create(function() thrower() end)\n"
                            "local ok, e = coroutine.resume(co)\n"
                            "assert(not ok and coroutine.status(co) == 'dead')\n"
                            "return e", &msg));
        EXPECT_EQ(c.message, msg);
    }
}

TEST(LuaErrorTransport, ForeignExceptionRunsDestructorsAndLeavesStateUsable)
{
    Kel::Test::LuaTestState s(Kel::Test::LuaTestState::kStandardLibraries);
    lua_register(s.L, "thrower", ThrowWithGuard);
    gDestroyed = 0;
    std::string msg;
    // Each of the three pcalls unwinds ThrowWithGuard once. select(2, ...) keeps only the message,
    // so the count should reach exactly 3.
    EXPECT_EQ(0, s.Call("local t = {} for i = 1, 3 do t[i] = select(2, pcall(thrower)) end "
                        "return table.concat(t, '|')", &msg));
    EXPECT_EQ("std::runtime_error: guarded|std::runtime_error: guarded|std::runtime_error: guarded",
              msg);
    EXPECT_EQ(3, gDestroyed);
    // Call leaves nothing on the stack once the message is taken.
    EXPECT_EQ(0, lua_gettop(s.L));
}

// Returns instead of ending the process; the death test expects the engine to still print its
// PANIC line and exit with 1.
int ReturningPanic(lua_State*)
{
    fprintf(stderr, "panic function called\n");
    return 0;
}

void RaiseUnprotected(bool withPanic, const char* code)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    lua_atpanic(L, withPanic ? ReturningPanic : nullptr);
    if (luaL_loadstring(L, code) == 0)
        lua_call(L, 0, 0);
    // _exit(0) runs only if the error failed to end the process, which EXPECT_EXIT then reports as
    // the wrong exit code.
    _exit(0); // not reached when the error ends the process
}

TEST(LuaErrorTransportDeathTest, UnprotectedErrorPrintsPanicLineAndExits1)
{
    EXPECT_EXIT(RaiseUnprotected(true, "error('out of the blue', 0)"),
                testing::ExitedWithCode(1),
                "panic function called\nPANIC: fatal Lua error: out of the blue\n");
    EXPECT_EXIT(RaiseUnprotected(false, "local t = {} .. 1"),
                testing::ExitedWithCode(1),
                "PANIC: fatal Lua error: .*attempt to concatenate");
    // Non-string error values are reported too: a number as its text, and a table as "(error
    // object is not a string)" (the parentheses are escaped for the regex).
    EXPECT_EXIT(RaiseUnprotected(false, "error(42, 0)"), testing::ExitedWithCode(1),
                "PANIC: fatal Lua error: 42\n");
    EXPECT_EXIT(RaiseUnprotected(false, "error({})"), testing::ExitedWithCode(1),
                "PANIC: fatal Lua error: \\(error object is not a string\\)");
}

TEST(LuaOsLibrary, ExecuteRaisesAndRunsNothing)
{
    char dir[] = "/tmp/kel-os-XXXXXX";
    // The marker file lives in a fresh directory, so its absence afterwards proves no command ran.
    ASSERT_NE(nullptr, mkdtemp(dir));
    std::string marker = std::string(dir) + "/ran";
    Kel::Test::LuaTestState s(Kel::Test::LuaTestState::kStandardLibraries);
    // A bare os.execute() and os.execute2 must raise the same message as a real command.
    const std::string calls[] = {
        "os.execute('touch " + marker + "')",
        "os.execute()",
        "os.execute2('touch " + marker + "')",
    };
    for (const std::string& call : calls)
    {
        std::string msg;
        EXPECT_EQ(LUA_ERRRUN, s.Call(call.c_str(), &msg)) << call;
        EXPECT_EQ("[string \"" + call + "\"]:1: execute() is not available on this platform",
                  msg);
    }
    EXPECT_NE(0, access(marker.c_str(), F_OK));
    std::string msg;
    // Other os functions stay available.
    EXPECT_EQ(0, s.Call("return type(os.time()) .. type(os.clock())", &msg));
    EXPECT_EQ("numbernumber", msg);
    // rmdir succeeds only because the marker was never created.
    rmdir(dir);
}

} // namespace
