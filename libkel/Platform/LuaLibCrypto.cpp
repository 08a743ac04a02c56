/*
 * Registers the crypto Lua module. Both of its functions go through Calculate, which reads the
 * algorithm constant, the data, an optional key and the raw flag. Calculate then asks the
 * platform's MCrypto for the digest length and for the digest or HMAC, and pushes the result. The
 * algorithm constants are light userdata pointing at characters of kAlgorithmBase, so ToAlgorithm
 * turns a pointer back into its offset.
 */
#include "Platform/LuaLibCrypto.h"

#include "Lua/LuaArgs.h"
#include "Lua/LuaConstant.h"
#include "Runtime/LuaContext.h"
#include "Lua/LuaStackGuard.h"
#include "Platform/MCrypto.h"
#include "PlatformInterface/MPlatform.h"

extern "C" {
#include "lua.h"
#include "lauxlib.h"
}

namespace Kel {

namespace {

// The constants are the addresses of the characters of this text; the
// algorithm is the offset.
const char kAlgorithmBase[MCrypto::kNumAlgorithms + 1] = "0123456";

// Indexed by algorithm number, in the same order as kAlgorithmBase's characters. Open also uses
// these as the constants' field names.
const char* const kAlgorithmNames[MCrypto::kNumAlgorithms] =
{
    "md4", "md5", "sha1", "sha224", "sha256", "sha384", "sha512",
};

// Pushes the digest bytes, or their lowercase hex text.
void PushResult(lua_State* L, const unsigned char* bytes, unsigned length, bool raw)
{
    if (raw)
    {
        lua_pushlstring(L, reinterpret_cast<const char*>(bytes), length);
        return;
    }
    static const char kHex[] = "0123456789abcdef";
    // Two characters per byte. Calculate only passes lengths up to kMaxDigestLength.
    char text[2 * MCrypto::kMaxDigestLength];
    for (unsigned i = 0; i < length; ++i)
    {
        // High nibble first: the byte 0xa5 becomes "a5".
        text[2 * i] = kHex[bytes[i] >> 4];
        text[2 * i + 1] = kHex[bytes[i] & 0xf];
    }
    lua_pushlstring(L, text, 2 * length);
}

// Computes a digest (no key) or an HMAC and pushes it; nothing after an
// error line.
int Calculate(lua_State* L, const char* function, const char* unknownMessage, int keyIndex, int rawIndex)
{
    const int algorithm = LuaLibCrypto::ToAlgorithm(L, 1);
    if (algorithm < 0)
    {
        LuaArgs::ErrorLine(L, "%s", unknownMessage);
        return 0;
    }
    size_t dataLength = 0;
    const char* data = LuaArgs::CheckString(L, 2, &dataLength);
    size_t keyLength = 0;
    // keyIndex 0 means a plain digest: no key is read, and the null key selects CalculateDigest
    // below.
    const char* key = keyIndex ? LuaArgs::CheckString(L, keyIndex, &keyLength) : nullptr;
    const bool raw = LuaArgs::Truth(L, rawIndex);

    const MPlatform* platform = LuaContext::GetPlatform(L);
    const MCrypto* crypto = platform ? platform->GetCrypto() : nullptr;
    // Length 0 (no platform, no crypto, or an algorithm the system lacks) makes done false, so
    // neither calculation runs.
    const unsigned length = crypto ? crypto->GetDigestLength(algorithm) : 0;
    unsigned char out[MCrypto::kMaxDigestLength];
    const MCrypto::Bytes bytes = { data, dataLength };
    // The length check keeps the write into out within its size.
    const bool done = length > 0 && length <= sizeof(out)
                      && (key ? crypto->CalculateHMAC(algorithm, { key, keyLength }, bytes, out)
                              : crypto->CalculateDigest(algorithm, bytes, out));
    if (!done)
    {
        LuaArgs::ErrorLine(L, "%s %s is not available on this system", function, kAlgorithmNames[algorithm]);
        return 0;
    }
    PushResult(L, out, length, raw);
    return 1;
}

int Digest(lua_State* L)
{
    // Data at 2 and the raw flag at 3, with no key.
    return Calculate(L, "crypto.digest()", "crypto.digest() unknown message digest algorithm. No bytes returned", 0, 3);
}

int Hmac(lua_State* L)
{
    // The key at 3 moves the raw flag to 4.
    return Calculate(L, "crypto.hmac()", "crypto.hmac() unknown HMAC digest algorithm. No bytes returned", 3, 4);
}

} // anonymous namespace

int LuaLibCrypto::ToAlgorithm(lua_State* L, int index)
{
    return LuaConstant::ToIndex(L, index, kAlgorithmBase, MCrypto::kNumAlgorithms, -1);
}

int LuaLibCrypto::Open(lua_State* L)
{
    static const luaL_Reg kFunctions[] =
    {
        { "digest", KEL_LUA_CHECKED(Digest) },
        { "hmac", KEL_LUA_CHECKED(Hmac) },
        { nullptr, nullptr }
    };
    luaL_register(L, "crypto", kFunctions);
    // Constant i is the address of character i, which ToAlgorithm maps back to i.
    for (int i = 0; i < MCrypto::kNumAlgorithms; ++i)
    {
        lua_pushlightuserdata(L, LuaConstant::Make(kAlgorithmBase, i));
        lua_setfield(L, -2, kAlgorithmNames[i]);
    }
    return 1;
}

} // namespace Kel
