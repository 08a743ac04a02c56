// The one toolkit on which every Lua binding of the engine reads a game's
// values and reports what is wrong with them: the display and graphics
// libraries, the property tables and their adapters, the plugin helpers, and
// every library written after them. A bad value gets the same clear answer
// wherever a game gives it.
//
// Three reports, each spelled here once:
// - Raise and ArgError: a Lua error. ArgError is Lua's own argument error,
//   "bad argument #N to 'name' (...)"; Raise puts the calling script's
//   position before a plain message, as luaL_error does.
// - ErrorLine: "ERROR: " + script position + message in the engine log.
//   Nothing is raised; the call usually returns nothing.
// - Warning: "WARNING: " + script position + message; the call goes on.
// The plugin exports ZolvinLuaLog..., ZolvinLuaWarning and ZolvinLuaError
// and Lua::Warning write through Log, so there is one prefix and one
// position format ("chunk:line: ", empty where Lua knows no line).
//
// Policy for bad values (every binding follows it):
// - Function arguments are the programmer's: a missing or wrong-type
//   argument raises the argument error; NaN raises; an infinity raises
//   where the value is a position, size, count or index (kReal, kSize,
//   integers) and is clamped where it is a clamped level (kLevel: alpha,
//   colour channels); a count or size beyond its limit is refused with the
//   argument error rather than allocated. Numbers are read as Lua reads
//   them: the string "10" is 10. A Lua truth value stays Lua's truth.
// - Property writes (obj.x = v) never raise, except where a property always
//   has (anchorX, anchorY). The number properties of display objects (x,
//   xScale, alpha, a line's width, an emitter's parameters ...) read a
//   value as Lua's plain conversion does: a value that is no number (nil, a
//   table, a boolean, "abc") reads as 0 without a word and "12" reads 12,
//   as games written as `obj.x = options.x` expect (kNonNumberIsZero). The
//   other properties (paints, paths, textures, effects) refuse a value that
//   is no number. NaN, and an infinity where refused, are refused
//   everywhere: they would reach the bounds and spread through the
//   transforms. A refused write logs one warning naming the property and
//   the value, and the property keeps its value; the write still counts as
//   handled, so the value is not stored as a plain field either.
// - A removed object (a proxy table whose object is gone): its methods do
//   nothing and return nothing; an argument that must be a live display
//   object raises "display object was removed" (LuaDisplayArgs reads
//   display objects, beside the display). A method given an object of
//   another kind as its self (rect.setFillColor(group)) raises the argument
//   error naming both kinds: it must not work on it as its own.
// - Where a library documents its own answer to a bad argument (an error
//   line, a warning, a default, a value it reads as 0 or ignores), that
//   answer stays, naming the value, and nothing is raised: a colour channel
//   that is no number reads as 0, an image-sheet frame index that is no
//   number reads as 0 (and so the first frame, with the warning). The
//   contents of a table argument keep their readers' coercions (NumberOr:
//   a colour array's elements that are no number read as 0), except that a
//   vertex table's NaN, infinities and numbers a Real cannot hold are
//   refused.
//
// Every check leaves the stack as it found it, except that a string check
// of a number converts it in place, as Lua's own does. The checks allocate
// nothing on the way of a valid value.
#ifndef KEL_LUA_ARGS_H
#define KEL_LUA_ARGS_H

#include "Core/Log.h"
#include "Core/Real.h"
#include "Lua/LuaStackGuard.h"

#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <cstddef>

extern "C" {
#include "lua.h"
}

namespace Kel {

class LuaArgs
{
public:
    // Which numbers a value may be. Out of [min, max] (infinities included)
    // a clamping rule brings the value into range and any other refuses it;
    // NaN is refused by every rule.
    struct NumberRule
    {
        lua_Number min;
        lua_Number max;
        bool clamp;
    };
    // Positions, offsets, angles, scales: what a Real can hold.
    static constexpr NumberRule kReal = { -FLT_MAX, FLT_MAX, false };
    // Sizes and radii: not negative.
    static constexpr NumberRule kSize = { 0, FLT_MAX, false };
    // Levels from 0 to 1 (alpha, colour channels): clamped.
    static constexpr NumberRule kLevel = { 0, 1, true };
    // Any finite number.
    static constexpr NumberRule kFinite = { -DBL_MAX, DBL_MAX, false };
    // Any number but NaN, infinities included (sizes that are clamped to a
    // limit later).
    static constexpr NumberRule kAnyNumber = { -HUGE_VAL, HUGE_VAL, false };

    // Integers: a fraction is refused where the value is an index or a
    // count, and truncated toward zero where the behaviour says so.
    enum Fraction
    {
        kRefuseFraction,
        kTruncateFraction,
    };

    // What is wrong with a value.
    enum Problem
    {
        kFine = 0,
        kWrongType,     // of another Lua type than expected
        kNotFinite,     // NaN, or an infinity that is refused
        kOutOfRange,
        kNotInteger,    // a fraction where an integer is expected
        kRemoved,       // a display object that was removed
        kWrongKind,     // a display object of another kind
    };

    // Reports ---------------------------------------------------------------

    // Raises the message with the calling script's position before it.
    [[noreturn]] static void Raise(lua_State* L, const char* format, ...) KEL_PRINTF_LIKE(2, 3);
    // Raises Lua's argument error: "bad argument #arg to 'name' (message)".
    [[noreturn]] static void ArgError(lua_State* L, int arg, const char* format, ...) KEL_PRINTF_LIKE(3, 4);
    // Raises Lua's argument error for a value of the wrong type:
    // "bad argument #arg to 'name' (<expected> expected, got <type>)".
    [[noreturn]] static void TypeError(lua_State* L, int arg, const char* expected);
    // The same for any problem of the value at arg: "bad argument #arg to
    // 'name' (<what Describe says>)".
    [[noreturn]] static void RefuseArgument(lua_State* L, int arg, Problem problem, const char* expected,
                                            const NumberRule* rule);
    // "ERROR: " + position + message, logged.
    static void ErrorLine(lua_State* L, const char* format, ...) KEL_PRINTF_LIKE(2, 3);
    // "WARNING: " + position + message, logged.
    static void Warning(lua_State* L, const char* format, ...) KEL_PRINTF_LIKE(2, 3);
    // The one road of all of them: prefix (none when null), the position of
    // the Lua code that called the running C function (none when L is
    // null), then the message. Prefix and position are never read as
    // format directives.
    static void LogV(lua_State* L, const char* prefix, const char* format, va_list arguments) KEL_PRINTF_LIKE(3, 0);

    // Function arguments (raise) -------------------------------------------

    static lua_Number CheckNumber(lua_State* L, int arg, const NumberRule& rule = kReal);
    // A missing argument or nil gives fallback.
    static lua_Number OptNumber(lua_State* L, int arg, lua_Number fallback, const NumberRule& rule = kReal);
    static Real CheckReal(lua_State* L, int arg, const NumberRule& rule = kReal)
    {
        return Real(CheckNumber(L, arg, rule));
    }

    static lua_Integer CheckInteger(lua_State* L, int arg, lua_Integer min, lua_Integer max,
                                    Fraction fraction = kRefuseFraction);
    static lua_Integer OptInteger(lua_State* L, int arg, lua_Integer fallback, lua_Integer min, lua_Integer max,
                                  Fraction fraction = kRefuseFraction);
    // Lua's own integer argument (luaL_checkinteger), for the libraries
    // whose behaviour reads one: any number, its fraction dropped toward
    // zero, brought into [min, max] rather than refused; a value that is no
    // number and NaN are refused.
    static lua_Integer CheckLuaInteger(lua_State* L, int arg, lua_Integer min, lua_Integer max);

    // A string (a number converts, in place). Never null.
    static const char* CheckString(lua_State* L, int arg, size_t* length = nullptr);
    static const char* OptString(lua_State* L, int arg, const char* fallback);

    static void CheckTable(lua_State* L, int arg);
    static void CheckFunction(lua_State* L, int arg);
    // A boolean; a missing argument or nil gives fallback.
    static bool OptBoolean(lua_State* L, int arg, bool fallback);
    // Lua's truth: only nil and false are false. For the arguments and
    // properties whose behaviour is "the truth of v"; nothing is refused.
    static bool Truth(lua_State* L, int index) { return 0 != lua_toboolean(L, index); }

    // The index in names (a null-terminated list) of the string at arg, or of
    // fallback when the argument is missing or nil and fallback is given.
    // Refused: "invalid option 'x' (expected one of: a, b, c)".
    static int CheckOption(lua_State* L, int arg, const char* fallback, const char* const names[]);
    // The same for a value at stack index index that is part of argument
    // arg (a field of an options table); the report starts with what, such
    // as "vertex attribute 2 'type'".
    static int CheckOptionOf(lua_State* L, int index, int arg, const char* what, const char* fallback,
                             const char* const names[]);

    // Field field of the table at arg (a function argument): nil gives
    // fallback; a value rule refuses raises the argument error naming the
    // field, "(field 'x': number expected, got string)".
    static lua_Number OptNumberField(lua_State* L, int arg, const char* field, lua_Number fallback,
                                     const NumberRule& rule = kReal);
    // Element i of the table at stack index table (argument arg, or a field
    // of it) as a number of rule: a value that is no number gives fallback,
    // as the readers of vertex tables have it; NaN and numbers rule refuses
    // raise the argument error of arg naming the element, "(vertices[5]:
    // finite number expected, got nan)".
    static lua_Number ElementNumber(lua_State* L, int table, int i, int arg, const char* name,
                                    lua_Number fallback, const NumberRule& rule = kReal);

    // Values without raising ----------------------------------------------

    // The number at index under rule into out (untouched when refused).
    static Problem ToNumber(lua_State* L, int index, const NumberRule& rule, lua_Number& out);
    static Problem ToInteger(lua_State* L, int index, lua_Integer min, lua_Integer max, Fraction fraction,
                             lua_Integer& out);
    // The same checks of a number v already read.
    static Problem NumberUnderRule(lua_Number v, const NumberRule& rule, lua_Number& out);
    static Problem IntegerUnderRange(lua_Number v, lua_Integer min, lua_Integer max, Fraction fraction,
                                     lua_Integer& out);
    // The index of the string at index in names, -1 for any other value.
    static int ToOption(lua_State* L, int index, const char* const names[]);
    // The number the value at index reads as (a numeric string converts),
    // fallback for a value that is no number and for NaN: the coercion of
    // the readers whose values "read as 0" (the elements of colour arrays).
    static lua_Number NumberOr(lua_State* L, int index, lua_Number fallback)
    {
        lua_Number v = fallback;
        return kFine == ToNumber(L, index, kAnyNumber, v) ? v : fallback;
    }

    // Property writes (warn, never raise) -----------------------------------

    // What a property write makes of a value that is no number (nil, a
    // table, a boolean, a string that is no numeral).
    enum NonNumber
    {
        kRefuseNonNumber, // refused with the warning
        kNonNumberIsZero, // 0, as lua_tonumber reads it, without a word
    };

    // The value at index as a number of rule. Otherwise one warning naming
    // key and the value, and false: the caller leaves the property as it is.
    static bool PropertyNumber(lua_State* L, int index, const char* key, const NumberRule& rule, lua_Number& out,
                               NonNumber nonNumber = kRefuseNonNumber);
    // The same for a Real of kReal, without a call on the way of a valid
    // number: the hot path of every obj.x = v.
    static bool PropertyReal(lua_State* L, int index, const char* key, Real& out,
                             NonNumber nonNumber = kRefuseNonNumber)
    {
        const lua_Number v = lua_tonumber(L, index);
        // NaN fails the comparison; a 0 may be a value that is no number.
        if (std::fabs(v) <= lua_Number(FLT_MAX) && (0 != v || kNonNumberIsZero == nonNumber || lua_isnumber(L, index)))
        {
            out = Real(v);
            return true;
        }
        lua_Number checked;
        if (!PropertyNumber(L, index, key, kReal, checked, nonNumber))
        {
            return false;
        }
        out = Real(checked);
        return true;
    }
    static bool PropertyInteger(lua_State* L, int index, const char* key, lua_Integer min, lua_Integer max,
                                Fraction fraction, lua_Integer& out, NonNumber nonNumber = kRefuseNonNumber);
    // A string (a number converts, in place).
    static bool PropertyString(lua_State* L, int index, const char* key, const char*& out);
    // The name of an option (a blend mode, a filter ...): a string, or nil,
    // which gives null, the option's default.
    static bool PropertyName(lua_State* L, int index, const char* key, const char*& out)
    {
        out = nullptr;
        return lua_isnil(L, index) || PropertyString(L, index, key, out);
    }
    // The warning of a refused property write; expected names what the
    // property takes ("number", "string" ...) for kWrongType.
    static void WarnProperty(lua_State* L, int index, const char* key, Problem problem, const char* expected,
                             const NumberRule* rule = nullptr);
    // The same warning with what is wrong said by the caller ("a non-zero
    // scale expected, got 0").
    static void WarnProperty(lua_State* L, const char* key, const char* problem);

    // Texts ------------------------------------------------------------------

    // What is wrong with the value at index, as the parenthesis of an
    // argument error says it: "number expected, got string", "finite number
    // expected, got nan", "number from 0 to 1 expected, got 2" ... The
    // value itself is named, strings quoted, when quoteStrings is set (the
    // property warnings).
    static void Describe(lua_State* L, int index, Problem problem, const char* expected, const NumberRule* rule,
                         bool quoteStrings, char* out, size_t size);
    // The same for an integer range.
    static void DescribeInteger(lua_State* L, int index, Problem problem, lua_Integer min, lua_Integer max,
                                char* out, size_t size);
    // "chunk:line: " of the Lua code that called the running C function, or
    // "" where Lua knows no line; no Lua allocation.
    static void Where(lua_State* L, char* out, size_t size);
    // The value as a report shows it: numbers with %.14g (nan, inf),
    // strings quoted and cut, "true"/"false", "nil", others their type name.
    static void ValueText(lua_State* L, int index, bool quoteStrings, char* out, size_t size);
};

} // namespace Kel

#endif
