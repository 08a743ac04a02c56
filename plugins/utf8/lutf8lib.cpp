// The utf8 library (`require "plugin.utf8"`): character-level operations on
// UTF-8 text, with case mapping, display widths and Lua patterns in which
// every item stands for one character, by the Unicode 7.0 tables of
// Utf8Tables.h. No state: every function works on its arguments alone.
//
// Text is read as bytes and need not be valid UTF-8: a lead byte whose
// continuation bytes are missing decodes as its own value, one byte long;
// there is no check for overlong forms, surrogates or values above
// 0x10FFFF. Positions are read as Lua reads integers (fractions truncated);
// NaN and infinities are refused, and finite numbers beyond any text are
// clamped, so they mean "past the end" or "before the start".
#include "Utf8Tables.h"

#include "Lua/LuaArgs.h"
#include "Lua/LuaStackGuard.h"
#include "ZolvinPlugin.h"

#include <climits>
#include <cmath>
#include <cstring>

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

using Kel::LuaArgs;
namespace U = Kel::Utf8;

namespace {

typedef uint32_t utfint;

const int kMaxCaptures = 32; // as Lua's own patterns
const int kMaxMatchDepth = 200; // nested matcher steps
const char kEscape = '%';
// The bytes that make a find pattern-based; with none of them, find searches plainly (NoSpecials).
const char kSpecials[] = "^$*+?.([%-";

// Positions and counts ------------------------------------------------------

// Far beyond any text, and exact in a double.
const lua_Number kPositionLimit = 9007199254740992.0; // 2^53

lua_Integer ToPosition(lua_Number v)
{
    v = std::trunc(v);
    if (v > kPositionLimit)
    {
        v = kPositionLimit;
    }
    else if (v < -kPositionLimit)
    {
        v = -kPositionLimit;
    }
    return lua_Integer(v);
}

lua_Integer CheckPosition(lua_State* L, int arg)
{
    // Raises unless the argument is a finite number, then reads it as a position.
    return ToPosition(LuaArgs::CheckNumber(L, arg, LuaArgs::kFinite));
}

lua_Integer OptPosition(lua_State* L, int arg, lua_Integer fallback)
{
    return lua_isnoneornil(L, arg) ? fallback : CheckPosition(L, arg);
}

int OptInt(lua_State* L, int arg, int fallback)
{
    const lua_Integer v = OptPosition(L, arg, fallback);
    // Clamps into int's range; e.g. 2^40 becomes INT_MAX.
    return int(v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : v);
}

// A code point argument: an integer taken modulo 2^32.
utfint ToCodePoint(lua_Number v)
{
    // fmod keeps the sign of its argument, so negatives are shifted up; e.g. -1 gives 4294967295.
    v = std::fmod(std::trunc(v), 4294967296.0);
    if (v < 0)
    {
        v += 4294967296.0;
    }
    return utfint(v);
}

utfint CheckCodePoint(lua_State* L, int arg)
{
    return ToCodePoint(LuaArgs::CheckNumber(L, arg, LuaArgs::kFinite));
}

// A byte position relative to a text of len bytes: negatives count from the
// end, and one that reaches before the start becomes 0.
lua_Integer BytePosition(lua_Integer pos, size_t len)
{
    if (pos >= 0)
    {
        return pos;
    }
    // size_t(0) - size_t(pos) is -pos computed without overflow, even for the most negative value;
    // e.g. pos -5 on 3 bytes gives 5 > 3, so 0.
    if (size_t(0) - size_t(pos) > len)
    {
        return 0;
    }
    // e.g. pos -1 on 3 bytes gives 3, the last byte.
    return lua_Integer(len) + pos + 1;
}

// Decoding and encoding -----------------------------------------------------

bool IsContinuation(unsigned char c)
{
    return 0x80 == (c & 0xC0);
}

// Decodes the character at s (before e) into *ch; returns the address after
// it (s itself at the end, where *ch is 0).
const char* Decode(const char* s, const char* e, utfint* ch)
{
    if (s >= e)
    {
        *ch = 0;
        return s;
    }
    const unsigned char c = static_cast<unsigned char>(*s);
    int count = 0; // continuation bytes the lead byte asks for
    // Lead bytes 0xC0 to 0xFD ask for 1 to 5 continuation bytes; ASCII, stray continuation bytes,
    // 0xFE and 0xFF ask for none.
    if (c >= 0xC0 && c < 0xFE)
    {
        count = c < 0xE0 ? 1 : c < 0xF0 ? 2 : c < 0xF8 ? 3 : c < 0xFC ? 4 : 5;
    }
    // Too few bytes before e: the lead byte stands alone; e.g. 0xE2 with one byte after it decodes
    // as 0xE2, one byte long.
    if (0 == count || e - s <= count)
    {
        *ch = c;
        return s + 1;
    }
    // The lead byte's payload bits: for count 2 the mask is 0x7F >> 3 = 0x0F, the low four bits of
    // 1110xxxx.
    utfint value = c & (0x7Fu >> (count + 1));
    for (int i = 1; i <= count; ++i)
    {
        const unsigned char cc = static_cast<unsigned char>(s[i]);
        // A byte that breaks the sequence makes the lead byte its own character, and reading goes
        // on at the next byte.
        if (!IsContinuation(cc))
        {
            *ch = c;
            return s + 1;
        }
        value = (value << 6) | (cc & 0x3F);
    }
    *ch = value;
    return s + count + 1;
}

const char* Next(const char* s, const char* e)
{
    utfint ch;
    return Decode(s, e, &ch);
}

// One character back from p, not before start.
const char* Prev(const char* start, const char* p)
{
    if (p <= start)
    {
        return start;
    }
    --p;
    // Backs over continuation bytes to the byte before them, which is taken as the character's
    // start whether or not it is a lead byte; start stops the walk.
    while (p > start && IsContinuation(static_cast<unsigned char>(*p)))
    {
        --p;
    }
    return p;
}

// Counts by Decode, so each malformed byte counts as one character.
size_t Length(const char* s, const char* e)
{
    size_t n = 0;
    while (s < e)
    {
        s = Next(s, e);
        ++n;
    }
    return n;
}

void Encode(luaL_Buffer* b, utfint x)
{
    char out[8];
    // out is filled from its end; n counts the continuation bytes written.
    int n = 0;
    if (x < 0x80)
    {
        luaL_addchar(b, char(x));
        return;
    }
    // Continuation bytes from the last; the lead byte takes what is left.
    utfint limit = 0x3F; // what the lead byte can still hold
    int i = 7;
    do
    {
        out[i--] = char(0x80 | (x & 0x3F));
        x >>= 6;
        limit >>= 1;
        ++n;
    } while (x > limit && n < 6);
    // ~limit << 1 sets the lead's marker bits: limit 0x1F gives 0xC0, 0x0F gives 0xE0. E.g. U+20AC
    // writes 0xAC and 0x82, leaving x 2 under 0x0F, so lead 0xE2: bytes E2 82 AC.
    const unsigned char lead = static_cast<unsigned char>((~limit << 1) & 0xFF);
    out[i] = char(lead | x);
    luaL_addlstring(b, out + i, size_t(n + 1));
}

// Character positions and ranges ---------------------------------------------

// The byte address of character position n (1-based, negatives from the end).
const char* CharOffset(const char* s, const char* e, lua_Integer n)
{
    // n 0 and 1 both give s. A negative n walks back from e, so -1 reaches the last character's
    // start. A positive n past the end stops at e.
    const char* p = s;
    if (n < 0)
    {
        p = e;
        while (p > s && n++ < 0)
        {
            p = Prev(s, p);
        }
    }
    else if (n >= 2)
    {
        --n;
        while (p < e && n-- > 0)
        {
            p = Next(p, e);
        }
    }
    return p;
}

// The bytes of characters i to j.
bool CharRange(const char* s, const char* e, lua_Integer i, lua_Integer j, const char** from, const char** to)
{
    // The end is exclusive: a positive j steps j characters from s, so j 2 ends after the second
    // character. j -1 takes no steps and ends at e, and j -2 steps back once.
    const char* start = CharOffset(s, e, i);
    const char* end = s;
    if (j < 0)
    {
        end = e;
        lua_Integer steps = -j - 1;
        while (end > s && steps-- > 0)
        {
            end = Prev(s, end);
        }
    }
    else if (j > 0)
    {
        lua_Integer steps = j;
        while (end < e && steps-- > 0)
        {
            end = Next(end, e);
        }
    }
    *from = start;
    *to = end;
    // An empty or inverted range gives false; the callers then return "", the text unchanged, or
    // nothing.
    return start < end;
}

// Moves n characters from c and pushes the byte position and code point of
// the character reached; nothing when it runs off the text.
int PushMoved(lua_State* L, const char* s, const char* e, const char* c, lua_Integer n)
{
    // A c past e is pulled back to e.
    if (c > e)
    {
        c = e;
    }
    // Moving forward needs a character at c itself, and every step must land before e; n 0 reports
    // the character at c.
    if (n >= 0)
    {
        if (c >= e)
        {
            return 0;
        }
        while (n-- > 0)
        {
            c = Next(c, e);
            if (c >= e)
            {
                return 0;
            }
        }
    }
    else
    {
        while (n < 0)
        {
            // Each step back needs room before c, so moving -1 from e reaches the last character.
            if (c <= s)
            {
                return 0;
            }
            c = Prev(s, c);
            ++n;
        }
    }
    utfint ch;
    Decode(c, e, &ch);
    // The byte position is reported 1-based.
    lua_pushinteger(L, lua_Integer(c - s) + 1);
    lua_pushinteger(L, lua_Integer(ch));
    return 2;
}

// The byte address of byte position pos: negatives from the end, 0 and
// before the start mean the start, past the end means the end.
const char* ByteAddress(const char* s, size_t len, lua_Integer pos, bool* atStart)
{
    lua_Integer p = pos;
    if (p < 0)
    {
        // e.g. pos -1 on 4 bytes is 4, the last byte; pos 0 and pos -5 both set *atStart and give
        // s.
        p = lua_Integer(len) + p + 1;
    }
    *atStart = p < 1;
    if (p < 1)
    {
        return s;
    }
    if (p > lua_Integer(len))
    {
        return s + len;
    }
    return s + p - 1;
}

// Library functions ---------------------------------------------------------

int Utf8Len(lua_State* L)
{
    size_t len;
    const char* s = LuaArgs::CheckString(L, 1, &len);
    const lua_Integer i = BytePosition(OptPosition(L, 2, 1), len);
    const lua_Integer j = BytePosition(OptPosition(L, 3, -1), len);
    // i and j are byte positions. i must be 1 to len + 1 and j at most len + 1; otherwise nothing
    // is returned.
    if (i < 1 || i - 1 > lua_Integer(len) || j - 1 > lua_Integer(len))
    {
        return 0;
    }
    // Byte j is the last one counted; a j past the end stops at the end.
    const char* last = s + (j > lua_Integer(len) ? lua_Integer(len) : j);
    lua_Integer n = 0;
    for (const char* p = s + i - 1; p < last; ++n)
    {
        // Only bytes 0xC0 and up are decoded, bounded by last, so a sequence cut short by j counts
        // its lead byte alone; any other byte counts as one character.
        p = static_cast<unsigned char>(*p) >= 0xC0 ? Next(p, last) : p + 1;
    }
    lua_pushinteger(L, n);
    return 1;
}

int Utf8Sub(lua_State* L)
{
    size_t len;
    const char* s = LuaArgs::CheckString(L, 1, &len);
    const char* e = s + len;
    const char* from;
    const char* to;
    // i is required and j defaults to -1, the last character; e.g. sub("héllo", 2, 3) gives "él".
    if (CharRange(s, e, CheckPosition(L, 2), OptPosition(L, 3, -1), &from, &to))
    {
        lua_pushlstring(L, from, size_t(to - from));
    }
    else
    {
        lua_pushliteral(L, "");
    }
    return 1;
}

int Utf8Reverse(lua_State* L)
{
    size_t len;
    const char* s = LuaArgs::CheckString(L, 1, &len);
    const char* e = s + len;
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    // Groups: a byte that is no continuation byte with the continuation
    // bytes behind it; continuation bytes at the very start are a group.
    while (e > s)
    {
        const char* p = e - 1;
        while (p > s && IsContinuation(static_cast<unsigned char>(*p)))
        {
            --p;
        }
        // Bytes keep their order within a group, so multi-byte characters stay whole.
        luaL_addlstring(&b, p, size_t(e - p));
        e = p;
    }
    luaL_pushresult(&b);
    return 1;
}

int Utf8Byte(lua_State* L)
{
    size_t len;
    const char* s = LuaArgs::CheckString(L, 1, &len);
    const char* e = s + len;
    const lua_Integer i = OptPosition(L, 2, 1);
    const char* from;
    const char* to;
    // j defaults to i, so byte(s) gives the first character's code point alone.
    if (!CharRange(s, e, i, OptPosition(L, 3, i), &from, &to))
    {
        return 0;
    }
    // The slice's byte count bounds the number of code points pushed, and checkstack takes an int.
    if (to - from >= INT_MAX)
    {
        LuaArgs::Raise(L, "string slice too long");
    }
    luaL_checkstack(L, int(to - from), "string slice too long");
    int n = 0;
    while (from < to)
    {
        utfint ch;
        from = Decode(from, e, &ch);
        lua_pushinteger(L, lua_Integer(ch));
        ++n;
    }
    return n;
}

int Utf8Codepoint(lua_State* L)
{
    size_t len;
    const char* s = LuaArgs::CheckString(L, 1, &len);
    const char* e = s + len;
    // Unlike byte, i and j here are byte positions; j defaults to i.
    const lua_Integer i = BytePosition(OptPosition(L, 2, 1), len);
    const lua_Integer j = BytePosition(OptPosition(L, 3, i), len);
    if (!(i >= 1))
    {
        LuaArgs::ArgError(L, 2, "out of range");
    }
    if (!(j <= lua_Integer(len)))
    {
        LuaArgs::ArgError(L, 3, "out of range");
    }
    if (i > j)
    {
        return 0;
    }
    if (j - i >= INT_MAX)
    {
        LuaArgs::Raise(L, "string slice too long");
    }
    // j - i + 1 bytes bound the number of characters. A start on a continuation byte yields that
    // byte's own value.
    luaL_checkstack(L, int(j - i + 1), "string slice too long");
    int n = 0;
    // Each character is decoded against the end of the whole text.
    for (const char* p = s + i - 1; p < s + j; ++n)
    {
        utfint ch;
        p = Decode(p, e, &ch);
        lua_pushinteger(L, lua_Integer(ch));
    }
    return n;
}

int Utf8Char(lua_State* L)
{
    const int n = lua_gettop(L);
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    for (int i = 1; i <= n; ++i)
    {
        // Each argument is taken modulo 2^32; e.g. char(-1) encodes 0xFFFFFFFF.
        const utfint cp = CheckCodePoint(L, i);
        Encode(&b, cp);
    }
    luaL_pushresult(&b);
    return 1;
}

// lower, upper, title and fold: a text mapped character by character, or one
// code point mapped.
int MapCase(lua_State* L, U::ConversionTableId table)
{
    const int type = lua_type(L, 1);
    if (LUA_TNUMBER == type)
    {
        // A number maps one code point and returns a number, not text.
        lua_pushinteger(L, lua_Integer(U::Convert(table, CheckCodePoint(L, 1))));
        return 1;
    }
    if (LUA_TSTRING != type)
    {
        LuaArgs::Raise(L, "number/string expected, got %s", luaL_typename(L, 1));
    }
    size_t len;
    const char* s = lua_tolstring(L, 1, &len);
    const char* e = s + len;
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    while (s < e)
    {
        utfint ch;
        s = Decode(s, e, &ch);
        // Every character, malformed bytes included, is re-encoded after mapping, so a stray byte
        // 0x80 that no row maps comes out as C2 80.
        Encode(&b, U::Convert(table, ch));
    }
    luaL_pushresult(&b);
    return 1;
}

int Utf8Lower(lua_State* L) { return MapCase(L, U::kToLower); }
int Utf8Upper(lua_State* L) { return MapCase(L, U::kToUpper); }
int Utf8Title(lua_State* L) { return MapCase(L, U::kToTitle); }
int Utf8Fold(lua_State* L) { return MapCase(L, U::kToFold); }

// escape ----------------------------------------------------------------------

bool DigitValue(utfint ch, int base, int* value)
{
    int v;
    if (ch >= '0' && ch <= '9')
    {
        v = int(ch - '0');
    }
    else if (ch >= 'a' && ch <= 'f')
    {
        v = int(ch - 'a') + 10;
    }
    else if (ch >= 'A' && ch <= 'F')
    {
        v = int(ch - 'A') + 10;
    }
    else
    {
        return false;
    }
    // Letters above the base are refused; e.g. 'b' in base 10.
    if (v >= base)
    {
        return false;
    }
    *value = v;
    return true;
}

// Reads the number of an escape from s; returns where reading goes on.
const char* ReadEscapeNumber(lua_State* L, const char* s, const char* e, int base, utfint* out)
{
    utfint value = 0;
    utfint ch;
    const char* next = Decode(s, e, &ch);
    int digit;
    // A '{' starts a braced number read up to '}', where any non-digit raises; an unclosed brace
    // reads to e. Without braces, digits are read while they last.
    if ('{' == ch && s < e)
    {
        s = next;
        while (s < e)
        {
            s = Decode(s, e, &ch);
            if ('}' == ch)
            {
                break;
            }
            if (!DigitValue(ch, base, &digit))
            {
                LuaArgs::Raise(L, "invalid escape '%c'", int(ch < 0x80 ? ch : '?'));
            }
            // Unsigned arithmetic: large values wrap modulo 2^32.
            value = value * utfint(base) + utfint(digit);
        }
    }
    else
    {
        while (s < e)
        {
            next = Decode(s, e, &ch);
            if (!DigitValue(ch, base, &digit))
            {
                break;
            }
            value = value * utfint(base) + utfint(digit);
            s = next;
        }
    }
    *out = value;
    // The position after the '}' or after the last digit.
    return s;
}

int Utf8Escape(lua_State* L)
{
    size_t len;
    const char* s = LuaArgs::CheckString(L, 1, &len);
    const char* e = s + len;
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    while (s < e)
    {
        utfint ch;
        s = Decode(s, e, &ch);
        if (kEscape == ch)
        {
            if (s >= e)
            {
                // A final "%" stays itself.
                luaL_addchar(&b, kEscape);
                break;
            }
            const char* after = Decode(s, e, &ch);
            int base = 0;
            const char* digits = s;
            // %u and %U read decimal and %x and %X read hex after the letter. %{...} or %digits
            // read decimal from the '{' or digit itself. Any other character after '%' is copied,
            // so "%%" gives "%"; e.g. "%x{41}" gives "A".
            switch (ch)
            {
            case 'u':
            case 'U':
                base = 10;
                digits = after;
                break;
            case 'x':
            case 'X':
                base = 16;
                digits = after;
                break;
            default:
                if ('{' == ch || (ch >= '0' && ch <= '9'))
                {
                    base = 10;
                }
                break;
            }
            if (0 == base)
            {
                Encode(&b, ch);
                s = after;
                continue;
            }
            // A letter with nothing after it, e.g. text ending in "%x", raises.
            if (digits >= e)
            {
                LuaArgs::Raise(L, "invalid escape sequence");
            }
            s = ReadEscapeNumber(L, digits, e, base, &ch);
        }
        Encode(&b, ch);
    }
    luaL_pushresult(&b);
    return 1;
}

// insert and remove ---------------------------------------------------------------

int Utf8Insert(lua_State* L)
{
    size_t len;
    const char* s = LuaArgs::CheckString(L, 1, &len);
    const char* e = s + len;
    const char* at = e;
    size_t sublen;
    const char* sub;
    // insert(s, sub) appends. insert(s, i, sub) inserts before character i, where 0 means the end
    // and negatives count from the end.
    if (LUA_TNUMBER == lua_type(L, 2))
    {
        const lua_Integer i = CheckPosition(L, 2);
        if (0 != i)
        {
            at = CharOffset(s, e, i);
        }
        sub = LuaArgs::CheckString(L, 3, &sublen);
    }
    else
    {
        sub = LuaArgs::CheckString(L, 2, &sublen);
    }
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    luaL_addlstring(&b, s, size_t(at - s));
    luaL_addlstring(&b, sub, sublen);
    luaL_addlstring(&b, at, size_t(e - at));
    luaL_pushresult(&b);
    return 1;
}

int Utf8Remove(lua_State* L)
{
    size_t len;
    const char* s = LuaArgs::CheckString(L, 1, &len);
    const char* e = s + len;
    const char* from;
    const char* to;
    // remove(s, i [, j]) cuts characters i to j, with j defaulting to -1; an empty range returns
    // the argument itself.
    if (!CharRange(s, e, CheckPosition(L, 2), OptPosition(L, 3, -1), &from, &to))
    {
        lua_pushvalue(L, 1);
        return 1;
    }
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    luaL_addlstring(&b, s, size_t(from - s));
    luaL_addlstring(&b, to, size_t(e - to));
    luaL_pushresult(&b);
    return 1;
}

// charpos, next, offset, codes ------------------------------------------------------

int Utf8Charpos(lua_State* L)
{
    size_t len;
    const char* s = LuaArgs::CheckString(L, 1, &len);
    const char* e = s + len;
    // charpos(s, n) gives character n's byte position and code point; charpos(s, i, n) moves n
    // characters from byte position i.
    if (lua_isnoneornil(L, 3))
    {
        const lua_Integer n = OptPosition(L, 2, 1);
        if (n > 0)
        {
            // n 1 means no move from the start; n -1 moves one back from the end.
            return PushMoved(L, s, e, s, n - 1);
        }
        if (n < 0)
        {
            return PushMoved(L, s, e, e, n);
        }
        // n 0 reports the first character, like n 1.
        return PushMoved(L, s, e, s, 0);
    }
    bool atStart;
    const char* c = ByteAddress(s, len, OptPosition(L, 2, 1), &atStart);
    return PushMoved(L, s, e, c, CheckPosition(L, 3));
}

int Utf8Next(lua_State* L)
{
    size_t len;
    const char* s = LuaArgs::CheckString(L, 1, &len);
    bool atStart;
    const char* c = ByteAddress(s, len, OptPosition(L, 2, 0), &atStart);
    // With no position, atStart is set, so the default move is 0 and the first character is
    // reported. From a real position the default moves one character forward.
    return PushMoved(L, s, s + len, c, OptPosition(L, 3, atStart ? 0 : 1));
}

int Utf8Offset(lua_State* L)
{
    // offset(s, n [, i]) is charpos(s, i, n), read in place: the results
    // go on top of the arguments as they came.
    size_t len;
    const char* s = LuaArgs::CheckString(L, 1, &len);
    const lua_Integer n = CheckPosition(L, 2);
    bool atStart;
    const char* c = ByteAddress(s, len, OptPosition(L, 3, 1), &atStart);
    // n counts moves from byte position i (default 1): offset(s, 0) gives the first character and
    // offset(s, 1) the second.
    return PushMoved(L, s, s + len, c, n);
}

int Utf8Codes(lua_State* L)
{
    LuaArgs::CheckString(L, 1);
    // The generic-for triple: the first call, from 0, reports the first character, and each later
    // call moves one on from the byte position it got.
    lua_pushcfunction(L, Utf8Next);
    lua_pushvalue(L, 1);
    lua_pushinteger(L, 0);
    return 3;
}

// width, widthindex, ncasecmp -------------------------------------------------------

int CharWidth(utfint ch, bool ambiguousIsWide, int defaultWidth)
{
    const int w = U::Width(ch, ambiguousIsWide);
    // Zero-width characters take defaultWidth, so a caller can make combining marks count as
    // columns.
    return 0 == w ? defaultWidth : w;
}

int Utf8Width(lua_State* L)
{
    const int type = lua_type(L, 1);
    // Read for its truth, so nil and false mean narrow.
    const bool ambiguousIsWide = LuaArgs::Truth(L, 2);
    const int defaultWidth = OptInt(L, 3, 0);
    if (LUA_TNUMBER == type)
    {
        lua_pushinteger(L, CharWidth(CheckCodePoint(L, 1), ambiguousIsWide, defaultWidth));
        return 1;
    }
    if (LUA_TSTRING != type)
    {
        LuaArgs::Raise(L, "number/string expected, got %s", luaL_typename(L, 1));
    }
    size_t len;
    const char* s = lua_tolstring(L, 1, &len);
    const char* e = s + len;
    lua_Integer width = 0;
    while (s < e)
    {
        utfint ch;
        s = Decode(s, e, &ch);
        width += CharWidth(ch, ambiguousIsWide, defaultWidth);
    }
    lua_pushinteger(L, width);
    return 1;
}

// The character whose columns hold the location: its index, the location
// within it (1 to its width) and its width; past the last column, the count
// of characters plus 1. A location before the first column is the first.
int Utf8Widthindex(lua_State* L)
{
    size_t len;
    const char* s = LuaArgs::CheckString(L, 1, &len);
    const char* e = s + len;
    lua_Integer location = CheckPosition(L, 2);
    const bool ambiguousIsWide = LuaArgs::Truth(L, 3);
    const int defaultWidth = OptInt(L, 4, 0);
    if (location < 1)
    {
        location = 1;
    }
    lua_Integer index = 1;
    while (s < e)
    {
        utfint ch;
        s = Decode(s, e, &ch);
        const int w = CharWidth(ch, ambiguousIsWide, defaultWidth);
        // A zero-width character never holds a location. E.g. widths 1 then 2 with location 3: the
        // first leaves 2, so the result is index 2, location 2 and width 2.
        if (w > 0 && location <= w)
        {
            lua_pushinteger(L, index);
            lua_pushinteger(L, location);
            lua_pushinteger(L, w);
            return 3;
        }
        location -= w;
        ++index;
    }
    // Past the last column only the index is returned.
    lua_pushinteger(L, index);
    return 1;
}

int Utf8Ncasecmp(lua_State* L)
{
    size_t la;
    size_t lb;
    const char* a = LuaArgs::CheckString(L, 1, &la);
    const char* b = LuaArgs::CheckString(L, 2, &lb);
    const char* ea = a + la;
    const char* eb = b + lb;
    // Compares case-folded code points in order. A text that runs out first while all else is
    // equal is the smaller.
    while (a < ea || b < eb)
    {
        if (a >= ea)
        {
            lua_pushinteger(L, -1);
            return 1;
        }
        if (b >= eb)
        {
            lua_pushinteger(L, 1);
            return 1;
        }
        utfint ca;
        utfint cb;
        a = Decode(a, ea, &ca);
        b = Decode(b, eb, &cb);
        ca = U::Convert(U::kToFold, ca);
        cb = U::Convert(U::kToFold, cb);
        if (ca != cb)
        {
            lua_pushinteger(L, ca < cb ? -1 : 1);
            return 1;
        }
    }
    lua_pushinteger(L, 0);
    return 1;
}

// Patterns ------------------------------------------------------------------------------

const ptrdiff_t kCaptureUnfinished = -1;
// Negative len values mark an open capture, or a position capture "()" that pushes a character
// index.
const ptrdiff_t kCapturePosition = -2;

// One search's state: the text, the pattern's end, the remaining nesting budget, and the captures
// in the order of their "(".
struct MatchState
{
    const char* srcInit;
    const char* srcEnd;
    const char* patternEnd;
    lua_State* L;
    int matchDepth;
    int level;
    struct
    {
        const char* init;
        ptrdiff_t len;
    } capture[kMaxCaptures];
};

const char* Match(MatchState* ms, const char* s, const char* p);

int CheckCapture(MatchState* ms, utfint l)
{
    // Only %1 to %9 are accepted, and only for captures already closed.
    const int index = int(l) - '1';
    if (l < '1' || l > '9' || index >= ms->level || kCaptureUnfinished == ms->capture[index].len)
    {
        LuaArgs::Raise(ms->L, "invalid capture index %%%d", int(l) - '0');
    }
    return index;
}

int CaptureToClose(MatchState* ms)
{
    // The innermost open capture, the one a ")" closes; raises when none is open.
    int level = ms->level;
    for (--level; level >= 0; --level)
    {
        if (kCaptureUnfinished == ms->capture[level].len)
        {
            return level;
        }
    }
    LuaArgs::Raise(ms->L, "invalid pattern capture");
}

// The end of the single-character item at p.
const char* ClassEnd(MatchState* ms, const char* p)
{
    utfint ch;
    p = Decode(p, ms->patternEnd, &ch);
    if (kEscape == ch)
    {
        if (p >= ms->patternEnd)
        {
            LuaArgs::Raise(ms->L, "malformed pattern (ends with '%%')");
        }
        // %x is one item of two characters; the escaped one is decoded as a whole character.
        return Next(p, ms->patternEnd);
    }
    if ('[' == ch)
    {
        if (p < ms->patternEnd && '^' == *p)
        {
            ++p;
        }
        // The first member is read before looking for the "]", so "[]]"
        // holds "]".
        do
        {
            if (p >= ms->patternEnd)
            {
                LuaArgs::Raise(ms->L, "malformed pattern (missing ']')");
            }
            p = Decode(p, ms->patternEnd, &ch);
            // An escaped member such as "%]" is skipped whole, so its ']' does not end the set.
            if (kEscape == ch && p < ms->patternEnd)
            {
                p = Next(p, ms->patternEnd);
            }
        } while (p >= ms->patternEnd || ']' != *p);
        return p + 1;
    }
    return p;
}

bool MatchClass(utfint c, utfint cl)
{
    bool res;
    // The class letter is lowered first, so %A uses the same table as %a.
    switch (U::Convert(U::kToLower, cl))
    {
    case 'a': res = U::InTable(U::kLetter, c); break;
    case 'c': res = U::InTable(U::kControl, c); break;
    case 'd': res = U::InTable(U::kDigit, c); break;
    case 'g': res = !U::InTable(U::kSpace, c) && (U::InTable(U::kGraphic, c) || U::InTable(U::kCombining, c)); break;
    case 'l': res = U::InTable(U::kLowercase, c); break;
    case 'p': res = U::InTable(U::kPunctuation, c); break;
    case 's': res = U::InTable(U::kSpace, c); break;
    case 'u': res = U::InTable(U::kUppercase, c); break;
    case 'w': res = U::InTable(U::kLetter, c) || U::InTable(U::kNumberAndConnector, c); break;
    case 'x': res = U::InTable(U::kHexDigit, c); break;
    case 'z': res = 0 == c; break;
    // Any other class character matches itself, so "%." matches a dot.
    default: return cl == c;
    }
    // The result is flipped when cl is not lowercase; e.g. %S is tested against kSpace and then
    // negated.
    return U::InTable(U::kLowercase, cl) ? res : !res;
}

// p is the "[" of a set, ec its "]".
bool MatchBracketClass(MatchState* ms, utfint c, const char* p, const char* ec)
{
    bool found = true;
    ++p;
    if ('^' == *p)
    {
        found = false;
        ++p;
    }
    // Members are decoded as whole characters, so ranges compare code points.
    while (p < ec)
    {
        utfint ch;
        p = Decode(p, ec, &ch);
        if (kEscape == ch)
        {
            p = Decode(p, ec, &ch);
            if (MatchClass(c, ch))
            {
                return found;
            }
        }
        else if ('-' == *p && p + 1 < ec)
        {
            utfint last;
            p = Decode(p + 1, ec, &last);
            if (ch <= c && c <= last)
            {
                return found;
            }
        }
        else if (ch == c)
        {
            return found;
        }
    }
    (void)ms;
    // No member matched: false for a plain set, true for "[^...]".
    return !found;
}

bool SingleMatch(MatchState* ms, const char* s, const char* p, const char* ep)
{
    // Nothing matches at the end of the text, not even "." or a negated set.
    if (s >= ms->srcEnd)
    {
        return false;
    }
    utfint ch;
    utfint pch;
    Decode(s, ms->srcEnd, &ch);
    const char* after = Decode(p, ms->patternEnd, &pch);
    switch (pch)
    {
    case '.':
        return true;
    case kEscape:
        Decode(after, ms->patternEnd, &pch);
        return MatchClass(ch, pch);
    case '[':
        // ep - 1 is the set's ']'.
        return MatchBracketClass(ms, ch, p, ep - 1);
    default:
        return pch == ch;
    }
}

const char* MatchBalance(MatchState* ms, const char* s, const char* p)
{
    utfint open;
    utfint close;
    if (p >= ms->patternEnd)
    {
        LuaArgs::Raise(ms->L, "malformed pattern (missing arguments to '%%b')");
    }
    // x and y of %bxy are whole characters. A match starts with x and ends at the y that brings
    // the count to 0; e.g. %b() on "(a(b))c" ends after the second ')'.
    p = Decode(p, ms->patternEnd, &open);
    if (p >= ms->patternEnd)
    {
        LuaArgs::Raise(ms->L, "malformed pattern (missing arguments to '%%b')");
    }
    Decode(p, ms->patternEnd, &close);
    if (s >= ms->srcEnd)
    {
        return nullptr;
    }
    utfint ch;
    s = Decode(s, ms->srcEnd, &ch);
    if (ch != open)
    {
        return nullptr;
    }
    int count = 1;
    while (s < ms->srcEnd)
    {
        s = Decode(s, ms->srcEnd, &ch);
        if (ch == close)
        {
            if (0 == --count)
            {
                return s;
            }
        }
        else if (ch == open)
        {
            ++count;
        }
    }
    // An unbalanced text fails.
    return nullptr;
}

const char* MaxExpand(MatchState* ms, const char* s, const char* p, const char* ep)
{
    // The longest run first, then shorter ones a character at a time.
    const char* m = s;
    while (SingleMatch(ms, m, p, ep))
    {
        m = Next(m, ms->srcEnd);
    }
    for (;;)
    {
        const char* res = Match(ms, m, ep + 1);
        if (res)
        {
            return res;
        }
        if (m <= s)
        {
            return nullptr;
        }
        // Backing off by Prev keeps m on a character boundary.
        m = Prev(s, m);
    }
}

const char* MinExpand(MatchState* ms, const char* s, const char* p, const char* ep)
{
    for (;;)
    {
        // Tries the rest of the pattern first, then takes one more character, so "-" yields the
        // shortest run.
        const char* res = Match(ms, s, ep + 1);
        if (res)
        {
            return res;
        }
        if (!SingleMatch(ms, s, p, ep))
        {
            return nullptr;
        }
        s = Next(s, ms->srcEnd);
    }
}

const char* StartCapture(MatchState* ms, const char* s, const char* p, ptrdiff_t what)
{
    if (ms->level >= kMaxCaptures)
    {
        LuaArgs::Raise(ms->L, "too many captures");
    }
    ms->capture[ms->level].init = s;
    ms->capture[ms->level].len = what;
    ms->level++;
    const char* res = Match(ms, s, p);
    if (!res)
    {
        // On failure the capture is dropped, so the slot is free when another path is tried.
        ms->level--;
    }
    return res;
}

const char* EndCapture(MatchState* ms, const char* s, const char* p)
{
    const int l = CaptureToClose(ms);
    ms->capture[l].len = s - ms->capture[l].init;
    const char* res = Match(ms, s, p);
    if (!res)
    {
        // Reopened on failure, because backtracking may close it at another place.
        ms->capture[l].len = kCaptureUnfinished;
    }
    return res;
}

const char* MatchCapture(MatchState* ms, const char* s, utfint l)
{
    const int index = CheckCapture(ms, l);
    const size_t len = size_t(ms->capture[index].len);
    // A position capture never matches as a back reference. Otherwise the captured bytes must
    // follow at s.
    if (kCapturePosition != ms->capture[index].len && size_t(ms->srcEnd - s) >= len
        && 0 == memcmp(ms->capture[index].init, s, len))
    {
        return s + len;
    }
    return nullptr;
}

// Counts matchDepth down while it runs, so nesting is bounded.
struct DepthGuard
{
    explicit DepthGuard(MatchState* ms) : fMs(ms)
    {
        // At 0 the budget is spent. The count is restored before raising, since this guard's
        // destructor does not run then.
        if (0 == ms->matchDepth--)
        {
            ms->matchDepth++;
            LuaArgs::Raise(ms->L, "pattern too complex");
        }
    }
    ~DepthGuard() { fMs->matchDepth++; }
    MatchState* fMs;
};

const char* Match(MatchState* ms, const char* s, const char* p)
{
    // Each nested call takes one of the kMaxMatchDepth (200) steps and gives it back on return;
    // steps of the loop below take none.
    DepthGuard depth(ms);
    for (;;)
    {
        if (p >= ms->patternEnd)
        {
            return s;
        }
        utfint pch;
        const char* after = Decode(p, ms->patternEnd, &pch);
        switch (pch)
        {
        case '(':
            // "()" is a position capture.
            if (after < ms->patternEnd && ')' == *after)
            {
                return StartCapture(ms, s, after + 1, kCapturePosition);
            }
            return StartCapture(ms, s, after, kCaptureUnfinished);
        case ')':
            return EndCapture(ms, s, after);
        case '$':
            // '$' anchors only as the pattern's last character; elsewhere it is literal.
            if (after >= ms->patternEnd)
            {
                return s == ms->srcEnd ? s : nullptr;
            }
            break;
        case kEscape:
        {
            utfint next;
            const char* afterNext = Decode(after, ms->patternEnd, &next);
            if ('b' == next)
            {
                s = MatchBalance(ms, s, afterNext);
                if (!s)
                {
                    return nullptr;
                }
                // Past "%bxy".
                p = Next(Next(afterNext, ms->patternEnd), ms->patternEnd);
                continue;
            }
            if ('f' == next)
            {
                p = afterNext;
                if (p >= ms->patternEnd || '[' != *p)
                {
                    LuaArgs::Raise(ms->L, "missing '[' after '%%f' in pattern");
                }
                const char* ep = ClassEnd(ms, p);
                // Outside the text, the neighbour reads as 0.
                utfint previous = 0;
                utfint current = 0;
                if (s > ms->srcInit)
                {
                    Decode(Prev(ms->srcInit, s), ms->srcEnd, &previous);
                }
                if (s < ms->srcEnd)
                {
                    Decode(s, ms->srcEnd, &current);
                }
                // The frontier holds where the previous character is outside the set and the
                // current one inside.
                if (!MatchBracketClass(ms, previous, p, ep - 1) && MatchBracketClass(ms, current, p, ep - 1))
                {
                    p = ep;
                    continue;
                }
                return nullptr;
            }
            // %0 to %9 are back references; CheckCapture refuses %0.
            if (next >= '0' && next <= '9')
            {
                s = MatchCapture(ms, s, next);
                if (!s)
                {
                    return nullptr;
                }
                p = afterNext;
                continue;
            }
            break;
        }
        default:
            break;
        }
        // A single-character item, perhaps with a repetition behind it.
        const char* ep = ClassEnd(ms, p);
        // The byte after the item decides the repetition; at the pattern's end there is none.
        const char epc = ep < ms->patternEnd ? *ep : '\0';
        if ('?' == epc)
        {
            if (SingleMatch(ms, s, p, ep))
            {
                // '?' tries with the character first, then without it.
                const char* res = Match(ms, Next(s, ms->srcEnd), ep + 1);
                if (res)
                {
                    return res;
                }
            }
            p = ep + 1;
            continue;
        }
        if ('+' == epc)
        {
            // '+' needs one match, then goes on as '*' from the next character.
            return SingleMatch(ms, s, p, ep) ? MaxExpand(ms, Next(s, ms->srcEnd), p, ep) : nullptr;
        }
        if ('*' == epc)
        {
            return MaxExpand(ms, s, p, ep);
        }
        if ('-' == epc)
        {
            return MinExpand(ms, s, p, ep);
        }
        if (!SingleMatch(ms, s, p, ep))
        {
            return nullptr;
        }
        // No repetition: one character is consumed and the loop goes on, with no recursive call.
        s = Next(s, ms->srcEnd);
        p = ep;
    }
}

void PushOneCapture(MatchState* ms, int i, const char* s, const char* e)
{
    // With no captures, index 0 stands for the whole match from s to e.
    if (i >= ms->level)
    {
        if (0 != i)
        {
            LuaArgs::Raise(ms->L, "invalid capture index");
        }
        lua_pushlstring(ms->L, s, size_t(e - s));
        return;
    }
    const ptrdiff_t l = ms->capture[i].len;
    if (kCaptureUnfinished == l)
    {
        LuaArgs::Raise(ms->L, "unfinished capture");
    }
    if (kCapturePosition == l)
    {
        // A position capture pushes a character index from the text's start; e.g. "()" after "hé"
        // gives 3.
        lua_pushinteger(ms->L, lua_Integer(Length(ms->srcInit, ms->capture[i].init)) + 1);
    }
    else
    {
        lua_pushlstring(ms->L, ms->capture[i].init, size_t(l));
    }
}

int PushCaptures(MatchState* ms, const char* s, const char* e)
{
    // find passes a null s, so a pattern without captures adds no values there; match and gmatch
    // get the whole match.
    const int n = (0 == ms->level && s) ? 1 : ms->level;
    luaL_checkstack(ms->L, n, "too many captures");
    for (int i = 0; i < n; ++i)
    {
        PushOneCapture(ms, i, s, e);
    }
    return n;
}

void PrepareState(MatchState* ms, lua_State* L, const char* s, size_t ls, const char* p, size_t lp)
{
    ms->L = L;
    ms->matchDepth = kMaxMatchDepth;
    ms->srcInit = s;
    ms->srcEnd = s + ls;
    ms->patternEnd = p + lp;
    ms->level = 0;
}

void ResetState(MatchState* ms)
{
    // Only the captures are emptied; matchDepth is already back at full because every guard
    // returned its step.
    ms->level = 0;
}

bool NoSpecials(const char* p, size_t lp)
{
    for (size_t i = 0; i < lp; ++i)
    {
        // strchr also finds the terminator of kSpecials, so a zero byte is excluded and counts as
        // plain.
        if (strchr(kSpecials, p[i]) && '\0' != p[i])
        {
            return false;
        }
    }
    return true;
}

// A plain search from the character at start (character position index):
// the first candidate that begins at a character boundary.
int PlainFind(lua_State* L, const char* s, const char* e, const char* start, lua_Integer index, const char* p,
              size_t lp)
{
    if (0 == lp)
    {
        // An empty pattern matches at index with an empty span: index, index - 1.
        lua_pushinteger(L, index);
        lua_pushinteger(L, index - 1);
        return 2;
    }
    const lua_Integer patternChars = lua_Integer(Length(p, p + lp));
    // The walker stays on character boundaries with its exact position.
    const char* walker = start;
    const char* from = start;
    while (size_t(e - from) >= lp)
    {
        // memchr looks for the first byte only where the whole pattern still fits before e.
        const char* q = static_cast<const char*>(memchr(from, *p, size_t(e - from) - lp + 1));
        if (!q)
        {
            break;
        }
        if (0 == memcmp(q + 1, p + 1, lp - 1))
        {
            // The walker advances by characters and counts index; a byte match counts only if the
            // walker lands exactly on it, not inside a character.
            while (walker < q)
            {
                walker = Next(walker, e);
                ++index;
            }
            if (walker == q)
            {
                lua_pushinteger(L, index);
                // e.g. a two-character pattern found at 4 gives 4 and 5.
                lua_pushinteger(L, index + patternChars - 1);
                return 2;
            }
        }
        from = q + 1;
    }
    lua_pushnil(L);
    return 1;
}

int FindAux(lua_State* L, bool find)
{
    size_t ls;
    size_t lp;
    const char* s = LuaArgs::CheckString(L, 1, &ls);
    const char* p = LuaArgs::CheckString(L, 2, &lp);
    const char* e = s + ls;
    // Positions are character indexes, so the text's length in characters is needed.
    const lua_Integer count = lua_Integer(Length(s, e));
    lua_Integer init = OptPosition(L, 3, 1);
    // e.g. init 5 on a 3-character text gives nil; init 4 can still match empty at the end.
    if (init > count + 1)
    {
        lua_pushnil(L);
        return 1;
    }
    if (init < 0)
    {
        // e.g. init -1 on 3 characters gives 3.
        init = count + init + 1;
    }
    if (init < 1)
    {
        init = 1;
    }
    const char* start = CharOffset(s, e, init);
    // find with a true fourth argument, or with a pattern without special bytes, searches plainly;
    // match always uses patterns.
    if (find && (LuaArgs::Truth(L, 4) || NoSpecials(p, lp)))
    {
        return PlainFind(L, s, e, start, init, p, lp);
    }
    MatchState ms;
    // A leading '^' anchors the match to the start position and is removed from the pattern.
    const bool anchor = lp > 0 && '^' == *p;
    if (anchor)
    {
        ++p;
        --lp;
    }
    PrepareState(&ms, L, s, ls, p, lp);
    const char* s1 = start;
    do
    {
        ResetState(&ms);
        const char* res = Match(&ms, s1, p);
        if (res)
        {
            if (find)
            {
                lua_pushinteger(L, init);
                // The end is init plus the characters matched, minus 1. The captures follow, none
                // when the pattern has none.
                lua_pushinteger(L, init + lua_Integer(Length(s1, res)) - 1);
                return PushCaptures(&ms, nullptr, nullptr) + 2;
            }
            return PushCaptures(&ms, s1, res);
        }
        // The end of the text is tried too, so an empty match can happen there.
        if (s1 >= e)
        {
            break;
        }
        s1 = Next(s1, e);
        ++init;
    } while (!anchor);
    lua_pushnil(L);
    return 1;
}

int Utf8Find(lua_State* L) { return FindAux(L, true); }
int Utf8Match(lua_State* L) { return FindAux(L, false); }

int GmatchAux(lua_State* L)
{
    MatchState ms;
    size_t ls;
    size_t lp;
    const char* s = lua_tolstring(L, lua_upvalueindex(1), &ls);
    const char* p = lua_tolstring(L, lua_upvalueindex(2), &lp);
    // Upvalue 3 is the byte offset where the next search starts, 0 at first.
    const lua_Integer offset = lua_tointeger(L, lua_upvalueindex(3));
    // Once set past the end, every later call returns nothing.
    if (offset > lua_Integer(ls))
    {
        return 0;
    }
    PrepareState(&ms, L, s, ls, p, lp);
    for (const char* src = s + offset; src <= ms.srcEnd; src = Next(src, ms.srcEnd))
    {
        ResetState(&ms);
        const char* e = Match(&ms, src, p);
        if (e)
        {
            // After an empty match the next try starts past the character
            // behind it (past the end when there is none).
            lua_Integer next = lua_Integer(e - s);
            if (e == src)
            {
                next = e < ms.srcEnd ? lua_Integer(Next(e, ms.srcEnd) - s) : lua_Integer(ls) + 1;
            }
            lua_pushinteger(L, next);
            lua_replace(L, lua_upvalueindex(3));
            return PushCaptures(&ms, src, e);
        }
        if (src >= ms.srcEnd)
        {
            break;
        }
    }
    // No match: the offset goes past the end, so later calls stop at once.
    lua_pushinteger(L, lua_Integer(ls) + 1);
    lua_replace(L, lua_upvalueindex(3));
    return 0;
}

int Utf8Gmatch(lua_State* L)
{
    LuaArgs::CheckString(L, 1);
    LuaArgs::CheckString(L, 2);
    lua_pushvalue(L, 1);
    lua_pushvalue(L, 2);
    lua_pushinteger(L, 0);
    // The closure holds the text, the pattern and offset 0.
    lua_pushcclosure(L, GmatchAux, 3);
    return 1;
}

void AddString(MatchState* ms, luaL_Buffer* b, const char* s, const char* e)
{
    size_t l;
    // The replacement is argument 3, a string or a number read as text.
    const char* news = lua_tolstring(ms->L, 3, &l);
    const char* end = news + l;
    while (news < end)
    {
        utfint ch;
        news = Decode(news, end, &ch);
        if (kEscape != ch)
        {
            Encode(b, ch);
            continue;
        }
        news = Decode(news, end, &ch);
        if (kEscape == ch)
        {
            luaL_addchar(b, kEscape);
        }
        else if ('0' == ch)
        {
            luaL_addlstring(b, s, size_t(e - s));
        }
        else if (U::InTable(U::kDigit, ch))
        {
            if (ch < '1' || ch > '9')
            {
                LuaArgs::Raise(ms->L, "invalid capture index");
            }
            PushOneCapture(ms, int(ch - '1'), s, e);
            luaL_addvalue(b);
        }
        else
        {
            LuaArgs::Raise(ms->L, "invalid use of '%c' in replacement string", kEscape);
        }
    }
}

void AddValue(MatchState* ms, luaL_Buffer* b, const char* s, const char* e)
{
    lua_State* L = ms->L;
    switch (lua_type(L, 3))
    {
    case LUA_TNUMBER:
    case LUA_TSTRING:
        AddString(ms, b, s, e);
        return;
    case LUA_TFUNCTION:
    {
        lua_pushvalue(L, 3);
        const int n = PushCaptures(ms, s, e);
        // A function gets the captures, or the whole match, as arguments, and its one result is
        // used.
        lua_call(L, n, 1);
        break;
    }
    case LUA_TTABLE:
        PushOneCapture(ms, 0, s, e);
        // A table is indexed by the first capture or the whole match.
        lua_gettable(L, 3);
        break;
    }
    // false or nil keeps the matched text as it was.
    if (!lua_toboolean(L, -1))
    {
        lua_pop(L, 1);
        lua_pushlstring(L, s, size_t(e - s));
    }
    else if (!lua_isstring(L, -1))
    {
        LuaArgs::Raise(L, "invalid replacement value (a %s)", luaL_typename(L, -1));
    }
    luaL_addvalue(b);
}

int Utf8Gsub(lua_State* L)
{
    size_t srcl;
    size_t lp;
    const char* src = LuaArgs::CheckString(L, 1, &srcl);
    const char* p = LuaArgs::CheckString(L, 2, &lp);
    const int tr = lua_type(L, 3);
    // The default, srcl + 1, is more replacements than the text can hold.
    const lua_Integer maxN = OptPosition(L, 4, lua_Integer(srcl) + 1);
    if (LUA_TNUMBER != tr && LUA_TSTRING != tr && LUA_TFUNCTION != tr && LUA_TTABLE != tr)
    {
        LuaArgs::ArgError(L, 3, "string/function/table expected");
    }
    const bool anchor = lp > 0 && '^' == *p;
    if (anchor)
    {
        ++p;
        --lp;
    }
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    MatchState ms;
    PrepareState(&ms, L, src, srcl, p, lp);
    lua_Integer n = 0;
    while (n < maxN)
    {
        ResetState(&ms);
        const char* e = Match(&ms, src, p);
        if (e)
        {
            ++n;
            AddValue(&ms, &b, src, e);
        }
        // After an empty match or none, one character is copied and the search moves past it, so
        // no empty match repeats at one place; e.g. gsub("ab", "", "-") gives "-a-b-", 3.
        if (e && e > src)
        {
            src = e;
        }
        else if (src < ms.srcEnd)
        {
            utfint ch;
            // Decoding and re-encoding keeps a valid character's bytes; a malformed byte is
            // re-encoded.
            src = Decode(src, ms.srcEnd, &ch);
            Encode(&b, ch);
        }
        else
        {
            break;
        }
        // An anchored pattern is tried at the start only.
        if (anchor)
        {
            break;
        }
    }
    // The text after the last match is copied unchanged.
    luaL_addlstring(&b, src, size_t(ms.srcEnd - src));
    luaL_pushresult(&b);
    lua_pushinteger(L, n);
    return 2;
}

const luaL_Reg kFunctions[] = {
    { "offset", KEL_LUA_CHECKED(Utf8Offset) },
    { "codes", KEL_LUA_CHECKED(Utf8Codes) },
    { "codepoint", KEL_LUA_CHECKED(Utf8Codepoint) },
    { "len", KEL_LUA_CHECKED(Utf8Len) },
    { "sub", KEL_LUA_CHECKED(Utf8Sub) },
    { "reverse", KEL_LUA_CHECKED(Utf8Reverse) },
    { "lower", KEL_LUA_CHECKED(Utf8Lower) },
    { "upper", KEL_LUA_CHECKED(Utf8Upper) },
    { "title", KEL_LUA_CHECKED(Utf8Title) },
    { "fold", KEL_LUA_CHECKED(Utf8Fold) },
    { "byte", KEL_LUA_CHECKED(Utf8Byte) },
    { "char", KEL_LUA_CHECKED(Utf8Char) },
    { "escape", KEL_LUA_CHECKED(Utf8Escape) },
    { "insert", KEL_LUA_CHECKED(Utf8Insert) },
    { "remove", KEL_LUA_CHECKED(Utf8Remove) },
    { "charpos", KEL_LUA_CHECKED(Utf8Charpos) },
    { "next", KEL_LUA_CHECKED(Utf8Next) },
    { "width", KEL_LUA_CHECKED(Utf8Width) },
    { "widthindex", KEL_LUA_CHECKED(Utf8Widthindex) },
    { "ncasecmp", KEL_LUA_CHECKED(Utf8Ncasecmp) },
    { "find", KEL_LUA_CHECKED(Utf8Find) },
    { "gmatch", KEL_LUA_CHECKED(Utf8Gmatch) },
    { "gsub", KEL_LUA_CHECKED(Utf8Gsub) },
    { "match", KEL_LUA_CHECKED(Utf8Match) },
    { nullptr, nullptr },
};

// One UTF-8 sequence for Lua 5.1's byte-wise patterns, which end a pattern
// at a zero byte: "%z" stands for it.
const char kCharPattern[] = "[%z\x01-\x7F\xC2-\xF4][\x80-\xBF]*";

} // namespace

ZOLVIN_API int luaopen_plugin_utf8(lua_State* L)
{
    // Room for the 24 functions and charpattern.
    lua_createtable(L, 0, 25);
    // A null name puts the functions into the table on top.
    luaL_register(L, nullptr, kFunctions);
    lua_pushlstring(L, kCharPattern, sizeof(kCharPattern) - 1);
    lua_setfield(L, -2, "charpattern");
    return 1;
}
