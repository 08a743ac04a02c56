/*
 * Checks a time transform that rewrites a time value as a modulo, pingpong or sine of it, with its
 * parameters read from a Lua table such as {func='sine', period=2}. The Lua helper owns a fresh
 * state, and its Parse reads a table the way display.setDefault() does: FindFunc names the
 * function and only then does SetFunc fill in the parameters, with stdout captured so warnings can
 * be checked. The tests compare results against a double-precision reference, check that bad
 * tables warn and fall back, that Push hands a table back, that Apply caches by stamp, and that
 * Equivalent ignores the cache.
 */
#include "Renderer/TimeTransform.h"
#include "Renderer/Uniform.h"

#include "Core/Log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

extern "C" {
#include "lauxlib.h"
#include "lua.h"
#include "lualib.h"
}

using namespace Kel;

namespace {

const double kPi = 3.14159265358979323846;

// The transforms of a {func = ...} table, computed in double precision.
double Reference(const std::string& func, double t, double range, double amplitude, double period,
                 double shift)
{
    // Modulo wraps t into [0, range): with range 10 and t 25 the result is 5.
    if (func == "modulo")
    {
        return std::fmod(t, range);
    }
    // Pingpong rises from 0 to range and falls back over 2 * range. With range 50 and t 75: m =
    // fmod(75, 100) = 75, which is above 50, so the result is 100 - 75 = 25.
    if (func == "pingpong")
    {
        double m = std::fmod(t, 2 * range);
        return m <= range ? m : 2 * range - m;
    }
    // Any other name is treated as a sine, so callers pass only "modulo", "pingpong" or "sine".
    return amplitude * std::sin(2 * kPi / period * t + shift);
}

struct Lua
{
    // Created as a member initializer, so the state exists before the constructor body opens the
    // standard libraries into it.
    lua_State* L = luaL_newstate();
    Lua()
    {
        luaL_openlibs(L);
        // Sends the log to standard output, where Parse's CaptureStdout can collect the warnings.
        Kel_LogSetSink(kKel_LogSinkStandardOutput);
    }
    ~Lua() { lua_close(L); }

    // Evaluates a Lua expression and leaves it on the stack.
    void Push(const char* expression)
    {
        // Prefixing "return" leaves the expression's value on the stack. If the chunk fails, the
        // assertion message is the error string that luaL_dostring leaves on top.
        std::string chunk = std::string("return ") + expression;
        ASSERT_EQ(0, luaL_dostring(L, chunk.c_str())) << lua_tostring(L, -1);
    }

    // Parses the table at the top the way display.setDefault does; returns
    // the log output.
    std::string Parse(TimeTransform& transform)
    {
        testing::internal::CaptureStdout();
        int top = lua_gettop(L);
        // A null result means the table named no usable function, and SetFunc is then skipped. For
        // example, {range=5} and {func=true} both leave the transform unset and print nothing.
        const char* func = TimeTransform::FindFunc(L, -1, "display.setDefault()");
        if (func)
        {
            TimeTransform::SetFunc(transform, L, -1, "display.setDefault()", func);
        }
        // Both calls take the table at index -1 and must leave it there; the caller pops it
        // afterwards.
        EXPECT_EQ(top, lua_gettop(L)) << "parsing must leave the stack as it was";
        return testing::internal::GetCapturedStdout();
    }
};

TEST(TimeTransform, FunctionsFollowTheirFormulas)
{
    struct Case
    {
        const char* table;
        const char* func;
        double range, amplitude, period, shift;
    } cases[] = {
        {"{func='modulo', range=10}", "modulo", 10, 0, 0, 0},
        {"{func='pingpong', range=50}", "pingpong", 50, 0, 0, 0},
        {"{func='pingpong', range=0.75}", "pingpong", 0.75, 0, 0, 0},
        {"{func='sine', period=2}", "sine", 0, 1, 2, 0},
        {"{func='sine', amplitude=3, period=0.5, shift=1}", "sine", 0, 3, 0.5, 1},
    };
    // The times include exact multiples of each range (50, 100) and a value just below one (99.9),
    // where a wrong wrap would be visible.
    const double times[] = {0, 0.5, 1, 12.25, 25, 50, 75, 99.9, 100, 1234.5};

    Lua lua;
    for (const Case& c : cases)
    {
        TimeTransform transform;
        lua.Push(c.table);
        // An empty log means a valid table produced no warning at all.
        EXPECT_EQ("", lua.Parse(transform)) << c.table;
        lua_pop(lua.L, 1);
        ASSERT_STREQ(c.func, transform.GetFuncName());
        for (double t : times)
        {
            float value = (float)t;
            // The function changes value in place and takes its parameters from the transform's
            // fields, so the call uses exactly what parsing stored.
            transform.func(value, transform.rangeOrAmplitude, transform.frequency, transform.shift);
            // The transform works in float, so it is compared to the double reference within 2e-4,
            // not exactly.
            EXPECT_NEAR(Reference(c.func, t, c.range, c.amplitude, c.period, c.shift), value, 2e-4)
                << c.table << " at t = " << t;
        }
    }

    // The spot checks scripts rely on.
    TimeTransform pingpong;
    // With false, SetDefault gives a pingpong over range 50; the Equivalence test depends on that
    // same 50.
    TimeTransform::SetDefault(pingpong, false);
    float t = 75.f;
    pingpong.func(t, pingpong.rangeOrAmplitude, pingpong.frequency, pingpong.shift);
    EXPECT_FLOAT_EQ(25.f, t);
    // With true, SetDefault puts 18000 in rangeOrAmplitude.
    TimeTransform::SetDefault(pingpong, true);
    EXPECT_FLOAT_EQ(18000.f, pingpong.rangeOrAmplitude);
}

// Each case records what the fields hold after parsing. A rejected parameter keeps its fallback: 1
// for range or amplitude, and 1 for frequency in a sine or 0 in modulo and pingpong.
TEST(TimeTransform, BadTablesWarnAndFallBack)
{
    struct Case
    {
        const char* table;
        const char* func;       // null: nothing set
        float rangeOrAmplitude; // what ends up in the transform
        float frequency;
        const char* warning; // expected in the log, or "" for silence
    } cases[] = {
        {"{func='sine', period=0}", "sine", 1.f, 1.f,
         "display.setDefault() ignoring invalid 'period' parameter for sine time transform (must "
         "be "
         "positive number)"},
        {"{func='modulo', range='abc'}", "modulo", 1.f, 0.f,
         "display.setDefault() ignoring invalid 'range' parameter for modulo time transform "
         "(expected "
         "number but got string)"},
        {"{func='modulo', range='3'}", "modulo", 3.f, 0.f, ""},
        {"{func='pingpong', range=-2}", "pingpong", 1.f, 0.f, "(must be positive number)"},
        {"{func='pingpong', range=0/0}", "pingpong", 1.f, 0.f, "(must be positive number)"},
        {"{func='sine', amplitude={}}", "sine", 1.f, 1.f, "(expected number but got table)"},
        {"{func='triangle'}", nullptr, 0.f, 0.f,
         "display.setDefault() ignoring unknown triangle time transform"},
        {"{func=5}", nullptr, 0.f, 0.f, "ignoring unknown 5 time transform"},
        {"{range=5}", nullptr, 0.f, 0.f, ""},
        {"{func=true}", nullptr, 0.f, 0.f, ""},
    };

    Lua lua;
    for (const Case& c : cases)
    {
        TimeTransform transform;
        lua.Push(c.table);
        std::string log = lua.Parse(transform);
        lua_pop(lua.L, 1);

        EXPECT_STREQ(c.func, transform.GetFuncName()) << c.table;
        EXPECT_FLOAT_EQ(c.rangeOrAmplitude, transform.rangeOrAmplitude) << c.table;
        EXPECT_FLOAT_EQ(c.frequency, transform.frequency) << c.table;
        // An empty warning string means the log must be completely empty.
        if (*c.warning)
        {
            // Every warning must carry the "WARNING: " prefix as well as its text.
            EXPECT_NE(std::string::npos, log.find("WARNING: ")) << c.table << ": " << log;
            EXPECT_NE(std::string::npos, log.find(c.warning)) << c.table << ": " << log;
        }
        else
        {
            EXPECT_EQ("", log) << c.table;
        }
    }
}

TEST(TimeTransform, PushGivesBackWhatWasSet)
{
    Lua lua;
    TimeTransform transform;
    transform.Push(lua.L);
    // A transform with no function pushes nil rather than a table.
    EXPECT_TRUE(lua_isnil(lua.L, -1));
    lua_pop(lua.L, 1);

    lua.Push("{func='sine', period=4, amplitude=2, shift=0.5}");
    lua.Parse(transform);
    lua_pop(lua.L, 1);
    transform.Push(lua.L);
    lua_setglobal(lua.L, "t");
    // The sine's period is compared within 1e-5, while amplitude and shift must match exactly. A
    // sine table has no range, and a modulo table has no period.
    ASSERT_EQ(
        0, luaL_dostring(lua.L,
                         "assert(t.func == 'sine') assert(math.abs(t.period - 4) < 1e-5) "
                         "assert(t.amplitude == 2) assert(t.shift == 0.5) assert(t.range == nil)"))
        << lua_tostring(lua.L, -1);

    TimeTransform modulo;
    lua.Push("{func='modulo', range=7}");
    lua.Parse(modulo);
    lua_pop(lua.L, 1);
    modulo.Push(lua.L);
    lua_setglobal(lua.L, "m");
    ASSERT_EQ(
        0, luaL_dostring(lua.L, "assert(m.func == 'modulo' and m.range == 7 and m.period == nil)"))
        << lua_tostring(lua.L, -1);
}

TEST(TimeTransform, ApplyEvaluatesOncePerStamp)
{
    Uniform time(nullptr, Uniform::kScalar);
    TimeTransform transform;
    float raw = -1.f;

    time.SetValue(25.f);
    // Apply returns false, and leaves both the uniform and raw untouched, when there is no
    // function, no transform or no uniform.
    EXPECT_FALSE(TimeTransform::Apply(&transform, &time, &raw, 1)); // no function
    EXPECT_FALSE(TimeTransform::Apply(nullptr, &time, &raw, 1));
    EXPECT_EQ(-1.f, raw);

    transform.func = &TimeTransform::Modulo;
    transform.rangeOrAmplitude = 10.f;
    EXPECT_FALSE(TimeTransform::Apply(&transform, nullptr, &raw, 1));

    float value = 0.f;
    // On a new stamp, Apply saves the raw time (25) in raw and writes the transformed value (25
    // mod 10 = 5) into the uniform.
    ASSERT_TRUE(TimeTransform::Apply(&transform, &time, &raw, 1));
    time.GetValue(value);
    EXPECT_EQ(5.f, value);
    EXPECT_EQ(25.f, raw);

    // The caller restores the raw time; the same stamp reuses the cache.
    time.SetValue(raw);
    raw = -1.f;
    // With the same stamp, the cached 5 is written again. The time is not re-read, so raw keeps
    // its -1.
    ASSERT_TRUE(TimeTransform::Apply(&transform, &time, &raw, 1));
    time.GetValue(value);
    EXPECT_EQ(5.f, value);
    EXPECT_EQ(-1.f, raw);

    time.SetValue(37.f);
    // Stamp 2 forces a fresh evaluation: 37 mod 10 = 7, and the transform records the new stamp.
    ASSERT_TRUE(TimeTransform::Apply(&transform, &time, &raw, 2));
    time.GetValue(value);
    EXPECT_EQ(7.f, value);
    EXPECT_EQ(37.f, raw);
    EXPECT_EQ(2, transform.stamp);
}

TEST(TimeTransform, EquivalenceIgnoresTheCache)
{
    TimeTransform a, b;
    // Two nulls count as equivalent, and so does a transform compared with itself; one null
    // against a transform does not.
    EXPECT_TRUE(TimeTransform::Equivalent(nullptr, nullptr));
    EXPECT_TRUE(TimeTransform::Equivalent(&a, &a));
    EXPECT_FALSE(TimeTransform::Equivalent(&a, nullptr));

    TimeTransform::SetDefault(a, false);
    TimeTransform::SetDefault(b, false);
    // The cached value and stamp differ between a and b, yet they stay equivalent. Only the
    // function and its parameters are compared.
    a.value = 3.f;
    a.stamp = 9;
    EXPECT_TRUE(TimeTransform::Equivalent(&a, &b));
    b.rangeOrAmplitude = 51.f;
    EXPECT_FALSE(TimeTransform::Equivalent(&a, &b));
    b.rangeOrAmplitude = 50.f;
    b.func = &TimeTransform::Modulo;
    EXPECT_FALSE(TimeTransform::Equivalent(&a, &b));
}

} // namespace
