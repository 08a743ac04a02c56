// Kel::LuaLibCrypto: the `crypto` Lua module (`require "crypto"`): message
// digests and HMACs of Lua strings, computed by the platform's MCrypto.
//
//     crypto.digest(crypto.sha256, data [, raw])
//     crypto.hmac(crypto.sha1, data, key [, raw])
//
// The algorithm constants md4, md5, sha1, sha224, sha256, sha384 and sha512
// are light userdata. A result is lowercase hex text, or the raw bytes when
// raw is true. An unknown algorithm, or one the system cannot compute, logs
// an error line and returns nothing; data or key that is not a string raises
// Lua's argument error.
#ifndef KEL_PLATFORM_LUALIBCRYPTO_H
#define KEL_PLATFORM_LUALIBCRYPTO_H

struct lua_State;

namespace Kel {

class LuaLibCrypto
{
public:
    // The module's opener: pushes the `crypto` table (also set as the
    // global of that name) and answers 1.
    static int Open(lua_State* L);

    // The algorithm number (MCrypto::Algorithm) of the constant at index;
    // -1 for any other value.
    static int ToAlgorithm(lua_State* L, int index);
};

} // namespace Kel

#endif // KEL_PLATFORM_LUALIBCRYPTO_H
