/*
 * Reshapes an effect's time value with modulo, ping-pong or sine. Lua tables select the function
 * and its parameters through FindFunc and SetFunc; SetDefault gives a ping-pong. Apply reads the
 * raw time from a uniform, transforms it once per stamp, caches it and writes the result back.
 * Push turns a transform back into a Lua table in the same shape SetFunc reads.
 */
#include "Renderer/TimeTransform.h"

#include "Renderer/Uniform.h"

#include "Core/Log.h"
#include "Lua/LuaArgs.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

namespace Kel {

namespace {

const double kTwoPi = 6.283185307179586;

const char kModulo[] = "modulo";
const char kPingpong[] = "pingpong";
const char kSine[] = "sine";

} // anonymous namespace

void TimeTransform::Modulo(float& value, float range, float, float)
{
    // fmodf keeps the sign of value: with range 10, time 23 becomes 3 and time -23 becomes -3.
    value = fmodf(value, range);
}

void TimeTransform::Pingpong(float& value, float range, float, float)
{
    // Folds time into a triangle wave: with range 10, 23 gives m = 3 and stays 3, while 17 gives m
    // = 17 and becomes 20 - 17 = 3.
    float m = fmodf(value, 2.f * range);
    value = m <= range ? m : 2.f * range - m;
}

void TimeTransform::Sine(float& value, float amplitude, float frequency, float shift)
{
    // frequency is in radians per time unit; SetFunc stores 2π divided by the period.
    value = amplitude * sinf(frequency * value + shift);
}

void TimeTransform::SetDefault(TimeTransform& transform,
                               bool gpuSupportsHighPrecisionFragmentShaders)
{
    transform.func = &Pingpong;
    // Without high-precision fragment shaders, the time is folded into a much shorter range, 50
    // instead of 18000.
    transform.rangeOrAmplitude = gpuSupportsHighPrecisionFragmentShaders ? 18000.f : 50.f;
    transform.frequency = 0.f;
    transform.shift = 0.f;
}

const char* TimeTransform::FindFunc(lua_State* L, int index, const char* context)
{
    const char* result = nullptr;

    // lua_isstring also accepts numbers, which then match no name. The returned pointer is one of
    // this file's constants, so it outlives the pop.
    lua_getfield(L, index, "func");
    if (lua_isstring(L, -1))
    {
        const char* name = lua_tostring(L, -1);
        if (0 == strcmp(name, kModulo))
        {
            result = kModulo;
        }
        else if (0 == strcmp(name, kPingpong))
        {
            result = kPingpong;
        }
        else if (0 == strcmp(name, kSine))
        {
            result = kSine;
        }
        else
        {
            LuaArgs::Warning(L, "%s ignoring unknown %s time transform", context, name);
        }
    }
    lua_pop(L, 1);

    return result;
}

void TimeTransform::ReadParameter(lua_State* L, int index, float& out, const char* funcName,
                                  const char* fieldName, const char* context)
{
    lua_getfield(L, index, fieldName);
    // A nil field leaves out unchanged, so the caller's default stands; any other non-number warns
    // and also leaves it unchanged.
    if (lua_isnumber(L, -1))
    {
        // NaN goes on to the function's own range check, which refuses it.
        out = (float)LuaArgs::NumberOr(L, -1, NAN);
    }
    else if (!lua_isnil(L, -1))
    {
        LuaArgs::Warning(
            L,
            "%s ignoring invalid '%s' parameter for %s time transform (expected number but got %s)",
            context, fieldName, funcName, luaL_typename(L, -1));
    }
    lua_pop(L, 1);
}

void TimeTransform::SetFunc(TimeTransform& transform, lua_State* L, int index, const char* context,
                            const char* funcName)
{
    if (!funcName)
    {
        return;
    }

    // Fields are read with lua_getfield, which takes the index before it
    // pushes; make a relative index absolute so every read sees the table.
    if (index < 0 && index > LUA_REGISTRYINDEX)
    {
        // E.g. with three values on the stack, -1 becomes 3; pseudo-indices at or below
        // LUA_REGISTRYINDEX are left as they are.
        index = lua_gettop(L) + index + 1;
    }

    // Only the first letter is checked; the three known names each start with a different one.
    switch (funcName[0])
    {
    case 'm':
    case 'p': {
        float range = 1.f;
        ReadParameter(L, index, range, funcName, "range", context);
        // The negated comparison also catches NaN from ReadParameter, as well as zero and negative
        // ranges, falling back to 1.
        if (!(range > 0.f))
        {
            LuaArgs::Warning(L,
                 "%s ignoring invalid '%s' parameter for %s time transform (must be positive "
                 "number)",
                 context, "range", funcName);
            range = 1.f;
        }
        // frequency and shift are left as they were; modulo and ping-pong ignore them.
        transform.func = ('m' == funcName[0]) ? &Modulo : &Pingpong;
        transform.rangeOrAmplitude = range;
        break;
    }
    case 's': {
        float amplitude = 1.f;
        float period = (float)kTwoPi;
        float shift = 0.f;
        ReadParameter(L, index, amplitude, funcName, "amplitude", context);
        ReadParameter(L, index, period, funcName, "period", context);
        // As with range, NaN, zero and negative periods fall back to 2π.
        if (!(period > 0.f))
        {
            LuaArgs::Warning(L,
                 "%s ignoring invalid '%s' parameter for %s time transform (must be positive "
                 "number)",
                 context, "period", funcName);
            period = (float)kTwoPi;
        }
        ReadParameter(L, index, shift, funcName, "shift", context);

        transform.func = &Sine;
        transform.rangeOrAmplitude = amplitude;
        // Stored as angular frequency: the default period of 2π gives 1, and a period of 4 gives
        // about 1.571.
        transform.frequency = (float)(kTwoPi / (double)period);
        transform.shift = shift;
        break;
    }
    default:
        break;
    }
}

bool TimeTransform::Apply(TimeTransform* transform, Uniform* time, float* rawTime, uint32_t stamp)
{
    if (!time || !transform || !transform->func)
    {
        return false;
    }

    // On a new stamp the raw time is read, reported through rawTime, transformed and cached; later
    // calls with the same stamp reuse the cached value.
    if ((uint32_t)transform->stamp != stamp)
    {
        // The stamp starts at -1, so the first Apply computes for any stamp except 0xFFFFFFFF.
        transform->stamp = (int32_t)stamp;
        time->GetValue(transform->value);
        if (rawTime)
        {
            *rawTime = transform->value;
        }
        transform->func(transform->value, transform->rangeOrAmplitude, transform->frequency,
                        transform->shift);
    }
    // Written on every call, cache hit or not, so the uniform always ends with this stamp's
    // transformed value.
    time->SetValue(transform->value);

    return true;
}

bool TimeTransform::Equivalent(const TimeTransform* a, const TimeTransform* b)
{
    if (a == b)
    {
        return true;
    }
    // Compares by value with exact float equality, so separate transforms with the same function
    // and parameters match; cached value and stamp are ignored.
    return a && b && a->func == b->func && a->rangeOrAmplitude == b->rangeOrAmplitude &&
           a->frequency == b->frequency && a->shift == b->shift;
}

// With no function set, Apply refuses the transform until SetDefault or SetFunc gives it one.
TimeTransform::TimeTransform()
    : func(nullptr), rangeOrAmplitude(0.f), frequency(0.f), shift(0.f), value(0.f), stamp(-1)
{
}

const char* TimeTransform::GetFuncName() const
{
    // Functions are told apart by address, so only the three static ones have a name.
    if (&Modulo == func)
    {
        return kModulo;
    }
    if (&Pingpong == func)
    {
        return kPingpong;
    }
    if (&Sine == func)
    {
        return kSine;
    }
    return nullptr;
}

int TimeTransform::Push(lua_State* L) const
{
    const char* name = GetFuncName();
    if (!name)
    {
        lua_pushnil(L);
        return 1;
    }

    // Room for up to four fields: func plus the sine's three.
    lua_createtable(L, 0, 4);
    lua_pushstring(L, name);
    lua_setfield(L, -2, "func");
    if (&Sine == func)
    {
        lua_pushnumber(L, rangeOrAmplitude);
        lua_setfield(L, -2, "amplitude");
        // Turns the stored angular frequency back into the period SetFunc read; frequency 1 gives
        // period 2π.
        lua_pushnumber(L, kTwoPi / (double)frequency);
        lua_setfield(L, -2, "period");
        lua_pushnumber(L, shift);
        lua_setfield(L, -2, "shift");
    }
    else
    {
        // Modulo and ping-pong report only their range.
        lua_pushnumber(L, rangeOrAmplitude);
        lua_setfield(L, -2, "range");
    }
    return 1;
}

} // namespace Kel
