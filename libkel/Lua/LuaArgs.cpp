/*
 * Checks values coming from Lua and reports what is wrong with them in one of two ways: Raise and
 * ArgError throw Lua errors, while ErrorLine and Warning log lines prefixed with the calling
 * script's position. The value layer (ToNumber, ToInteger, NumberUnderRule, IntegerUnderRange,
 * ToOption) only sorts a value into a Problem and never reports anything. Describe and
 * DescribeInteger turn a Problem into text. The Check and Opt functions raise that text as an
 * argument error, and the Property functions log it as a warning and return false so the caller
 * keeps the property as it was. The position always comes from Where, which reads stack level 1,
 * the Lua code that called the running C function.
 */
#include "Lua/LuaArgs.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

extern "C" {
#include "lauxlib.h"
}

namespace Kel {

// Out-of-class definitions of the constexpr static members; before C++17 one is needed when a
// member is bound to a reference, as the const NumberRule& parameters here do.
constexpr LuaArgs::NumberRule LuaArgs::kReal;
constexpr LuaArgs::NumberRule LuaArgs::kSize;
constexpr LuaArgs::NumberRule LuaArgs::kLevel;
constexpr LuaArgs::NumberRule LuaArgs::kFinite;
constexpr LuaArgs::NumberRule LuaArgs::kAnyNumber;

namespace {

// The toolkit's own texts, each written once.
const char kExpectedGot[] = "%s expected, got %s";
const char kFiniteExpected[] = "finite number expected, got %s";
const char kRangeExpected[] = "number from %s to %s expected, got %s";
const char kIntegerRangeExpected[] = "integer from %" PRId64 " to %" PRId64 " expected, got %s";
const char kIntegerExpected[] = "integer expected, got %s";
const char kRemovedText[] = "display object was removed";
const char kInvalidOption[] = "invalid option '%s' (expected one of: %s)";
const char kPropertyUnchanged[] = "property '%s' left unchanged: %s";
const char kFieldProblem[] = "field '%s': %s";
const char kElementProblem[] = "%s[%d]: %s";

// Texts longer than this are cut in the reports; a message is never cut.
enum
{
    // A quoted string shows at most 40 bytes plus two quotes and "...", so 45 characters and the
    // terminator fit.
    kValueTextSize = 64,
    kProblemSize = 256,
    kWhereSize = 256,
    kMessageSize = 1024,
};

// format: "%.14g" for values (as Lua prints them), "%g" for range limits.
void FormatNumber(lua_Number v, char* out, size_t size, const char* format = "%.14g")
{
    // Only NaN compares unequal to itself, so this catches every NaN whatever its sign bit.
    if (v != v)
    {
        snprintf(out, size, "nan"); // never "-nan"
        return;
    }
    // With "%.14g", 1.0/3 prints as 0.33333333333333 and 2 prints as 2; limits use "%g", so
    // 1000000 prints as 1e+06.
    snprintf(out, size, format, double(v));
}

// The message of a format, in a stack buffer when it fits.
class Message
{
public:
    // The first attempt formats from a copy because a va_list can be consumed only once. vsnprintf
    // returns the full length even when it cuts, so a length of 1024 or more reformats from the
    // original list into a heap buffer of length+1. That buffer is then shrunk back to length, and
    // c_str still ends at the terminator.
    Message(const char* format, va_list arguments)
    {
        va_list copy;
        va_copy(copy, arguments);
        const int length = vsnprintf(fSmall, sizeof(fSmall), format ? format : "", copy);
        va_end(copy);
        // A negative length means formatting failed, so the message is left empty.
        if (length < 0)
        {
            fSmall[0] = '\0';
        }
        else if (size_t(length) >= sizeof(fSmall))
        {
            fLarge.resize(size_t(length) + 1);
            vsnprintf(&fLarge[0], fLarge.size(), format, arguments);
            fLarge.resize(size_t(length));
        }
    }

    // fLarge is filled only on the long path, so an empty fLarge means the text sits in fSmall.
    const char* Text() const { return fLarge.empty() ? fSmall : fLarge.c_str(); }

private:
    char fSmall[kMessageSize];
    std::string fLarge;
};

// lua_tonumber gives 0 both for zero and for non-numbers, so lua_isnumber is asked only when v is
// 0, to tell the two apart. Numeric strings count as numbers: "12" reads as 12.
bool IsNumberValue(lua_State* L, int index, lua_Number& v)
{
    v = lua_tonumber(L, index);
    return 0 != v || lua_isnumber(L, index);
}

} // namespace

// ---------------------------------------------------------------------------
// Reports

void LuaArgs::Where(lua_State* L, char* out, size_t size)
{
    // Left empty when L is null, when there is no level 1, or when that level has no current line
    // (a C function reports -1); otherwise it reads like "main.lua:12: ".
    out[0] = '\0';
    lua_Debug ar;
    if (L && lua_getstack(L, 1, &ar) && lua_getinfo(L, "Sl", &ar) && ar.currentline > 0)
    {
        snprintf(out, size, "%s:%d: ", ar.short_src, ar.currentline);
    }
}

void LuaArgs::LogV(lua_State* L, const char* prefix, const char* format, va_list arguments)
{
    // The position is computed before the message so that both come from the same stack state; a
    // null prefix prints nothing.
    char where[kWhereSize];
    Where(L, where, sizeof(where));
    const Message message(format, arguments);
    Kel_Log("%s%s%s", prefix ? prefix : "", where, message.Text());
}

void LuaArgs::ErrorLine(lua_State* L, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    LogV(L, "ERROR: ", format, arguments);
    va_end(arguments);
}

void LuaArgs::Warning(lua_State* L, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    LogV(L, "WARNING: ", format, arguments);
    va_end(arguments);
}

void LuaArgs::Raise(lua_State* L, const char* format, ...)
{
    // The position is pushed first so that the concat puts it in front, e.g. "main.lua:12: " ..
    // "bad size" gives "main.lua:12: bad size".
    char where[kWhereSize];
    Where(L, where, sizeof(where));
    lua_pushstring(L, where);
    va_list arguments;
    va_start(arguments, format);
    {
        // Only Lua's copy of the text travels with the error.
        const Message message(format, arguments);
        va_end(arguments);
        lua_pushstring(L, message.Text());
    }
    lua_concat(L, 2);
    lua_error(L);
    for (;;) {} // lua_error does not return
}

// The message is pushed onto the Lua stack so its text outlives the Message object. luaL_argerror
// wraps it as "bad argument #arg to 'name' (text)" and adds the caller's position itself.
void LuaArgs::ArgError(lua_State* L, int arg, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    {
        const Message message(format, arguments);
        va_end(arguments);
        lua_pushstring(L, message.Text());
    }
    luaL_argerror(L, arg, lua_tostring(L, -1));
    for (;;) {} // luaL_argerror does not return
}

// ---------------------------------------------------------------------------
// Texts

void LuaArgs::ValueText(lua_State* L, int index, bool quoteStrings, char* out, size_t size)
{
    // Numbers use FormatNumber and booleans their words. Strings are quoted only when asked for
    // and cut after 40 bytes with "...": a 50-byte string shows its first 40 bytes in quotes
    // followed by "...". Every other case, unquoted strings included, falls through to the type
    // name.
    switch (lua_type(L, index))
    {
        case LUA_TNUMBER:
            FormatNumber(lua_tonumber(L, index), out, size);
            return;
        case LUA_TBOOLEAN:
            snprintf(out, size, "%s", lua_toboolean(L, index) ? "true" : "false");
            return;
        case LUA_TSTRING:
            if (quoteStrings)
            {
                size_t length = 0;
                const char* text = lua_tolstring(L, index, &length);
                const int shown = length > 40 ? 40 : int(length);
                snprintf(out, size, "\"%.*s\"%s", shown, text, length > 40 ? "..." : "");
                return;
            }
            break;
        default:
            break;
    }
    snprintf(out, size, "%s", luaL_typename(L, index));
}

// kRemoved ignores the value entirely. The number problems show the value as lua_tonumber reads
// it: under a 0..1 rule, 2.5 gives "number from 0 to 1 expected, got 2.5". A null rule prints both
// limits as 0.
void LuaArgs::Describe(lua_State* L, int index, Problem problem, const char* expected, const NumberRule* rule,
                       bool quoteStrings, char* out, size_t size)
{
    char value[kValueTextSize];
    switch (problem)
    {
        case kRemoved:
            snprintf(out, size, "%s", kRemovedText);
            return;
        // The number the value reads as (a numeric string converted).
        case kNotFinite:
            FormatNumber(lua_tonumber(L, index), value, sizeof(value));
            snprintf(out, size, kFiniteExpected, value);
            return;
        case kOutOfRange:
        {
            char low[32], high[32];
            FormatNumber(rule ? rule->min : 0, low, sizeof(low), "%g");
            FormatNumber(rule ? rule->max : 0, high, sizeof(high), "%g");
            FormatNumber(lua_tonumber(L, index), value, sizeof(value));
            snprintf(out, size, kRangeExpected, low, high, value);
            return;
        }
        case kNotInteger:
            FormatNumber(lua_tonumber(L, index), value, sizeof(value));
            snprintf(out, size, kIntegerExpected, value);
            return;
        default:
            // Lua's own form, the type name; a property warning names the
            // value itself where it has a text.
            if (quoteStrings)
            {
                ValueText(L, index, true, value, sizeof(value));
            }
            else
            {
                snprintf(value, sizeof(value), "%s", luaL_typename(L, index));
            }
            // A null expected prints as "value", e.g. "value expected, got nil".
            snprintf(out, size, kExpectedGot, expected ? expected : "value", value);
            return;
    }
}

// Only kOutOfRange is handled here: the limits print as 64-bit integers, so a large limit appears
// exactly rather than in %g form. With 1..10 and 12 the text is "integer from 1 to 10 expected,
// got 12". Every other problem goes to Describe as a "number".
void LuaArgs::DescribeInteger(lua_State* L, int index, Problem problem, lua_Integer min, lua_Integer max,
                              char* out, size_t size)
{
    if (kOutOfRange != problem)
    {
        Describe(L, index, problem, "number", nullptr, false, out, size);
        return;
    }
    char value[kValueTextSize];
    FormatNumber(lua_tonumber(L, index), value, sizeof(value));
    snprintf(out, size, kIntegerRangeExpected, int64_t(min), int64_t(max), value);
}

// ---------------------------------------------------------------------------
// Values

LuaArgs::Problem LuaArgs::ToNumber(lua_State* L, int index, const NumberRule& rule, lua_Number& out)
{
    lua_Number v;
    if (!IsNumberValue(L, index, v))
    {
        return kWrongType;
    }
    return NumberUnderRule(v, rule, out);
}

// NaN fails before the comparisons, since every comparison with NaN is false, so even a clamping
// rule refuses it. An infinity beyond a limit counts as kNotFinite when the rule does not clamp
// and is clamped when it does. An infinity inside the limits passes. out is written only on kFine.
LuaArgs::Problem LuaArgs::NumberUnderRule(lua_Number v, const NumberRule& rule, lua_Number& out)
{
    if (v != v)
    {
        return kNotFinite;
    }
    if (v < rule.min || v > rule.max)
    {
        if (!rule.clamp)
        {
            return std::isinf(v) ? kNotFinite : kOutOfRange;
        }
        // Clamping under 0..1: 1.5 becomes 1 and -3 becomes 0.
        v = v < rule.min ? rule.min : rule.max;
    }
    out = v;
    return kFine;
}

LuaArgs::Problem LuaArgs::ToInteger(lua_State* L, int index, lua_Integer min, lua_Integer max, Fraction fraction,
                                    lua_Integer& out)
{
    lua_Number v;
    if (!IsNumberValue(L, index, v))
    {
        return kWrongType;
    }
    return IntegerUnderRange(v, min, max, fraction, out);
}

LuaArgs::Problem LuaArgs::IntegerUnderRange(lua_Number v, lua_Integer min, lua_Integer max, Fraction fraction,
                                            lua_Integer& out)
{
    // Both NaN and the infinities are refused before trunc, which keeps them out of the integer
    // conversion.
    if (!std::isfinite(v))
    {
        return kNotFinite;
    }
    // trunc rounds toward zero: 2.7 becomes 2 and -2.7 becomes -2; with kRefuseFraction, either
    // value is kNotInteger instead.
    const lua_Number whole = std::trunc(v);
    if (kRefuseFraction == fraction && whole != v)
    {
        return kNotInteger;
    }
    // Compared as numbers: the conversion is only made in range.
    if (whole < lua_Number(min) || whole > lua_Number(max))
    {
        return kOutOfRange;
    }
    out = lua_Integer(whole);
    return kFine;
}

// Returns the index of the first matching name in the null-terminated list. It returns -1 for a
// non-string (numbers are not converted) or when nothing matches. The match is case-sensitive.
int LuaArgs::ToOption(lua_State* L, int index, const char* const names[])
{
    if (LUA_TSTRING != lua_type(L, index))
    {
        return -1;
    }
    const char* name = lua_tostring(L, index);
    for (int i = 0; names[i]; ++i)
    {
        if (0 == strcmp(name, names[i]))
        {
            return i;
        }
    }
    return -1;
}

// ---------------------------------------------------------------------------
// Function arguments

void LuaArgs::RefuseArgument(lua_State* L, int arg, Problem problem, const char* expected, const NumberRule* rule)
{
    // Never returns: ArgError raises.
    char text[kProblemSize];
    Describe(L, arg, problem, expected, rule, false, text, sizeof(text));
    ArgError(L, arg, "%s", text);
}

lua_Number LuaArgs::OptNumberField(lua_State* L, int arg, const char* field, lua_Number fallback,
                                   const NumberRule& rule)
{
    // The field is pushed for the check and popped afterwards, so the stack is unchanged on
    // return. A nil field keeps the fallback. A bad value raises against the table's argument,
    // e.g. "field 'x': number expected, got string".
    lua_getfield(L, arg, field);
    lua_Number v = fallback;
    const Problem problem = lua_isnil(L, -1) ? kFine : ToNumber(L, -1, rule, v);
    if (kFine != problem)
    {
        char text[kProblemSize];
        Describe(L, -1, problem, "number", &rule, false, text, sizeof(text));
        ArgError(L, arg, kFieldProblem, field, text);
    }
    lua_pop(L, 1);
    return v;
}

lua_Number LuaArgs::ElementNumber(lua_State* L, int table, int i, int arg, const char* name,
                                  lua_Number fallback, const NumberRule& rule)
{
    // lua_rawgeti bypasses __index.
    lua_rawgeti(L, table, i);
    lua_Number v = fallback;
    const Problem problem = ToNumber(L, -1, rule, v);
    // A missing or non-number element quietly yields the fallback. Only a number that breaks the
    // rule raises, e.g. "points[3]: finite number expected, got nan".
    if (kWrongType == problem)
    {
        v = fallback;
    }
    else if (kFine != problem)
    {
        char text[kProblemSize];
        Describe(L, -1, problem, "number", &rule, false, text, sizeof(text));
        ArgError(L, arg, kElementProblem, name, i, text);
    }
    lua_pop(L, 1);
    return v;
}

void LuaArgs::TypeError(lua_State* L, int arg, const char* expected)
{
    RefuseArgument(L, arg, kWrongType, expected, nullptr);
}

lua_Number LuaArgs::CheckNumber(lua_State* L, int arg, const NumberRule& rule)
{
    lua_Number v = 0;
    const Problem problem = ToNumber(L, arg, rule, v);
    if (kFine != problem)
    {
        RefuseArgument(L, arg, problem, "number", &rule);
    }
    return v;
}

lua_Number LuaArgs::OptNumber(lua_State* L, int arg, lua_Number fallback, const NumberRule& rule)
{
    // Only an absent argument or nil takes the fallback; false or a string is still checked, and
    // so raises.
    return lua_isnoneornil(L, arg) ? fallback : CheckNumber(L, arg, rule);
}

lua_Integer LuaArgs::CheckInteger(lua_State* L, int arg, lua_Integer min, lua_Integer max, Fraction fraction)
{
    lua_Integer v = 0;
    const Problem problem = ToInteger(L, arg, min, max, fraction, v);
    if (kFine != problem)
    {
        char text[kProblemSize];
        // The integer limits are printed exactly through DescribeInteger.
        DescribeInteger(L, arg, problem, min, max, text, sizeof(text));
        ArgError(L, arg, "%s", text);
    }
    return v;
}

lua_Integer LuaArgs::CheckLuaInteger(lua_State* L, int arg, lua_Integer min, lua_Integer max)
{
    const NumberRule rule = { lua_Number(min), lua_Number(max), true };
    // The rule clamps, so out-of-range numbers are clamped rather than refused; non-numbers and
    // NaN still raise. Clamping happens first and truncation second: with 1..10, 12.9 gives 10,
    // 3.7 gives 3 and -5 gives 1.
    const lua_Number v = std::trunc(CheckNumber(L, arg, rule));
    // The bounds as doubles may lie past the integers they stand for.
    return v <= lua_Number(min) ? min : v >= lua_Number(max) ? max : lua_Integer(v);
}

lua_Integer LuaArgs::OptInteger(lua_State* L, int arg, lua_Integer fallback, lua_Integer min, lua_Integer max,
                                Fraction fraction)
{
    return lua_isnoneornil(L, arg) ? fallback : CheckInteger(L, arg, min, max, fraction);
}

const char* LuaArgs::CheckString(lua_State* L, int arg, size_t* length)
{
    // lua_tolstring also accepts a number and turns that stack slot into a string in place, so
    // numbers pass as their text.
    const char* text = lua_tolstring(L, arg, length);
    if (!text)
    {
        RefuseArgument(L, arg, kWrongType, "string", nullptr);
    }
    return text;
}

const char* LuaArgs::OptString(lua_State* L, int arg, const char* fallback)
{
    return lua_isnoneornil(L, arg) ? fallback : CheckString(L, arg);
}

void LuaArgs::CheckTable(lua_State* L, int arg)
{
    // Only real tables pass; a userdata with an __index metamethod is refused.
    if (!lua_istable(L, arg))
    {
        RefuseArgument(L, arg, kWrongType, "table", nullptr);
    }
}

void LuaArgs::CheckFunction(lua_State* L, int arg)
{
    if (!lua_isfunction(L, arg))
    {
        RefuseArgument(L, arg, kWrongType, "function", nullptr);
    }
}

bool LuaArgs::OptBoolean(lua_State* L, int arg, bool fallback)
{
    // Strict: only nil, an absent argument or a boolean passes, so 0 or "yes" raises instead of
    // being read as truthy.
    if (lua_isnoneornil(L, arg))
    {
        return fallback;
    }
    if (LUA_TBOOLEAN != lua_type(L, arg))
    {
        RefuseArgument(L, arg, kWrongType, "boolean", nullptr);
    }
    return 0 != lua_toboolean(L, arg);
}

int LuaArgs::CheckOption(lua_State* L, int arg, const char* fallback, const char* const names[])
{
    // The value is read from the argument itself and no prefix is added.
    return CheckOptionOf(L, arg, arg, nullptr, fallback, names);
}

int LuaArgs::CheckOptionOf(lua_State* L, int index, int arg, const char* what, const char* fallback,
                           const char* const names[])
{
    const char* name = nullptr;
    // The fallback applies only to an absent argument or nil; without one, nil is a type error. A
    // number is not accepted as an option name.
    if (fallback && lua_isnoneornil(L, index))
    {
        name = fallback;
    }
    else if (LUA_TSTRING == lua_type(L, index))
    {
        name = lua_tostring(L, index);
    }
    std::string text;
    if (!name)
    {
        char problem[kProblemSize];
        Describe(L, index, kWrongType, "string", nullptr, false, problem, sizeof(problem));
        text = problem;
    }
    else
    {
        std::string list;
        // The list of valid names is built only while searching, so a match returns before any
        // text is built. With names {"left","right"} and "up", the text is "invalid option 'up'
        // (expected one of: left, right)". A text longer than kProblemSize-1 bytes is cut.
        for (int i = 0; names[i]; ++i)
        {
            if (0 == strcmp(name, names[i]))
            {
                return i;
            }
            list += (i ? ", " : "");
            list += names[i];
        }
        char problem[kProblemSize];
        snprintf(problem, sizeof(problem), kInvalidOption, name, list.c_str());
        text = problem;
    }
    // what names the value when index differs from arg, e.g. a field read onto the stack and
    // reported against its table's argument.
    if (what)
    {
        text = std::string(what) + ": " + text;
    }
    // The error unwinds this frame (Lua is compiled as C++), so the text is
    // freed on the way.
    lua_pushstring(L, text.c_str());
    luaL_argerror(L, arg, lua_tostring(L, -1));
    for (;;) {} // luaL_argerror does not return
}

// ---------------------------------------------------------------------------
// Property writes

void LuaArgs::WarnProperty(lua_State* L, int index, const char* key, Problem problem, const char* expected,
                           const NumberRule* rule)
{
    char text[kProblemSize];
    // quoteStrings is true here, so the warning names the value itself, e.g. "WARNING: main.lua:5:
    // property 'alpha' left unchanged: number expected, got "abc"". A null key prints as "?".
    Describe(L, index, problem, expected, rule, true, text, sizeof(text));
    Warning(L, kPropertyUnchanged, key ? key : "?", text);
}

void LuaArgs::WarnProperty(lua_State* L, const char* key, const char* problem)
{
    Warning(L, kPropertyUnchanged, key ? key : "?", problem ? problem : "");
}

bool LuaArgs::PropertyNumber(lua_State* L, int index, const char* key, const NumberRule& rule, lua_Number& out,
                             NonNumber nonNumber)
{
    // With kNonNumberIsZero, a non-number is read as 0 and checked under the rule: if 0 lies
    // inside it, out becomes 0 and no warning is given. Under a 1..10 rule without clamping, "abc"
    // warns "number from 1 to 10 expected, got 0", since lua_tonumber reads it as 0.
    Problem problem = ToNumber(L, index, rule, out);
    if (kWrongType == problem && kNonNumberIsZero == nonNumber)
    {
        problem = NumberUnderRule(0, rule, out);
    }
    if (kFine != problem)
    {
        WarnProperty(L, index, key, problem, "number", &rule);
        return false;
    }
    return true;
}

bool LuaArgs::PropertyInteger(lua_State* L, int index, const char* key, lua_Integer min, lua_Integer max,
                              Fraction fraction, lua_Integer& out, NonNumber nonNumber)
{
    Problem problem = ToInteger(L, index, min, max, fraction, out);
    if (kWrongType == problem && kNonNumberIsZero == nonNumber)
    {
        problem = IntegerUnderRange(0, min, max, fraction, out);
    }
    if (kFine == problem)
    {
        return true;
    }
    char text[kProblemSize];
    // The wrong type is described without limits; the other problems go through DescribeInteger so
    // the limits print exactly.
    if (kWrongType == problem)
    {
        Describe(L, index, problem, "number", nullptr, true, text, sizeof(text));
    }
    else
    {
        DescribeInteger(L, index, problem, min, max, text, sizeof(text));
    }
    Warning(L, kPropertyUnchanged, key ? key : "?", text);
    return false;
}

bool LuaArgs::PropertyString(lua_State* L, int index, const char* key, const char*& out)
{
    // Numbers are accepted, and lua_tostring converts that stack slot to a string in place. For
    // any other type the warning is given and out is left untouched.
    const int type = lua_type(L, index);
    if (LUA_TSTRING != type && LUA_TNUMBER != type)
    {
        WarnProperty(L, index, key, kWrongType, "string");
        return false;
    }
    out = lua_tostring(L, index);
    return true;
}

} // namespace Kel
