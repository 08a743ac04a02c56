// The `bn` module of the openssl table: arbitrary-precision integers over
// OpenSSL's BN, with lua-openssl's names. A value is a userdata of the
// metatable "bn" (arithmetic and comparison metamethods); every function
// also takes Lua numbers and strings (decimal, or hexadecimal after "X" or
// "0x", with an optional "-"). Division and modulo truncate toward zero,
// the modular functions answer from 0 to m - 1. Division by zero and a
// missing inverse raise "(bn) ..." errors, and results that would need
// more than kMaxBits bits are refused rather than allocated.
#include "OpenSSLPlugin.h"

#include "Lua/LuaArgs.h"
#include "Lua/LuaStackGuard.h"

#include <openssl/bn.h>
#include <openssl/crypto.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

using Kel::LuaArgs;

namespace Kel {
namespace OpenSSL {

namespace {

const char kType[] = "bn";
const char kVersion[] = "bn library for OpenSSL 3 / Lua 5.1";
// 1 << 20 is 1048576 bits; text input is capped at this many digit characters as well.
const int kMaxBits = 1 << 20; // a million bits: far beyond any key
const int kMaxPrimeBits = 8192;

// Each arithmetic call makes its own BN_CTX of scratch values and frees it when the Context leaves
// scope.
struct Context
{
    Context() : ctx(BN_CTX_new()) {}
    ~Context() { BN_CTX_free(ctx); }
    BN_CTX* ctx;
};

BIGNUM** NewBox(lua_State* L)
{
    // The box is nulled before the metatable is attached, so if BN_new fails and Raise fires, the
    // box's finaliser (Gc) finds null.
    BIGNUM** box = static_cast<BIGNUM**>(lua_newuserdata(L, sizeof(BIGNUM*)));
    *box = nullptr;
    luaL_getmetatable(L, kType);
    lua_setmetatable(L, -2);
    *box = BN_new();
    if (!*box)
    {
        LuaArgs::Raise(L, "(bn) out of memory");
    }
    return box;
}

BIGNUM* New(lua_State* L)
{
    return *NewBox(L);
}

bool ParseText(BIGNUM** out, const char* s, size_t len)
{
    // The sign is taken off first; "-0x1F" leaves digits "1F", n = 2, hex = true and negative =
    // true.
    const bool negative = len > 0 && '-' == s[0];
    const char* digits = negative ? s + 1 : s;
    size_t n = negative ? len - 1 : len;
    bool hex = false;
    // A lone "X" or "x" prefix marks hexadecimal too, so "X1F" and "0x1F" both read 31.
    if (n > 0 && ('X' == digits[0] || 'x' == digits[0]))
    {
        hex = true;
        ++digits;
        --n;
    }
    else if (n > 1 && '0' == digits[0] && ('x' == digits[1] || 'X' == digits[1]))
    {
        hex = true;
        digits += 2;
        n -= 2;
    }
    // The strlen test rejects text with an embedded zero byte, since the OpenSSL parsers stop at
    // the first one; empty digits are rejected as well.
    if (0 == n || n > size_t(kMaxBits) || strlen(digits) != n)
    {
        return false;
    }
    for (size_t i = 0; i < n; ++i)
    {
        const unsigned char c = static_cast<unsigned char>(digits[i]);
        // Checking every character first means a stray "+", space or letter fails here instead of
        // being partly parsed.
        if (!(hex ? isxdigit(c) : isdigit(c)))
        {
            return false;
        }
    }
    const int used = hex ? BN_hex2bn(out, digits) : BN_dec2bn(out, digits);
    // BN_hex2bn and BN_dec2bn answer how many characters they read, so anything short of all n
    // digits counts as a failure.
    if (used != int(n))
    {
        return false;
    }
    // The sign is applied after parsing because the parsed text never includes the "-".
    BN_set_negative(*out, negative ? 1 : 0);
    return true;
}

// The big number the argument at arg stands for (a bn, a number, a string).
BIGNUM* Get(lua_State* L, int arg)
{
    switch (lua_type(L, arg))
    {
    case LUA_TNUMBER:
    {
        // Only finite numbers pass; the number is truncated, so 3.7 gives "3" and -2.5 gives "-2".
        // The 400-character buffer holds even the largest double, which has 309 digits.
        const lua_Number v = LuaArgs::CheckNumber(L, arg, LuaArgs::kFinite);
        char text[400];
        snprintf(text, sizeof text, "%.0f", std::trunc(v));
        BIGNUM** box = NewBox(L);
        ParseText(box, text, strlen(text));
        // The new bn replaces the argument in its stack slot, so later Get calls on the same index
        // find a bn and allocate nothing.
        lua_replace(L, arg);
        return *box;
    }
    case LUA_TSTRING:
    {
        size_t len;
        const char* s = lua_tolstring(L, arg, &len);
        BIGNUM** box = NewBox(L);
        if (!ParseText(box, s, len))
        {
            // The message shows at most the first 40 characters of the text.
            LuaArgs::ArgError(L, arg, "(bn) invalid number '%.40s'", s);
        }
        lua_replace(L, arg);
        return *box;
    }
    default:
        // Any other type fails luaL_checkudata's check for a "bn" value.
        return *static_cast<BIGNUM**>(luaL_checkudata(L, arg, kType));
    }
}

void Check(lua_State* L, int ok)
{
    if (!ok)
    {
        LuaArgs::Raise(L, "(bn) operation failed");
    }
}

void CheckNotZero(lua_State* L, const BIGNUM* m, const char* what)
{
    if (BN_is_zero(m))
    {
        LuaArgs::Raise(L, "(bn) %s", what);
    }
}

void CheckBits(lua_State* L, double bits)
{
    // A double is used so that sums and products of bit counts cannot overflow an int before the
    // comparison.
    if (bits > kMaxBits)
    {
        LuaArgs::Raise(L, "(bn) result too large (more than %d bits)", kMaxBits);
    }
}

int Number(lua_State* L)
{
    Get(L, 1); // leaves the number in place of the argument
    lua_pushvalue(L, 1);
    return 1;
}

int Text(lua_State* L)
{
    size_t len;
    const char* s = LuaArgs::CheckString(L, 1, &len);
    // 1048576 / 8 = 131072 bytes at most; the bytes are read as an unsigned big-endian magnitude.
    if (len > size_t(kMaxBits / 8))
    {
        LuaArgs::ArgError(L, 1, "(bn) text too long");
    }
    BIGNUM* r = New(L);
    Check(L, nullptr != BN_bin2bn(reinterpret_cast<const unsigned char*>(s), int(len), r));
    return 1;
}

int ToText(lua_State* L)
{
    BIGNUM* a = Get(L, 1);
    const int n = BN_num_bytes(a);
    // Zero has no bytes, so it yields an empty string. The sign is not kept, so -5 and 5 give the
    // same text.
    unsigned char* bytes = static_cast<unsigned char*>(lua_newuserdata(L, size_t(n) + 1));
    BN_bn2bin(a, bytes);
    lua_pushlstring(L, reinterpret_cast<const char*>(bytes), size_t(n));
    lua_remove(L, -2); // the scratch bytes below the result
    return 1;
}

int PushOpenSSLString(lua_State* L, char* s)
{
    if (!s)
    {
        LuaArgs::Raise(L, "(bn) out of memory");
    }
    lua_pushstring(L, s);
    // The string is copied into Lua before OpenSSL's buffer is freed.
    OPENSSL_free(s);
    return 1;
}

int ToString(lua_State* L)
{
    return PushOpenSSLString(L, BN_bn2dec(Get(L, 1)));
}

int ToHex(lua_State* L)
{
    return PushOpenSSLString(L, BN_bn2hex(Get(L, 1)));
}

int Add(lua_State* L)
{
    BIGNUM* a = Get(L, 1);
    BIGNUM* b = Get(L, 2);
    Check(L, BN_add(New(L), a, b));
    return 1;
}

int Sub(lua_State* L)
{
    BIGNUM* a = Get(L, 1);
    BIGNUM* b = Get(L, 2);
    Check(L, BN_sub(New(L), a, b));
    return 1;
}

int Mul(lua_State* L)
{
    BIGNUM* a = Get(L, 1);
    BIGNUM* b = Get(L, 2);
    // The product has at most bits(a) + bits(b) bits, so this refuses only results that could
    // exceed kMaxBits.
    CheckBits(L, double(BN_num_bits(a)) + BN_num_bits(b));
    Context c;
    Check(L, BN_mul(New(L), a, b, c.ctx));
    return 1;
}

int Sqr(lua_State* L)
{
    BIGNUM* a = Get(L, 1);
    CheckBits(L, 2.0 * BN_num_bits(a));
    Context c;
    Check(L, BN_sqr(New(L), a, c.ctx));
    return 1;
}

// Quotient and remainder, truncated toward zero.
void DivMod(lua_State* L, BIGNUM* q, BIGNUM* r)
{
    BIGNUM* a = Get(L, 1);
    BIGNUM* b = Get(L, 2);
    CheckNotZero(L, b, "division by zero");
    Context c;
    Check(L, BN_div(q, r, a, b, c.ctx));
}

int Div(lua_State* L)
{
    // Converting both arguments before the results are pushed means DivMod's own Get calls find bn
    // values, and the quotient and remainder stay the topmost values returned.
    Get(L, 1);
    Get(L, 2);
    BIGNUM* q = New(L);
    DivMod(L, q, nullptr);
    return 1;
}

int Mod(lua_State* L)
{
    Get(L, 1);
    Get(L, 2);
    BIGNUM* r = New(L);
    DivMod(L, nullptr, r);
    return 1;
}

int DivModBoth(lua_State* L)
{
    Get(L, 1);
    Get(L, 2);
    BIGNUM* q = New(L);
    BIGNUM* r = New(L);
    DivMod(L, q, r);
    return 2;
}

int Pow(lua_State* L)
{
    BIGNUM* a = Get(L, 1);
    BIGNUM* p = Get(L, 2);
    if (BN_is_negative(p))
    {
        LuaArgs::Raise(L, "(bn) negative exponent");
    }
    // |a|^p has about bits(a) * p bits; 0 and 1 stay small.
    if (!BN_is_zero(a) && !BN_is_one(a) && !(BN_is_negative(a) && 1 == BN_num_bits(a)))
    {
        // Exponents over 40 bits are treated as 1e12, which already exceeds the limit for any base
        // checked here.
        const double exponent = BN_num_bits(p) > 40 ? 1e12 : double(BN_get_word(p));
        // |a| is at least 2^(bits(a) - 1), so the result has at least (bits(a) - 1) * p + 1 bits.
        // For a = 2 that is exactly p + 1, so p = 1048575 passes and p = 1048576 is refused.
        CheckBits(L, double(BN_num_bits(a) - 1) * exponent + 1);
    }
    Context c;
    Check(L, BN_exp(New(L), a, p, c.ctx));
    return 1;
}

int ModularResult(lua_State* L, int (*op)(BIGNUM*, const BIGNUM*, const BIGNUM*, const BIGNUM*, BN_CTX*))
{
    BIGNUM* a = Get(L, 1);
    BIGNUM* b = Get(L, 2);
    BIGNUM* m = Get(L, 3);
    // All three modular operations share this zero-modulus check and raise before OpenSSL is
    // called.
    CheckNotZero(L, m, "modulus is zero");
    Context c;
    Check(L, op(New(L), a, b, m, c.ctx));
    return 1;
}

int AddMod(lua_State* L) { return ModularResult(L, BN_mod_add); }
int SubMod(lua_State* L) { return ModularResult(L, BN_mod_sub); }
int MulMod(lua_State* L) { return ModularResult(L, BN_mod_mul); }

int PowMod(lua_State* L)
{
    BIGNUM* a = Get(L, 1);
    BIGNUM* p = Get(L, 2);
    BIGNUM* m = Get(L, 3);
    CheckNotZero(L, m, "modulus is zero");
    if (BN_is_negative(p))
    {
        LuaArgs::Raise(L, "(bn) negative exponent");
    }
    Context c;
    BIGNUM* r = New(L);
    // OpenSSL's result takes the sign of a negative base; the modular
    // functions answer from 0 to |m| - 1.
    Check(L, BN_mod_exp(r, a, p, m, c.ctx));
    Check(L, BN_nnmod(r, r, m, c.ctx));
    return 1;
}

int SqrMod(lua_State* L)
{
    BIGNUM* a = Get(L, 1);
    BIGNUM* m = Get(L, 2);
    CheckNotZero(L, m, "modulus is zero");
    Context c;
    Check(L, BN_mod_sqr(New(L), a, m, c.ctx));
    return 1;
}

int SqrtMod(lua_State* L)
{
    BIGNUM* a = Get(L, 1);
    BIGNUM* p = Get(L, 2);
    CheckNotZero(L, p, "modulus is zero");
    Context c;
    BIGNUM* r = New(L);
    // BN_mod_sqrt fails when a is not a square modulo p; that case is reported as "no square
    // root".
    if (!BN_mod_sqrt(r, a, p, c.ctx))
    {
        LuaArgs::Raise(L, "(bn) no square root");
    }
    return 1;
}

int InvMod(lua_State* L)
{
    BIGNUM* a = Get(L, 1);
    BIGNUM* m = Get(L, 2);
    CheckNotZero(L, m, "modulus is zero");
    Context c;
    BIGNUM* r = New(L);
    // An inverse exists only when gcd(a, m) = 1; for example, invmod(2, 4) raises "no inverse".
    if (!BN_mod_inverse(r, a, m, c.ctx))
    {
        LuaArgs::Raise(L, "(bn) no inverse");
    }
    return 1;
}

int Gcd(lua_State* L)
{
    BIGNUM* a = Get(L, 1);
    BIGNUM* b = Get(L, 2);
    Context c;
    Check(L, BN_gcd(New(L), a, b, c.ctx));
    return 1;
}

int Neg(lua_State* L)
{
    BIGNUM* a = Get(L, 1);
    BIGNUM* r = New(L);
    Check(L, nullptr != BN_copy(r, a));
    BN_set_negative(r, !BN_is_negative(a));
    return 1;
}

int Abs(lua_State* L)
{
    BIGNUM* a = Get(L, 1);
    BIGNUM* r = New(L);
    Check(L, nullptr != BN_copy(r, a));
    BN_set_negative(r, 0);
    return 1;
}

int Compare(lua_State* L)
{
    BIGNUM* a = Get(L, 1);
    BIGNUM* b = Get(L, 2);
    // BN_cmp answers -1, 0 or 1.
    lua_pushinteger(L, BN_cmp(a, b));
    return 1;
}

int Eq(lua_State* L)
{
    // Lua 5.1 calls __eq only when both operands are userdata with the same __eq, so comparing a
    // bn with a plain number gives false without reaching this.
    BIGNUM* a = Get(L, 1);
    BIGNUM* b = Get(L, 2);
    lua_pushboolean(L, 0 == BN_cmp(a, b));
    return 1;
}

int Lt(lua_State* L)
{
    BIGNUM* a = Get(L, 1);
    BIGNUM* b = Get(L, 2);
    lua_pushboolean(L, BN_cmp(a, b) < 0);
    return 1;
}

int Le(lua_State* L)
{
    BIGNUM* a = Get(L, 1);
    BIGNUM* b = Get(L, 2);
    lua_pushboolean(L, BN_cmp(a, b) <= 0);
    return 1;
}

int IsZero(lua_State* L) { lua_pushboolean(L, BN_is_zero(Get(L, 1))); return 1; }
int IsOne(lua_State* L) { lua_pushboolean(L, BN_is_one(Get(L, 1))); return 1; }
int IsOdd(lua_State* L) { lua_pushboolean(L, BN_is_odd(Get(L, 1))); return 1; }
int IsNeg(lua_State* L) { lua_pushboolean(L, BN_is_negative(Get(L, 1))); return 1; }
int Bits(lua_State* L) { lua_pushinteger(L, BN_num_bits(Get(L, 1))); return 1; }

int IsPrime(lua_State* L)
{
    BIGNUM* a = Get(L, 1);
    Context c;
    // BN_check_prime answers 1 for a probable prime, 0 for a composite and -1 on error.
    const int r = BN_check_prime(a, c.ctx, nullptr);
    if (r < 0)
    {
        LuaArgs::Raise(L, "(bn) operation failed");
    }
    lua_pushboolean(L, r);
    return 1;
}

int Random(lua_State* L)
{
    const lua_Integer bits = LuaArgs::CheckInteger(L, 1, 0, kMaxBits);
    // BN_RAND_TOP_ANY leaves the top bit free, so the result is below 2^bits, and 0 bits gives
    // zero.
    Check(L, BN_rand(New(L), int(bits), BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY));
    return 1;
}

int APrime(lua_State* L)
{
    const lua_Integer bits = LuaArgs::CheckInteger(L, 1, 2, kMaxPrimeBits);
    // Safe is 0, so any prime of exactly that many bits can come back.
    Check(L, BN_generate_prime_ex(New(L), int(bits), 0, nullptr, nullptr, nullptr));
    return 1;
}

int Gc(lua_State* L)
{
    BIGNUM** box = static_cast<BIGNUM**>(luaL_checkudata(L, 1, kType));
    // BN_clear_free wipes the digits before freeing and does nothing on null; nulling the box
    // keeps a second call from freeing twice.
    BN_clear_free(*box);
    *box = nullptr;
    return 0;
}

int Version(lua_State* L)
{
    lua_pushstring(L, kVersion);
    return 1;
}

// One table serves as the metatable and as the module, so the metamethods and the named functions
// share these entries.
const luaL_Reg kFunctions[] = {
    { "__add", KEL_LUA_CHECKED(Add) }, { "__sub", KEL_LUA_CHECKED(Sub) }, { "__mul", KEL_LUA_CHECKED(Mul) }, { "__div", KEL_LUA_CHECKED(Div) }, { "__mod", KEL_LUA_CHECKED(Mod) },
    { "__pow", KEL_LUA_CHECKED(Pow) }, { "__unm", KEL_LUA_CHECKED(Neg) }, { "__eq", KEL_LUA_CHECKED(Eq) }, { "__lt", KEL_LUA_CHECKED(Lt) }, { "__le", KEL_LUA_CHECKED(Le) },
    { "__tostring", KEL_LUA_CHECKED(ToString) }, { "__gc", KEL_LUA_CHECKED(Gc) },
    { "abs", KEL_LUA_CHECKED(Abs) }, { "add", KEL_LUA_CHECKED(Add) }, { "addmod", KEL_LUA_CHECKED(AddMod) }, { "aprime", KEL_LUA_CHECKED(APrime) }, { "bits", KEL_LUA_CHECKED(Bits) },
    { "compare", KEL_LUA_CHECKED(Compare) }, { "div", KEL_LUA_CHECKED(Div) }, { "divmod", KEL_LUA_CHECKED(DivModBoth) }, { "gcd", KEL_LUA_CHECKED(Gcd) },
    { "invmod", KEL_LUA_CHECKED(InvMod) }, { "isneg", KEL_LUA_CHECKED(IsNeg) }, { "isodd", KEL_LUA_CHECKED(IsOdd) }, { "isone", KEL_LUA_CHECKED(IsOne) },
    { "isprime", KEL_LUA_CHECKED(IsPrime) }, { "iszero", KEL_LUA_CHECKED(IsZero) }, { "mod", KEL_LUA_CHECKED(Mod) }, { "mul", KEL_LUA_CHECKED(Mul) }, { "mulmod", KEL_LUA_CHECKED(MulMod) },
    { "neg", KEL_LUA_CHECKED(Neg) }, { "number", KEL_LUA_CHECKED(Number) }, { "pow", KEL_LUA_CHECKED(Pow) }, { "powmod", KEL_LUA_CHECKED(PowMod) }, { "random", KEL_LUA_CHECKED(Random) },
    { "sqr", KEL_LUA_CHECKED(Sqr) }, { "sqrmod", KEL_LUA_CHECKED(SqrMod) }, { "sqrtmod", KEL_LUA_CHECKED(SqrtMod) }, { "sub", KEL_LUA_CHECKED(Sub) }, { "submod", KEL_LUA_CHECKED(SubMod) },
    { "text", KEL_LUA_CHECKED(Text) }, { "tohex", KEL_LUA_CHECKED(ToHex) }, { "tostring", KEL_LUA_CHECKED(ToString) }, { "totext", KEL_LUA_CHECKED(ToText) },
    { "version", KEL_LUA_CHECKED(Version) },
    { nullptr, nullptr },
};

} // namespace

int OpenBigNum(lua_State* L)
{
    // The module is the metatable itself, so methods work on values
    // (x:add(y), x:tostring()); it is registered as "openssl.bn".
    luaL_newmetatable(L, kType);
    // The same table is stored in _LOADED, so require("openssl.bn") returns it without running a
    // loader.
    lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
    lua_pushvalue(L, -2);
    lua_setfield(L, -2, "openssl.bn");
    lua_pop(L, 1);
    // With a null name, luaL_register puts the functions into the table on top, which is the
    // metatable.
    luaL_register(L, nullptr, kFunctions);
    lua_pushvalue(L, -1);
    // Pointing __index at itself gives every bn value the module's functions as methods.
    lua_setfield(L, -2, "__index");
    return 1;
}

} // namespace OpenSSL
} // namespace Kel
