// The bindings' toolkit on a bare Lua state: the three reports written one
// way whichever entry writes them (the toolkit, the plugin exports,
// Lua::Warning), the number, integer and option checks with the messages
// they give, and the stack-balance guard of the binding entries.
#include "Core/Log.h"
#include "Lua/Lua.h"
#include "Lua/LuaArgs.h"
#include "Lua/LuaStackGuard.h"
#include "ZolvinPlugin.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <unistd.h>

extern "C" {
#include "lauxlib.h"
#include "lua.h"
#include "lualib.h"
}

using Kel::LuaArgs;

namespace {

// Each test gets its own state with the standard libraries opened, closed again when the test
// ends.
class LuaArgsTest : public ::testing::Test
{
protected:
    LuaArgsTest() : L(luaL_newstate()) { luaL_openlibs(L); }
    ~LuaArgsTest() override { lua_close(L); }

    // Runs chunk as "args.lua"; answers "" or the error, and keeps the log.
    std::string Run(const std::string& chunk)
    {
        // The sink is set to standard output before capturing starts, so every report a chunk logs
        // lands in `log`.
        Kel_LogSetSink(kKel_LogSinkStandardOutput);
        testing::internal::CaptureStdout();
        std::string error;
        // The chunk name "@args.lua" makes every location read "args.lua:1:", as the expected
        // lines show. A load failure and a run failure both leave their message on top of the
        // stack.
        if (0 != luaL_loadbuffer(L, chunk.data(), chunk.size(), "@args.lua") || 0 != lua_pcall(L, 0, 0, 0))
        {
            error = lua_tostring(L, -1);
        }
        // Clearing the stack drops the error message, so the next run starts from an empty stack.
        lua_settop(L, 0);
        log = testing::internal::GetCapturedStdout();
        return error;
    }

    lua_State* L;
    std::string log;
};

// The first argument picks exactly one entry. The "raise" and "argument" entries raise a Lua
// error, which `Run` returns; the others only write to the log. The "no state" case shows that
// without a state the location is left out.
int Reports(lua_State* L)
{
    const std::string which = lua_tostring(L, 1);
    if ("toolkit warning" == which) LuaArgs::Warning(L, "the %s", "message");
    if ("plugin warning" == which) ZolvinLuaWarning(L, "the %s", "message");
    if ("host warning" == which) Kel::Lua::Warning(L, "the %s", "message");
    if ("toolkit error" == which) LuaArgs::ErrorLine(L, "the %s", "message");
    if ("plugin error" == which) ZolvinLuaError(L, "the %s", "message");
    if ("no state" == which) LuaArgs::Warning(nullptr, "the %s", "message");
    if ("raise" == which) LuaArgs::Raise(L, "the %s", "message");
    if ("argument" == which) LuaArgs::ArgError(L, 1, "the %s", "message");
    return 0;
}

TEST_F(LuaArgsTest, EveryEntryWritesTheSameThreeReports)
{
    lua_register(L, "report", Reports);
    const struct
    {
        const char* which;
        const char* line; // the log line, or the raised error
    } cases[] = {
        { "toolkit warning", "WARNING: args.lua:1: the message\n" },
        { "plugin warning", "WARNING: args.lua:1: the message\n" },
        { "host warning", "WARNING: args.lua:1: the message\n" },
        { "toolkit error", "ERROR: args.lua:1: the message\n" },
        { "plugin error", "ERROR: args.lua:1: the message\n" },
        { "no state", "WARNING: the message\n" },
        { "raise", "args.lua:1: the message" },
        { "argument", "args.lua:1: bad argument #1 to 'report' (the message)" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.which);
        const std::string error = Run(std::string("report('") + c.which + "')");
        // An empty error means the entry only logged.
        if (error.empty())
        {
            // One line: the log's own lead ("process: "), then the report.
            const size_t at = log.find(c.line);
            ASSERT_NE(std::string::npos, at) << log;
            // The report must end the log and no newline may come before it, so, for example,
            // "process: WARNING: args.lua:1: the message\n" passes as a single line.
            EXPECT_EQ(log.size(), at + strlen(c.line)) << log;
            EXPECT_EQ(std::string::npos, log.rfind('\n', at - 1)) << log;
        }
        else
        {
            // Raised errors carry no log lead and are compared in full.
            EXPECT_EQ(c.line, error);
        }
    }
}

// check(rule, value) and checkInteger(min, max, truncate, value) as a binding
// reads its arguments.
int CheckNumber(lua_State* L)
{
    // Any rule name other than real, size or level falls back to `kFinite`, as "finite" does in
    // the cases.
    const std::string rule = lua_tostring(L, 1);
    const LuaArgs::NumberRule& r = "real" == rule ? LuaArgs::kReal : "size" == rule ? LuaArgs::kSize
                                 : "level" == rule ? LuaArgs::kLevel : LuaArgs::kFinite;
    // `CheckNumber` raises on a refused value, so the push only happens on success.
    lua_pushnumber(L, LuaArgs::CheckNumber(L, 2, r));
    return 1;
}

int CheckInteger(lua_State* L)
{
    const lua_Integer min = lua_tointeger(L, 1);
    const lua_Integer max = lua_tointeger(L, 2);
    // A truthy third argument lets a fraction be truncated; otherwise a fraction is refused.
    const LuaArgs::Fraction fraction = lua_toboolean(L, 3) ? LuaArgs::kTruncateFraction : LuaArgs::kRefuseFraction;
    lua_pushinteger(L, LuaArgs::CheckInteger(L, 4, min, max, fraction));
    return 1;
}

int CheckOption(lua_State* L)
{
    // The name list ends with nullptr. The result is the index of the name, so "triangles" gives
    // 2, and an absent argument takes the default "fan", giving 1.
    static const char* const kNames[] = { "strip", "fan", "triangles", nullptr };
    lua_pushinteger(L, LuaArgs::CheckOption(L, 1, "fan", kNames));
    return 1;
}

TEST_F(LuaArgsTest, ChecksReadNumbersAsLuaDoesAndRefuseWhatTheyCannotHold)
{
    lua_register(L, "check", CheckNumber);
    lua_register(L, "checkInteger", CheckInteger);
    lua_register(L, "option", CheckOption);
    const struct
    {
        const char* call;
        const char* result; // the value, or part of the raised error
    } cases[] = {
        { "check('real', 2.5)", "2.5" },
        { "check('real', '10')", "10" }, // a numeric string converts, as Lua converts it
        { "check('real', -1)", "-1" },
        { "check('real', 'abc')", "bad argument #2 to 'check' (number expected, got string)" },
        { "check('real')", "bad argument #2 to 'check' (number expected, got no value)" },
        { "check('real', 0/0)", "(finite number expected, got nan)" },
        { "check('real', 'nan')", "(finite number expected, got nan)" },
        { "check('real', -1/0)", "(finite number expected, got -inf)" },
        { "check('real', 1e300)", "(number from -3.40282e+38 to 3.40282e+38 expected, got 1e+300)" },
        { "check('size', -1)", "(number from 0 to 3.40282e+38 expected, got -1)" },
        { "check('level', 1/0)", "1" },   // a level clamps, infinities included
        { "check('level', -0.5)", "0" },
        { "check('level', 0/0)", "(finite number expected, got nan)" },
        { "check('finite', 1e300)", "1e+300" },
        { "checkInteger(1, 10, false, 3)", "3" },
        { "checkInteger(1, 10, false, 2.5)", "(integer expected, got 2.5)" },
        { "checkInteger(1, 10, true, 2.5)", "2" },
        { "checkInteger(1, 10, true, -2.5)", "(integer from 1 to 10 expected, got -2.5)" },
        { "checkInteger(1, 10, false, 11)", "(integer from 1 to 10 expected, got 11)" },
        { "checkInteger(1, 10, true, 1e300)", "(integer from 1 to 10 expected, got 1e+300)" },
        { "checkInteger(1, 10, true, 1/0)", "(finite number expected, got inf)" },
        { "option('triangles')", "2" },
        { "option()", "1" },
        { "option('x')", "bad argument #1 to 'option' (invalid option 'x' (expected one of: strip, fan, triangles))" },
        { "option(3)", "bad argument #1 to 'option' (string expected, got number)" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.call);
        // Wrapping the call in `tostring` and storing it in a global lets each result be compared
        // as Lua prints it, for example 2.5 as "2.5".
        const std::string error = Run(std::string("result = tostring(") + c.call + ")");
        if (!error.empty())
        {
            // Errors are matched as substrings because they begin with the "args.lua:1:" location.
            EXPECT_NE(std::string::npos, error.find(c.result)) << error;
            continue;
        }
        lua_getglobal(L, "result");
        EXPECT_STREQ(c.result, lua_tostring(L, -1));
        lua_pop(L, 1);
    }
}

// A property write refused: one warning naming the property and the value.
int WriteX(lua_State* L)
{
    // `PropertyReal` answers whether it took the value; the test sees only that answer and the
    // log.
    Kel::Real x = 0;
    lua_pushboolean(L, LuaArgs::PropertyReal(L, 1, "x", x));
    return 1;
}

TEST_F(LuaArgsTest, RefusedPropertyWritesNameThePropertyAndTheValue)
{
    lua_register(L, "write", WriteX);
    const struct
    {
        const char* value;
        const char* warning; // "" when the value is taken
    } cases[] = {
        { "5", "" },
        { "'5'", "" },
        { "0", "" },
        { "'abc'", "WARNING: args.lua:1: property 'x' left unchanged: number expected, got \"abc\"\n" },
        { "nil", "WARNING: args.lua:1: property 'x' left unchanged: number expected, got nil\n" },
        { "{}", "WARNING: args.lua:1: property 'x' left unchanged: number expected, got table\n" },
        { "0/0", "WARNING: args.lua:1: property 'x' left unchanged: finite number expected, got nan\n" },
        { "1e39", "WARNING: args.lua:1: property 'x' left unchanged: number from -3.40282e+38 to 3.40282e+38 "
                  "expected, got 1e+39\n" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        ASSERT_EQ("", Run(std::string("taken = write(") + c.value + ")"));
        lua_getglobal(L, "taken");
        // `taken` must be true exactly when no warning is expected.
        EXPECT_EQ(!*c.warning, lua_toboolean(L, -1));
        lua_pop(L, 1);
        if (*c.warning)
        {
            EXPECT_NE(std::string::npos, log.find(c.warning)) << log;
        }
        else
        {
            // A value that is taken logs nothing at all.
            EXPECT_EQ("", log);
        }
    }
}

#if defined(KEL_LUA_STACK_CHECKS)

// This entry returns every value it pushed.
int Balanced(lua_State* L)
{
    lua_pushinteger(L, 1);
    lua_pushinteger(L, 2);
    return 2;
}

int LeavesOneBehind(lua_State* L)
{
    // Two values are pushed but only one is returned, so one is left behind on the stack.
    lua_pushinteger(L, 1);
    lua_pushinteger(L, 2);
    return 1;
}

int RaisesMidway(lua_State* L)
{
    // The push happens before the raise, which unwinds out of the function so it never returns.
    lua_pushinteger(L, 1);
    LuaArgs::Raise(L, "stopped");
}

#endif

TEST_F(LuaArgsTest, BindingEntriesAssertTheirStackBalanceInCheckedBuilds)
{
#if defined(KEL_LUA_STACK_CHECKS)
    lua_register(L, "balanced", KEL_LUA_CHECKED(Balanced));
    lua_register(L, "raises", KEL_LUA_CHECKED(RaisesMidway));
    EXPECT_EQ("", Run("local a, b = balanced(1, 2, 3) assert(a == 1 and b == 2)"));
    // An error unwinding through the guard is not reported as an imbalance.
    EXPECT_EQ("args.lua:1: stopped", Run("raises(1)")) << "an error unwinding is no imbalance";
    lua_register(L, "unbalanced", KEL_LUA_CHECKED(LeavesOneBehind));
    // The report goes to the log (standard output): here, to the standard
    // error that the death test reads.
    Kel_LogSetSink(kKel_LogSinkStandardOutput);
    // The child process redirects standard output to standard error, where the death test reads
    // it. Called with no arguments, the function leaves two values but returns one, so the report
    // reads expectedTop(1) != newTop(2).
    EXPECT_DEATH(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            luaL_dostring(L, "unbalanced()");
        },
        "LeavesOneBehind.*Unbalanced Lua stack: expectedTop\\(1\\) != newTop\\(2\\)");
#else
    GTEST_SKIP() << "the guards are compiled in Debug builds and with KEL_LUA_STACK_CHECKS";
#endif
}

} // namespace
