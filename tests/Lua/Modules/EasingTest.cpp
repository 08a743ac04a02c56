// Every easing curve against its formula computed here, independently of the
// Lua module, at times from start to end and for several start/change pairs.
#include "LuaModuleTest.h"

#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using Easing = LuaModuleTest;

using Opt = std::optional<double>;
// (t, d, b, c, first extra, second extra)
using Curve = std::function<double(double, double, double, double, Opt, Opt)>;

constexpr double kPi = 3.14159265358979323846;

// Splits normalised time u = t/d into four pieces at 1/2.75, 2/2.75 and 2.5/2.75, each a parabola
// k * (u - centre)^2 plus a floor. At u = 0.5 the second piece gives 7.5625 * 0.0454545^2 + 0.75 =
// 0.765625. At u = 1 the last gives 0.015625 + 0.984375 = 1, so the curve ends exactly at b + c.
double OutBounce(double t, double d, double b, double c)
{
    const double k = 7.5625;
    double u = t / d;
    if (u < 1 / 2.75)
        return c * k * u * u + b;
    if (u < 2 / 2.75)
        return c * (k * std::pow(u - 1.5 / 2.75, 2) + 0.75) + b;
    if (u < 2.5 / 2.75)
        return c * (k * std::pow(u - 2.25 / 2.75, 2) + 0.9375) + b;
    return c * (k * std::pow(u - 2.625 / 2.75, 2) + 0.984375) + b;
}

// Mirrors OutBounce in time and value: it runs OutBounce on the remaining time d - t from 0 and
// subtracts that from c, so t = 0 gives c - c + b = b and t = d gives c - 0 + b.
double InBounce(double t, double d, double b, double c) { return c - OutBounce(d - t, d, 0, c) + b; }

// Amplitude and phase of the elastic curves.
void ElasticShape(Opt amplitude, double p, double c, double& a, double& s)
{
    // Without an amplitude, or with one below |c|, the amplitude becomes c itself and the phase a
    // quarter period. Otherwise a >= |c|, so for a nonzero a the ratio c / a stays within asin's
    // domain. With c = 1 an amplitude of 2 takes the asin branch; with c = 1234.5 it falls back to
    // a = c.
    if (!amplitude || *amplitude < std::fabs(c))
    {
        a = c;
        s = p / 4;
    }
    else
    {
        a = *amplitude;
        s = p / (2 * kPi) * std::asin(c / a);
    }
}

// Every entry takes the two optional extras so the test loop can call each curve the same way;
// each name is also looked up in the Lua module, so the key set must match the module's.
std::map<std::string, Curve> Reference()
{
    std::map<std::string, Curve> m;
    // Adapts a four-argument formula to Curve by dropping both extras, so curves without
    // parameters ignore any extras passed to them.
    auto plain = [&m](const std::string& name, std::function<double(double, double, double, double)> f) {
        m[name] = [f](double t, double d, double b, double c, Opt, Opt) { return f(t, d, b, c); };
    };

    plain("linear", [](double t, double d, double b, double c) { return c * t / d + b; });
    // Registers in, out and inOut for powers 2 to 5; names is indexed by the power, so its first
    // two entries are never read.
    for (int power = 2; power <= 5; ++power)
    {
        static const char* names[] = { "", "", "Quad", "Cubic", "Quart", "Quint" };
        const std::string n = names[power];
        // Odd powers of the negative v = t/d - 1 are negative, so the out curve adds 1; even
        // powers are positive, so it negates and subtracts 1. At t/d = 0.5 outCubic gives -0.125 +
        // 1 = 0.875 of c and outQuart gives -(0.0625 - 1) = 0.9375 of c.
        const bool odd = power % 2 == 1;
        plain("in" + n, [power](double t, double d, double b, double c) { return c * std::pow(t / d, power) + b; });
        plain("out" + n, [power, odd](double t, double d, double b, double c) {
            double v = t / d - 1;
            // For the quadratic this equals the even form: -(v^2 - 1) = -(u^2 - 2u) = -u(u - 2)
            // with u = t/d.
            if (power == 2)
                return -c * (t / d) * (t / d - 2) + b;
            return odd ? c * (std::pow(v, power) + 1) + b : -c * (std::pow(v, power) - 1) + b;
        });
        plain("inOut" + n, [power, odd](double t, double d, double b, double c) {
            // w doubles the time, so the first half (w < 1) is the in curve on half the change,
            // and the second mirrors it around w = 2. inOutCubic at t/d = 0.75 gives w - 2 = -0.5
            // and c / 2 * (-0.125 + 2) = 0.9375c.
            double w = 2 * t / d;
            if (w < 1)
                return c / 2 * std::pow(w, power) + b;
            if (power == 2)
                return -c / 2 * ((w - 1) * (w - 3) - 1) + b;
            return odd ? c / 2 * (std::pow(w - 2, power) + 2) + b : -c / 2 * (std::pow(w - 2, power) - 2) + b;
        });
    }
    plain("inSine", [](double t, double d, double b, double c) { return -c * std::cos(t / d * kPi / 2) + c + b; });
    plain("outSine", [](double t, double d, double b, double c) { return c * std::sin(t / d * kPi / 2) + b; });
    plain("inOutSine", [](double t, double d, double b, double c) { return -c / 2 * (std::cos(kPi * t / d) - 1) + b; });
    plain("inExpo", [](double t, double d, double b, double c) {
        // At t = 0 the formula gives c * (2^-10 - 0.001), slightly off b, so b is returned
        // directly; at t = d it gives b + 0.999c, the end value StartAndEndValues expects.
        return t == 0 ? b : c * std::pow(2, 10 * (t / d - 1)) + b - 0.001 * c;
    });
    plain("outExpo", [](double t, double d, double b, double c) {
        // At t = d the formula would stop at b + c * (1 - 2^-10), so the end is returned directly.
        return t == d ? b + c : c * (1 - std::pow(2, -10 * t / d)) + b;
    });
    plain("inOutExpo", [](double t, double d, double b, double c) {
        if (t == 0)
            return b;
        if (t == d)
            return b + c;
        double w = 2 * t / d;
        if (w < 1)
            return c / 2 * std::pow(2, 10 * (w - 1)) + b - 0.0005 * c;
        // At exactly t = d/2 (w = 1) this branch applies and gives b + 0.50025c.
        return c / 2 * 1.0005 * (2 - std::pow(2, -10 * (w - 1))) + b;
    });
    // The square root stays real while t/d lies in [0, 1], which every tested fraction keeps.
    plain("inCirc", [](double t, double d, double b, double c) { return -c * (std::sqrt(1 - std::pow(t / d, 2)) - 1) + b; });
    plain("outCirc", [](double t, double d, double b, double c) { return c * std::sqrt(1 - std::pow(t / d - 1, 2)) + b; });
    plain("inOutCirc", [](double t, double d, double b, double c) {
        double w = 2 * t / d;
        if (w < 1)
            return -c / 2 * (std::sqrt(1 - w * w) - 1) + b;
        return c / 2 * (std::sqrt(1 - std::pow(w - 2, 2)) + 1) + b;
    });
    // The first extra is the overshoot, defaulted when absent; the second is ignored. With
    // overshoot 0 this reduces to c * u^3 + b, the cubic.
    m["inBack"] = [](double t, double d, double b, double c, Opt s0, Opt) {
        double s = s0.value_or(1.70158), u = t / d;
        return c * u * u * ((s + 1) * u - s) + b;
    };
    m["outBack"] = [](double t, double d, double b, double c, Opt s0, Opt) {
        double s = s0.value_or(1.70158), v = t / d - 1;
        return c * (v * v * ((s + 1) * v + s) + 1) + b;
    };
    m["inOutBack"] = [](double t, double d, double b, double c, Opt s0, Opt) {
        // The given or default overshoot is scaled by 1.525 before either half uses it.
        double s = s0.value_or(1.70158) * 1.525, w = 2 * t / d;
        if (w < 1)
            return c / 2 * (w * w * ((s + 1) * w - s)) + b;
        double x = w - 2;
        return c / 2 * (x * x * ((s + 1) * x + s) + 2) + b;
    };
    plain("outBounce", OutBounce);
    plain("inBounce", InBounce);
    // Each half is a bounce at doubled time on half the change; at t = d/2 the second branch gives
    // OutBounce(0) * 0.5 + c/2 + b = b + c/2.
    plain("inOutBounce", [](double t, double d, double b, double c) {
        if (t < d / 2)
            return InBounce(2 * t, d, 0, c) * 0.5 + b;
        return OutBounce(2 * t - d, d, 0, c) * 0.5 + c * 0.5 + b;
    });
    // Start and end are returned directly; between them the default period is 0.3d and x = t/d - 1
    // runs from -1 towards 0, so 2^(10x) grows to 1 near the end.
    m["inElastic"] = [](double t, double d, double b, double c, Opt amp, Opt period) {
        if (t == 0)
            return b;
        if (t / d == 1)
            return b + c;
        double p = period.value_or(d * 0.3), a, s;
        ElasticShape(amp, p, c, a, s);
        double x = t / d - 1;
        return -(a * std::pow(2, 10 * x) * std::sin((x * d - s) * 2 * kPi / p)) + b;
    };
    m["outElastic"] = [](double t, double d, double b, double c, Opt amp, Opt period) {
        if (t == 0)
            return b;
        double u = t / d;
        if (u == 1)
            return b + c;
        double p = period.value_or(d * 0.3), a, s;
        ElasticShape(amp, p, c, a, s);
        return a * std::pow(2, -10 * u) * std::sin((u * d - s) * 2 * kPi / p) + c + b;
    };
    m["inOutElastic"] = [](double t, double d, double b, double c, Opt amp, Opt period) {
        if (t == 0)
            return b;
        double w = 2 * t / d;
        if (w == 2)
            return b + c;
        // The default period here is d * 0.45.
        double p = period.value_or(d * 0.3 * 1.5), a, s;
        ElasticShape(amp, p, c, a, s);
        double x = w - 1;
        if (w < 1)
            return -0.5 * (a * std::pow(2, 10 * x) * std::sin((x * d - s) * 2 * kPi / p)) + b;
        return a * std::pow(2, -10 * x) * std::sin((x * d - s) * 2 * kPi / p) * 0.5 + c + b;
    };
    // Rises linearly to b + c at half time and falls back to b at t = d, hence its end fraction of
    // 0; (500, 1000, 3, 4) takes the second branch: 3 + 4 * 0.5 * 2 = 7.
    plain("continuousLoop", [](double t, double d, double b, double c) {
        double u = t / d;
        return u < 0.5 ? b + c * u * 2 : b + c * (1 - u) * 2;
    });

    // Out-in: the out curve over the first half, the in curve over the second.
    for (const char* family : { "Quad", "Cubic", "Quart", "Quint", "Sine", "Expo", "Circ", "Elastic", "Back", "Bounce" })
    {
        // The in and out curves of every listed family must already be registered: operator[]
        // would otherwise insert an empty std::function that throws std::bad_function_call when
        // called.
        Curve out = m[std::string("out") + family];
        Curve in = m[std::string("in") + family];
        // The first half runs the out curve at doubled time over half the change; the second runs
        // the in curve from b + c/2. outInQuad at t = d/4 gives b + 0.375c, and outInExpo ends at
        // b + c/2 + 0.999 * c/2 = b + 0.9995c.
        m[std::string("outIn") + family] = [out, in](double t, double d, double b, double c, Opt e1, Opt e2) {
            if (t < d / 2)
                return out(2 * t, d, b, c / 2, e1, e2);
            return in(2 * t - d, d, b + c / 2, c / 2, e1, e2);
        };
    }
    return m;
}

// Calls easing[name](args...) in Lua; NaN when the call fails.
double CallLua(lua_State* L, const std::string& name, double t, double d, double b, double c, Opt e1, Opt e2)
{
    // Leaves easing[name] under its arguments by removing the table; a missing name pushes nil,
    // the pcall fails and the result stays NaN.
    lua_getglobal(L, "easing");
    lua_getfield(L, -1, name.c_str());
    lua_remove(L, -2);
    lua_pushnumber(L, t);
    lua_pushnumber(L, d);
    lua_pushnumber(L, b);
    lua_pushnumber(L, c);
    int n = 4;
    // Extras are pushed only up to the last given one: with just the second, nil fills the first
    // position; with neither, the Lua curve gets four arguments and uses its own defaults.
    if (e1 || e2)
    {
        e1 ? lua_pushnumber(L, *e1) : lua_pushnil(L);
        ++n;
    }
    if (e2)
    {
        lua_pushnumber(L, *e2);
        ++n;
    }
    // A NaN never passes EXPECT_NEAR, so a failed call shows up as a mismatch carrying the curve's
    // name and arguments.
    double result = std::nan("");
    if (0 == lua_pcall(L, n, 1, 0) && lua_isnumber(L, -1))
    {
        result = lua_tonumber(L, -1);
    }
    // lua_pcall leaves exactly one value, the result or the error object, so this pop keeps the
    // stack level across thousands of calls.
    lua_pop(L, 1);
    return result;
}

TEST_F(Easing, EveryCurveMatchesItsFormula)
{
    // Stored in the global that CallLua reads.
    ASSERT_LUA("easing = require 'easing'");
    const std::map<std::string, Curve> reference = Reference();

    // The module holds the 42 curves and nothing else.
    ASSERT_LUA(R"lua(
        local n = 0
        for k, v in pairs(easing) do
            n = n + 1
            expectEq(type(v), 'function', k)
        end
        expectEq(n, 42, 'number of curves')
    )lua");
    // Linear, 12 power curves, 3 each for Sine, Expo, Circ, Back, Bounce and Elastic,
    // continuousLoop and 10 out-in curves make 42.
    ASSERT_EQ(42u, reference.size());

    struct Range
    {
        double d, b, c;
    };
    const Range ranges[] = { { 1, 0, 1 }, { 750, 10, -25 }, { 2, 3, 0 }, { 333, -40, 1234.5 } };
    // Fractions cluster around 0.5 to probe the half-time switch; 0 and 1 give t = 0 and t = d
    // exactly, reaching the start and end shortcuts.
    const double fractions[] = { 0, 0.1, 0.25, 1.0 / 3, 0.49, 0.5, 0.51, 2.0 / 3, 0.75, 0.9, 0.999, 1 };
    struct Extras
    {
        Opt e1, e2;
    };
    // Keyed by name suffix. Elastic covers no extras, amplitude only, both, period only (nil
    // amplitude) and an amplitude above every |c|.
    const std::map<std::string, std::vector<Extras>> extrasOf = {
        { "Elastic", { {}, { 2.0, {} }, { 0.5, 0.4 }, { {}, 0.7 }, { 3000.0, 120.0 } } },
        { "Back", { {}, { 0.0, {} }, { 3.0, {} } } },
    };

    int checked = 0;
    for (const auto& [name, curve] : reference)
    {
        std::vector<Extras> extras = { {} };
        for (const auto& [family, list] : extrasOf)
        {
            // A curve whose name ends with a family, such as outInElastic, takes that family's
            // list; every other curve keeps the single empty Extras.
            if (name.size() >= family.size() && 0 == name.compare(name.size() - family.size(), family.size(), family))
                extras = list;
        }
        for (const Range& r : ranges)
        {
            for (const Extras& x : extras)
            {
                for (double f : fractions)
                {
                    double t = f * r.d;
                    double expected = curve(t, r.d, r.b, r.c, x.e1, x.e2);
                    double actual = CallLua(lua.L, name, t, r.d, r.b, r.c, x.e1, x.e2);
                    EXPECT_NEAR(expected, actual, 1e-9)
                        << name << "(t=" << t << ", d=" << r.d << ", b=" << r.b << ", c=" << r.c << ")";
                    ++checked;
                }
            }
        }
    }
    // With the plain 34 curves at 48 checks each, 4 Elastic curves at 5 extras and 4 Back curves
    // at 3, the total is 1632 + 960 + 576 = 3168.
    EXPECT_GT(checked, 2000);
}

TEST_F(Easing, StartAndEndValues)
{
    ASSERT_LUA("easing = require 'easing'");
    // End value as a fraction of the change; all others end at b + c.
    const std::map<std::string, double> endFraction = {
        { "inExpo", 0.999 }, { "outInExpo", 0.9995 }, { "continuousLoop", 0 } };
    const double d = 400, b = 7, c = -3.5;
    for (const auto& [name, curve] : Reference())
    {
        double start = CallLua(lua.L, name, 0, d, b, c, {}, {});
        double end = CallLua(lua.L, name, d, d, b, c, {}, {});
        auto it = endFraction.find(name);
        double fraction = it == endFraction.end() ? 1.0 : it->second;
        EXPECT_NEAR(b, start, 1e-9) << name << " at t = 0";
        // For inExpo the end is 7 + 0.999 * -3.5 = 3.5035.
        EXPECT_NEAR(b + fraction * c, end, 1e-9) << name << " at t = d";
    }

    ASSERT_LUA(R"lua(
        expectEq(easing.continuousLoop(500, 1000, 3, 4), 7, 'continuousLoop at half time')

        -- outBack passes beyond b + c with the default overshoot; with 0 it is a cubic ease.
        local beyond = false
        for t = 0, 100 do
            if easing.outBack(t, 100, 0, 1) > 1 then beyond = true end
            expectNear(easing.outBack(t, 100, 0, 1, 0), easing.outCubic(t, 100, 0, 1), 1e-12, 'outBack, overshoot 0')
        end
        expectEq(beyond, true, 'outBack overshoots')

        -- No change, no movement, also with an explicit amplitude of 0.
        for t = 0, 100, 5 do
            expectEq(easing.inOutElastic(t, 100, 5, 0), 5, 'inOutElastic with c = 0')
            expectEq(easing.inOutElastic(t, 100, 5, 0, 0), 5, 'inOutElastic with c = 0 and amplitude 0')
            expectEq(easing.outElastic(t, 100, 5, 0, 0), 5, 'outElastic with c = 0 and amplitude 0')
        end
    )lua");
}

} // namespace
