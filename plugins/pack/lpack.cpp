// The pack library (`require "plugin.pack"` or `require "pack"`): adds
// string.pack and string.unpack, which write numbers and strings into one
// binary string under a format of one-character codes and read them back.
//
// Codes: b c (1 byte), h H (2), i I (4), l L (8) integers, f d n floating
// point, a p P (8-, 1- and 2-byte length, then the bytes), z (bytes and a
// zero byte), A (bytes alone; unpacking reads a string of the count's
// length), < = (little-endian, the host's order here) and > (big-endian);
// blanks and commas do nothing. A decimal count behind a code repeats it.
//
// Numbers are clamped into the code's range before conversion (NaN packs as
// 0 under the integer codes), and so is a starting position, so no value a
// script gives is converted out of range. Unpacking stops at the first item
// the data cannot hold and returns what it read.
#include "Lua/LuaArgs.h"
#include "Lua/LuaStackGuard.h"
#include "ZolvinPlugin.h"

#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

using Kel::LuaArgs;

namespace {

const int kFormatArgPack = 1;
const int kFormatArgUnpack = 2;

// Reads the repeat count behind a code; 1 without digits.
lua_Integer ReadCount(lua_State* L, const char** f, int formatArg)
{
    if (!isdigit(static_cast<unsigned char>(**f)))
    {
        return 1;
    }
    lua_Integer count = 0;
    while (isdigit(static_cast<unsigned char>(**f)))
    {
        count = count * 10 + (**f - '0');
        if (count > INT32_MAX)
        {
            LuaArgs::ArgError(L, formatArg, "repeat count too large");
        }
        ++*f;
    }
    return count;
}

[[noreturn]] void BadCode(lua_State* L, int formatArg, char c)
{
    LuaArgs::ArgError(L, formatArg, "bad code `%c'", c);
}

// The number argument at arg; NaN and infinities are kept, for the caller
// to clamp as its code says.
lua_Number CheckAnyNumber(lua_State* L, int arg)
{
    if (!lua_isnumber(L, arg))
    {
        LuaArgs::TypeError(L, arg, "number");
    }
    return lua_tonumber(L, arg);
}

// Toward zero, into [lo, hi]; NaN gives 0.
double Clamp(double v, double lo, double hi)
{
    if (std::isnan(v))
    {
        return 0;
    }
    v = std::trunc(v);
    return v < lo ? lo : v > hi ? hi : v;
}

int32_t ToInt32(double v)
{
    return int32_t(Clamp(v, -2147483648.0, 2147483647.0));
}

uint32_t ToUInt32(double v)
{
    return uint32_t(Clamp(v, 0, 4294967295.0));
}

int64_t ToInt64(double v)
{
    // 2^63 is the first double above the range.
    if (!std::isnan(v) && v >= 9223372036854775808.0)
    {
        return INT64_MAX;
    }
    return int64_t(Clamp(v, -9223372036854775808.0, 9223372036854775807.0));
}

uint64_t ToUInt64(double v)
{
    if (!std::isnan(v) && v >= 18446744073709551616.0)
    {
        return UINT64_MAX;
    }
    return uint64_t(Clamp(v, 0, 18446744073709551615.0));
}

float ToFloat(double v)
{
    // Beyond the single range a number is that sign's infinity.
    if (v > double(FLT_MAX))
    {
        return HUGE_VALF;
    }
    if (v < -double(FLT_MAX))
    {
        return -HUGE_VALF;
    }
    return float(v);
}

void AddBytes(luaL_Buffer* b, const void* p, size_t n, bool swap)
{
    const unsigned char* bytes = static_cast<const unsigned char*>(p);
    if (!swap)
    {
        luaL_addlstring(b, reinterpret_cast<const char*>(bytes), n);
        return;
    }
    for (size_t i = n; i > 0; --i)
    {
        luaL_addchar(b, char(bytes[i - 1]));
    }
}

void ReadBytes(const char* s, void* out, size_t n, bool swap)
{
    unsigned char* bytes = static_cast<unsigned char*>(out);
    if (!swap)
    {
        memcpy(bytes, s, n);
        return;
    }
    for (size_t i = 0; i < n; ++i)
    {
        bytes[i] = static_cast<unsigned char>(s[n - 1 - i]);
    }
}

bool IsByteOrder(char c)
{
    return '<' == c || '=' == c || '>' == c;
}

int Pack(lua_State* L)
{
    const char* f = LuaArgs::CheckString(L, 1);
    int arg = 2;
    bool swap = false;
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    while (*f)
    {
        const char c = *f++;
        lua_Integer count = ReadCount(L, &f, kFormatArgPack);
        if (0 == count || ' ' == c || ',' == c)
        {
            continue;
        }
        if (IsByteOrder(c))
        {
            swap = '>' == c;
            continue;
        }
        for (; count > 0; --count, ++arg)
        {
            switch (c)
            {
            case 'b':
            case 'c':
            case 'h':
            case 'H':
            case 'i':
            {
                // The lowest bytes of a 32-bit integer: "H" and "h" write
                // the same bytes.
                const uint32_t v = uint32_t(ToInt32(CheckAnyNumber(L, arg)));
                const size_t size = 'i' == c ? 4 : ('h' == c || 'H' == c) ? 2 : 1;
                unsigned char bytes[4] = { uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24) };
                AddBytes(&b, bytes, size, swap);
                break;
            }
            case 'I':
            {
                const uint32_t v = ToUInt32(CheckAnyNumber(L, arg));
                AddBytes(&b, &v, sizeof v, swap);
                break;
            }
            case 'l':
            {
                const int64_t v = ToInt64(CheckAnyNumber(L, arg));
                AddBytes(&b, &v, sizeof v, swap);
                break;
            }
            case 'L':
            {
                const uint64_t v = ToUInt64(CheckAnyNumber(L, arg));
                AddBytes(&b, &v, sizeof v, swap);
                break;
            }
            case 'f':
            {
                const float v = ToFloat(CheckAnyNumber(L, arg));
                AddBytes(&b, &v, sizeof v, swap);
                break;
            }
            case 'd':
            case 'n':
            {
                const double v = CheckAnyNumber(L, arg);
                AddBytes(&b, &v, sizeof v, swap);
                break;
            }
            case 'a':
            case 'p':
            case 'P':
            case 'z':
            case 'A':
            {
                size_t len;
                const char* s = LuaArgs::CheckString(L, arg, &len);
                if ('a' == c)
                {
                    const uint64_t n = len;
                    AddBytes(&b, &n, sizeof n, swap);
                }
                else if ('p' == c)
                {
                    // A longer string would not read back.
                    if (len > 0xFF)
                    {
                        LuaArgs::ArgError(L, arg, "string too long for code `p' (255 bytes at most)");
                    }
                    luaL_addchar(&b, char(len));
                }
                else if ('P' == c)
                {
                    if (len > 0xFFFF)
                    {
                        LuaArgs::ArgError(L, arg, "string too long for code `P' (65535 bytes at most)");
                    }
                    const uint16_t n = uint16_t(len);
                    AddBytes(&b, &n, sizeof n, swap);
                }
                luaL_addlstring(&b, s, len);
                if ('z' == c)
                {
                    luaL_addchar(&b, '\0');
                }
                break;
            }
            default:
                BadCode(L, kFormatArgPack, c);
            }
        }
    }
    luaL_pushresult(&b);
    return 1;
}

// Pushes one value read from the data, after making room for it.
void CheckRoom(lua_State* L)
{
    if (!lua_checkstack(L, 1))
    {
        LuaArgs::Raise(L, "too many results to unpack");
    }
}

int Unpack(lua_State* L)
{
    size_t len;
    const char* s = LuaArgs::CheckString(L, 1, &len);
    const char* f = LuaArgs::CheckString(L, 2);
    lua_Integer start = 1;
    if (!lua_isnoneornil(L, 3))
    {
        // Clamped like the values: NaN reads as 0, infinities far past
        // any data.
        start = lua_Integer(Clamp(CheckAnyNumber(L, 3), -9007199254740992.0, 9007199254740992.0));
        if (start < 1)
        {
            LuaArgs::ArgError(L, 3, "position %lld below 1", static_cast<long long>(start));
        }
    }
    uint64_t p = uint64_t(start - 1); // a zero-based byte offset
    bool swap = false;
    int n = 0;
    lua_pushnil(L); // the place of the next position
    const int placeholder = lua_gettop(L);
    bool stop = false;
    while (*f && !stop)
    {
        const char c = *f++;
        lua_Integer count = ReadCount(L, &f, kFormatArgUnpack);
        if ('A' == c)
        {
            // The count is the length of one string; only an explicit 0
            // makes it empty.
            if (p > len || uint64_t(count) > len - p)
            {
                break;
            }
            CheckRoom(L);
            lua_pushlstring(L, s + p, size_t(count));
            p += uint64_t(count);
            ++n;
            continue;
        }
        if (0 == count || ' ' == c || ',' == c)
        {
            continue;
        }
        if (IsByteOrder(c))
        {
            swap = '>' == c;
            continue;
        }
        for (; count > 0 && !stop; --count)
        {
            const uint64_t left = p < len ? len - p : 0;
            size_t size = 0;
            switch (c)
            {
            case 'b': case 'c': size = 1; break;
            case 'h': case 'H': size = 2; break;
            case 'i': case 'I': case 'f': size = 4; break;
            case 'l': case 'L': case 'd': case 'n': case 'a': size = 8; break;
            case 'p': size = 1; break;
            case 'P': size = 2; break;
            case 'z': size = 1; break;
            default: BadCode(L, kFormatArgUnpack, c);
            }
            if (left < size)
            {
                stop = true;
                break;
            }
            const char* at = s + p;
            CheckRoom(L);
            switch (c)
            {
            case 'b': lua_pushnumber(L, static_cast<unsigned char>(at[0])); break;
            case 'c': lua_pushnumber(L, static_cast<signed char>(at[0])); break;
            case 'h': { int16_t v; ReadBytes(at, &v, 2, swap); lua_pushnumber(L, v); break; }
            case 'H': { uint16_t v; ReadBytes(at, &v, 2, swap); lua_pushnumber(L, v); break; }
            case 'i': { int32_t v; ReadBytes(at, &v, 4, swap); lua_pushnumber(L, v); break; }
            case 'I': { uint32_t v; ReadBytes(at, &v, 4, swap); lua_pushnumber(L, v); break; }
            case 'l': { int64_t v; ReadBytes(at, &v, 8, swap); lua_pushnumber(L, lua_Number(v)); break; }
            case 'L': { uint64_t v; ReadBytes(at, &v, 8, swap); lua_pushnumber(L, lua_Number(v)); break; }
            case 'f': { float v; ReadBytes(at, &v, 4, swap); lua_pushnumber(L, v); break; }
            case 'd': case 'n': { double v; ReadBytes(at, &v, 8, swap); lua_pushnumber(L, v); break; }
            case 'z':
            {
                const char* zero = static_cast<const char*>(memchr(at, '\0', size_t(left)));
                const size_t l = zero ? size_t(zero - at) : size_t(left);
                lua_pushlstring(L, at, l);
                size = l + 1; // past the terminator, or one past the end
                break;
            }
            default: // a p P: a length field, then the bytes
            {
                uint64_t l = 0;
                if ('a' == c)
                {
                    ReadBytes(at, &l, 8, swap);
                }
                else if ('P' == c)
                {
                    uint16_t v;
                    ReadBytes(at, &v, 2, swap);
                    l = v;
                }
                else
                {
                    l = static_cast<unsigned char>(at[0]);
                }
                if (l > left - size)
                {
                    stop = true;
                    continue;
                }
                lua_pushlstring(L, at + size, size_t(l));
                size += size_t(l);
                break;
            }
            }
            p += size;
            ++n;
        }
    }
    lua_pushnumber(L, lua_Number(p) + 1);
    lua_replace(L, placeholder);
    return n + 1;
}

const luaL_Reg kFunctions[] = {
    { "pack", KEL_LUA_CHECKED(Pack) },
    { "unpack", KEL_LUA_CHECKED(Unpack) },
    { nullptr, nullptr },
};

int Open(lua_State* L)
{
    luaL_register(L, "string", kFunctions);
    lua_pop(L, 1);
    return 0;
}

} // namespace

ZOLVIN_API int luaopen_plugin_pack(lua_State* L)
{
    return Open(L);
}

ZOLVIN_API int luaopen_pack(lua_State* L)
{
    return Open(L);
}
