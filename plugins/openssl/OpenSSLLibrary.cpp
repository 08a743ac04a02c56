// The "openssl" table: lua-openssl's digest and cipher objects, random
// bytes and error strings over OpenSSL 3's EVP interface. Results are raw
// bytes. Digests and ciphers are fetched from OpenSSL's default providers,
// so legacy algorithms (MD4...) are not found and answer nil.
#include "OpenSSLPlugin.h"

#include "Lua/LuaArgs.h"
#include "Lua/LuaStackGuard.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

using Kel::LuaArgs;

namespace Kel {
namespace OpenSSL {

namespace {

// Metatable names that NewClass registers and CheckBox compares against, so each kind of object is
// accepted only by its own methods.
const char kDigestType[] = "openssl.evp_digest";
const char kDigestContextType[] = "openssl.evp_digest_ctx";
const char kCipherType[] = "openssl.evp_cipher";
const char kCipherContextType[] = "openssl.evp_cipher_ctx";
// The first of the three strings Version returns.
const char kVersion[] = "0.0.6";
// The most bytes random_bytes makes at once.
const lua_Integer kMaxRandomBytes = 1 << 24;

// Owns one reference to a fetched digest, which DigestGc frees. When the fetch fails the box is
// dropped from the stack but is still collected, freeing a null pointer.
struct DigestBox
{
    EVP_MD* md;
};

// A null ctx marks the context as spent: CheckDigestContext refuses it, and FreeDigestContext can
// safely run on it again.
struct DigestContextBox
{
    EVP_MD_CTX* ctx;
    EVP_MD* md; // a reference of its own
};

struct CipherBox
{
    EVP_CIPHER* cipher;
};

// Follows the DigestContextBox pattern: its own cipher reference, and a null ctx once finished or
// cleaned up.
struct CipherContextBox
{
    EVP_CIPHER_CTX* ctx;
    EVP_CIPHER* cipher;
};

// The zero fill matters because a box can be collected after setup raised partway through. __gc
// then frees only what was actually stored and sees null for the rest.
template <typename T>
T* NewBox(lua_State* L, const char* type)
{
    T* box = static_cast<T*>(lua_newuserdata(L, sizeof(T)));
    memset(box, 0, sizeof(T));
    luaL_getmetatable(L, type);
    lua_setmetatable(L, -2);
    return box;
}

// Raises a Lua argument error unless arg is userdata carrying the metatable of type.
template <typename T>
T* CheckBox(lua_State* L, int arg, const char* type)
{
    return static_cast<T*>(luaL_checkudata(L, arg, type));
}

// The OpenSSL error behind a failed call, as a Lua error.
[[noreturn]] void RaiseOpenSSL(lua_State* L, const char* what)
{
    // Reports only the oldest queued error, then clears the whole queue so a later error_string
    // does not see stale entries.
    const unsigned long code = ERR_get_error();
    char text[256] = "unknown error";
    if (code)
    {
        ERR_error_string_n(code, text, sizeof text);
    }
    ERR_clear_error();
    LuaArgs::Raise(L, "%s failed: %s", what, text);
}

// Digests ----------------------------------------------------------------------

// The name of the digest or cipher argument at arg: a name, or a nid.
const char* AlgorithmName(lua_State* L, int arg)
{
    // A number is checked as an integer in 0..INT32_MAX and mapped to its short name. A nid with
    // no name yields "", which the caller still passes to the fetch.
    if (LUA_TNUMBER == lua_type(L, arg))
    {
        const lua_Integer nid = LuaArgs::CheckInteger(L, arg, 0, INT32_MAX);
        const char* name = OBJ_nid2sn(int(nid));
        return name ? name : "";
    }
    return LuaArgs::CheckString(L, arg);
}

void CollectName(const char* name, void* data)
{
    static_cast<std::vector<std::string>*>(data)->push_back(name);
}

void PushNameList(lua_State* L, std::vector<std::string>& names)
{
    // One algorithm can carry several names, and providers can list the same name twice. Sorting
    // and then unique leaves each name once, in order.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    lua_createtable(L, int(names.size()), 0);
    for (size_t i = 0; i < names.size(); ++i)
    {
        lua_pushstring(L, names[i].c_str());
        lua_rawseti(L, -2, int(i + 1));
    }
}

void CollectDigest(EVP_MD* md, void* data)
{
    EVP_MD_names_do_all(md, CollectName, data);
}

void CollectCipher(EVP_CIPHER* cipher, void* data)
{
    EVP_CIPHER_names_do_all(cipher, CollectName, data);
}

// get_digest(name | nid): the digest object, or nil; get_digest() or
// get_digest(boolean): the names of every digest.
int GetDigest(lua_State* L)
{
    // A boolean argument is treated like a missing one, so get_digest(true) lists names rather
    // than being read as a nid.
    if (lua_isnoneornil(L, 1) || lua_isboolean(L, 1))
    {
        std::vector<std::string> names;
        EVP_MD_do_all_provided(nullptr, CollectDigest, &names);
        PushNameList(L, names);
        return 1;
    }
    const char* name = AlgorithmName(L, 1);
    DigestBox* box = NewBox<DigestBox>(L, kDigestType);
    box->md = EVP_MD_fetch(nullptr, name, nullptr);
    // A failed fetch leaves an error on the queue that is not raised; clearing it keeps
    // error_string from reporting it later.
    ERR_clear_error();
    if (!box->md)
    {
        // nil in place of the empty box: one result, nothing below it.
        lua_pushnil(L);
        lua_replace(L, -2);
    }
    return 1;
}

void PushDigestInfo(lua_State* L, const EVP_MD* md)
{
    lua_createtable(L, 0, 6);
    lua_pushinteger(L, EVP_MD_get_type(md));
    lua_setfield(L, -2, "nid");
    // Uses the nid's short name when it has one, else the name the provider gives the digest.
    lua_pushstring(L, OBJ_nid2sn(EVP_MD_get_type(md)) ? OBJ_nid2sn(EVP_MD_get_type(md)) : EVP_MD_get0_name(md));
    lua_setfield(L, -2, "name");
    lua_pushinteger(L, EVP_MD_get_size(md));
    lua_setfield(L, -2, "size");
    lua_pushinteger(L, EVP_MD_get_block_size(md));
    lua_setfield(L, -2, "block_size");
    lua_pushinteger(L, EVP_MD_get_pkey_type(md));
    lua_setfield(L, -2, "pkey_type");
    lua_pushinteger(L, lua_Integer(EVP_MD_get_flags(md)));
    lua_setfield(L, -2, "flags");
}

int DigestGc(lua_State* L)
{
    DigestBox* box = CheckBox<DigestBox>(L, 1, kDigestType);
    EVP_MD_free(box->md);
    box->md = nullptr;
    return 0;
}

int DigestDigest(lua_State* L)
{
    DigestBox* box = CheckBox<DigestBox>(L, 1, kDigestType);
    size_t len;
    const char* data = LuaArgs::CheckString(L, 2, &len);
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int outLen = 0;
    // A one-shot digest that needs no context; out is EVP_MAX_MD_SIZE bytes, which holds any
    // digest's output.
    if (!EVP_Digest(data, len, out, &outLen, box->md, nullptr))
    {
        RaiseOpenSSL(L, "digest");
    }
    lua_pushlstring(L, reinterpret_cast<const char*>(out), outLen);
    return 1;
}

int DigestInfo(lua_State* L)
{
    PushDigestInfo(L, CheckBox<DigestBox>(L, 1, kDigestType)->md);
    return 1;
}

int DigestInit(lua_State* L)
{
    DigestBox* box = CheckBox<DigestBox>(L, 1, kDigestType);
    DigestContextBox* c = NewBox<DigestContextBox>(L, kDigestContextType);
    c->ctx = EVP_MD_CTX_new();
    // The context takes its own reference, so it stays valid after the digest object is collected.
    if (!c->ctx || !EVP_MD_up_ref(box->md))
    {
        RaiseOpenSSL(L, "digest init");
    }
    // md is stored only after up_ref succeeded, so FreeDigestContext never frees a reference that
    // was not taken.
    c->md = box->md;
    if (!EVP_DigestInit_ex(c->ctx, c->md, nullptr))
    {
        RaiseOpenSSL(L, "digest init");
    }
    return 1;
}

void FreeDigestContext(DigestContextBox* c)
{
    EVP_MD_CTX_free(c->ctx);
    EVP_MD_free(c->md);
    c->ctx = nullptr;
    c->md = nullptr;
}

// A context still usable: one after final or cleanup is refused.
DigestContextBox* CheckDigestContext(lua_State* L)
{
    DigestContextBox* c = CheckBox<DigestContextBox>(L, 1, kDigestContextType);
    if (!c->ctx)
    {
        LuaArgs::Raise(L, "digest context used after final or cleanup");
    }
    return c;
}

int DigestContextUpdate(lua_State* L)
{
    DigestContextBox* c = CheckDigestContext(L);
    size_t len;
    const char* data = LuaArgs::CheckString(L, 2, &len);
    // OpenSSL's result comes back as a boolean instead of being raised.
    lua_pushboolean(L, EVP_DigestUpdate(c->ctx, data, len));
    return 1;
}

int DigestContextFinal(lua_State* L)
{
    DigestContextBox* c = CheckDigestContext(L);
    // final(data) feeds one last piece before finishing.
    if (!lua_isnoneornil(L, 2))
    {
        size_t len;
        const char* data = LuaArgs::CheckString(L, 2, &len);
        EVP_DigestUpdate(c->ctx, data, len);
    }
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int outLen = 0;
    const int ok = EVP_DigestFinal_ex(c->ctx, out, &outLen);
    // The context is freed before ok is checked, so a failed final also leaves it spent.
    FreeDigestContext(c);
    if (!ok)
    {
        RaiseOpenSSL(L, "digest final");
    }
    lua_pushlstring(L, reinterpret_cast<const char*>(out), outLen);
    return 1;
}

int DigestContextInfo(lua_State* L)
{
    PushDigestInfo(L, CheckDigestContext(L)->md);
    return 1;
}

int DigestContextCleanup(lua_State* L)
{
    FreeDigestContext(CheckDigestContext(L));
    lua_pushboolean(L, 1);
    return 1;
}

int DigestContextGc(lua_State* L)
{
    // Uses CheckBox rather than CheckDigestContext so that spent contexts are collected without
    // raising.
    FreeDigestContext(CheckBox<DigestContextBox>(L, 1, kDigestContextType));
    return 0;
}

// Ciphers ------------------------------------------------------------------------

int GetCipher(lua_State* L)
{
    // Mirrors GetDigest: no argument or a boolean lists the cipher names, and anything else
    // fetches one cipher or returns nil.
    if (lua_isnoneornil(L, 1) || lua_isboolean(L, 1))
    {
        std::vector<std::string> names;
        EVP_CIPHER_do_all_provided(nullptr, CollectCipher, &names);
        PushNameList(L, names);
        return 1;
    }
    const char* name = AlgorithmName(L, 1);
    CipherBox* box = NewBox<CipherBox>(L, kCipherType);
    box->cipher = EVP_CIPHER_fetch(nullptr, name, nullptr);
    ERR_clear_error();
    if (!box->cipher)
    {
        // nil in place of the empty box: one result, nothing below it.
        lua_pushnil(L);
        lua_replace(L, -2);
    }
    return 1;
}

int CipherGc(lua_State* L)
{
    CipherBox* box = CheckBox<CipherBox>(L, 1, kCipherType);
    EVP_CIPHER_free(box->cipher);
    box->cipher = nullptr;
    return 0;
}

void PushCipherInfo(lua_State* L, const EVP_CIPHER* cipher)
{
    lua_createtable(L, 0, 6);
    const char* sn = OBJ_nid2sn(EVP_CIPHER_get_nid(cipher));
    // Ciphers without a nid (NID_undef) fall back to their provider name.
    lua_pushstring(L, sn && EVP_CIPHER_get_nid(cipher) != NID_undef ? sn : EVP_CIPHER_get0_name(cipher));
    lua_setfield(L, -2, "name");
    lua_pushinteger(L, EVP_CIPHER_get_block_size(cipher));
    lua_setfield(L, -2, "block_size");
    lua_pushinteger(L, EVP_CIPHER_get_key_length(cipher));
    lua_setfield(L, -2, "key_length");
    lua_pushinteger(L, EVP_CIPHER_get_iv_length(cipher));
    lua_setfield(L, -2, "iv_length");
    lua_pushinteger(L, lua_Integer(EVP_CIPHER_get_flags(cipher)));
    lua_setfield(L, -2, "flags");
    lua_pushinteger(L, EVP_CIPHER_get_mode(cipher));
    lua_setfield(L, -2, "mode");
}

int CipherInfo(lua_State* L)
{
    PushCipherInfo(L, CheckBox<CipherBox>(L, 1, kCipherType)->cipher);
    return 1;
}

void FreeCipherContext(CipherContextBox* c)
{
    EVP_CIPHER_CTX_free(c->ctx);
    EVP_CIPHER_free(c->cipher);
    c->ctx = nullptr;
    c->cipher = nullptr;
}

// Starts a context on the cipher at arg 1 with the key at keyArg, the IV
// behind it and the padding flag behind that. Keys and IVs go through
// zero-filled buffers of the cipher's sizes: a short one is padded with
// zero bytes, a long one cut.
CipherContextBox* StartCipher(lua_State* L, bool encrypt, int keyArg)
{
    CipherBox* box = CheckBox<CipherBox>(L, 1, kCipherType);
    size_t keyLen;
    const char* key = LuaArgs::CheckString(L, keyArg, &keyLen);
    size_t ivLen = 0;
    const char* iv = lua_isnoneornil(L, keyArg + 1) ? nullptr : LuaArgs::CheckString(L, keyArg + 1, &ivLen);
    const bool pad = lua_isnoneornil(L, keyArg + 2) || LuaArgs::Truth(L, keyArg + 2);

    // Example: with AES-128's 16-byte key, a 10-byte key becomes those 10 bytes plus 6 zeros, and
    // a 20-byte key keeps its first 16. A nil IV gives an all-zero IV.
    unsigned char keyBuffer[EVP_MAX_KEY_LENGTH] = { 0 };
    unsigned char ivBuffer[EVP_MAX_IV_LENGTH] = { 0 };
    memcpy(keyBuffer, key, std::min<size_t>(keyLen, std::min<size_t>(EVP_MAX_KEY_LENGTH, size_t(EVP_CIPHER_get_key_length(box->cipher)))));
    if (iv)
    {
        memcpy(ivBuffer, iv, std::min<size_t>(ivLen, std::min<size_t>(EVP_MAX_IV_LENGTH, size_t(EVP_CIPHER_get_iv_length(box->cipher)))));
    }
    // Every argument has been checked by this point, so a bad one raises before any OpenSSL
    // allocation is made.
    CipherContextBox* c = NewBox<CipherContextBox>(L, kCipherContextType);
    c->ctx = EVP_CIPHER_CTX_new();
    if (!c->ctx || !EVP_CIPHER_up_ref(box->cipher))
    {
        RaiseOpenSSL(L, "cipher init");
    }
    c->cipher = box->cipher;
    if (!EVP_CipherInit_ex(c->ctx, c->cipher, nullptr, keyBuffer, ivBuffer, encrypt ? 1 : 0))
    {
        RaiseOpenSSL(L, "cipher init");
    }
    // Padding is set after init; false turns it off, and then the data must fill whole blocks for
    // final to succeed.
    EVP_CIPHER_CTX_set_padding(c->ctx, pad ? 1 : 0);
    // Wipes the stack copy of the key once OpenSSL holds it.
    OPENSSL_cleanse(keyBuffer, sizeof keyBuffer);
    return c;
}

CipherContextBox* CheckCipherContext(lua_State* L)
{
    CipherContextBox* c = CheckBox<CipherContextBox>(L, 1, kCipherContextType);
    if (!c->ctx)
    {
        LuaArgs::Raise(L, "cipher context used after final or cleanup");
    }
    return c;
}

// Runs data through the context into the buffer at the top of the stack's
// luaL_Buffer; false when OpenSSL refuses it.
bool CipherUpdate(lua_State* L, CipherContextBox* c, const char* data, size_t len, luaL_Buffer* b)
{
    const size_t block = size_t(EVP_CIPHER_CTX_get_block_size(c->ctx));
    // Room for one part's output plus the partial block the context may still hold. A part is
    // never longer than len, so this size is enough for every call.
    std::vector<unsigned char> out(len + block + EVP_MAX_BLOCK_LENGTH);
    // EVP takes int lengths: feed large data in parts.
    const size_t part = 1 << 20;
    // Empty data skips the loop entirely and adds nothing.
    for (size_t done = 0; done < len; done += part)
    {
        const size_t n = std::min(part, len - done);
        int outLen = 0;
        if (!EVP_CipherUpdate(c->ctx, out.data(), &outLen, reinterpret_cast<const unsigned char*>(data + done), int(n)))
        {
            return false;
        }
        luaL_addlstring(b, reinterpret_cast<const char*>(out.data()), size_t(outLen));
    }
    (void)L;
    return true;
}

int CipherRun(lua_State* L, bool encrypt)
{
    size_t len;
    const char* data = LuaArgs::CheckString(L, 2, &len);
    // Arguments: cipher, data, key, iv, pad.
    CipherContextBox* c = StartCipher(L, encrypt, 3);
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    // Final output is at most one block, and this buffer holds two blocks at the largest size.
    unsigned char last[EVP_MAX_BLOCK_LENGTH * 2];
    int lastLen = 0;
    // One call runs update and then final, and the context is freed on both paths.
    if (!CipherUpdate(L, c, data, len, &b) || !EVP_CipherFinal_ex(c->ctx, last, &lastLen))
    {
        FreeCipherContext(c);
        RaiseOpenSSL(L, encrypt ? "encrypt" : "decrypt");
    }
    luaL_addlstring(&b, reinterpret_cast<const char*>(last), size_t(lastLen));
    FreeCipherContext(c);
    luaL_pushresult(&b);
    lua_remove(L, -2); // the spent context below the result
    return 1;
}

int CipherEncrypt(lua_State* L) { return CipherRun(L, true); }
int CipherDecrypt(lua_State* L) { return CipherRun(L, false); }

int CipherEncryptInit(lua_State* L)
{
    // Returns the context box that StartCipher pushed; its arguments are cipher, key, iv and pad.
    StartCipher(L, true, 2);
    return 1;
}

int CipherDecryptInit(lua_State* L)
{
    StartCipher(L, false, 2);
    return 1;
}

// cipher_init(encrypt, key [, iv [, pad]])
int CipherCipherInit(lua_State* L)
{
    // Any value counts by Lua truth, so nil or false selects decryption.
    const bool encrypt = LuaArgs::Truth(L, 2);
    StartCipher(L, encrypt, 3);
    return 1;
}

int CipherContextUpdate(lua_State* L)
{
    CipherContextBox* c = CheckCipherContext(L);
    size_t len;
    const char* data = LuaArgs::CheckString(L, 2, &len);
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    // The context is not freed here; it stays live until final, cleanup or collection.
    if (!CipherUpdate(L, c, data, len, &b))
    {
        RaiseOpenSSL(L, "cipher update");
    }
    luaL_pushresult(&b);
    return 1;
}

int CipherContextFinal(lua_State* L)
{
    CipherContextBox* c = CheckCipherContext(L);
    unsigned char last[EVP_MAX_BLOCK_LENGTH * 2];
    int lastLen = 0;
    const int ok = EVP_CipherFinal_ex(c->ctx, last, &lastLen);
    // As with digests, the context is freed before ok is checked.
    FreeCipherContext(c);
    if (!ok)
    {
        RaiseOpenSSL(L, "cipher final");
    }
    lua_pushlstring(L, reinterpret_cast<const char*>(last), size_t(lastLen));
    return 1;
}

int CipherContextInfo(lua_State* L)
{
    PushCipherInfo(L, CheckCipherContext(L)->cipher);
    return 1;
}

int CipherContextCleanup(lua_State* L)
{
    // Cleanup of an already spent context raises through CheckCipherContext.
    FreeCipherContext(CheckCipherContext(L));
    lua_pushboolean(L, 1);
    return 1;
}

int CipherContextGc(lua_State* L)
{
    // Uses CheckBox so that spent contexts are collected without raising.
    FreeCipherContext(CheckBox<CipherContextBox>(L, 1, kCipherContextType));
    return 0;
}

// The rest -----------------------------------------------------------------------

int Version(lua_State* L)
{
    lua_pushstring(L, kVersion);
    lua_pushstring(L, LUA_VERSION);
    // Three results: this library's version, Lua's, and OpenSSL's.
    lua_pushstring(L, OpenSSL_version(OPENSSL_VERSION));
    return 3;
}

int RandomBytes(lua_State* L)
{
    // n lies in 0..kMaxRandomBytes, so int(n) below cannot overflow.
    const lua_Integer n = LuaArgs::CheckInteger(L, 1, 0, kMaxRandomBytes);
    // The extra byte keeps data() pointing at a real buffer when n is 0.
    std::vector<unsigned char> bytes(size_t(n) + 1);
    const bool strong = LuaArgs::Truth(L, 2);
    // strong selects OpenSSL's private generator; anything else uses the public one.
    const int ok = strong ? RAND_priv_bytes(bytes.data(), int(n)) : RAND_bytes(bytes.data(), int(n));
    if (1 != ok)
    {
        RaiseOpenSSL(L, "random_bytes");
    }
    lua_pushlstring(L, reinterpret_cast<const char*>(bytes.data()), size_t(n));
    return 1;
}

// The oldest error OpenSSL holds: its code and text; nothing when none.
// The queue is cleared.
int ErrorString(lua_State* L)
{
    const unsigned long code = ERR_get_error();
    int results = 0;
    if (code)
    {
        char text[256];
        ERR_error_string_n(code, text, sizeof text);
        // The code is pushed as a lua_Number.
        lua_pushnumber(L, lua_Number(code));
        lua_pushstring(L, text);
        results = 2;
    }
    ERR_clear_error();
    return results;
}

// Builds a class metatable: the methods table as __index, gc as __gc, and a __metatable string so
// Lua's getmetatable returns the name and setmetatable refuses. The stack is left as it was found.
void NewClass(lua_State* L, const char* type, const luaL_Reg* methods, lua_CFunction gc)
{
    luaL_newmetatable(L, type);
    lua_newtable(L);
    luaL_register(L, nullptr, methods);
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, gc);
    lua_setfield(L, -2, "__gc");
    lua_pushstring(L, type);
    lua_setfield(L, -2, "__metatable");
    lua_pop(L, 1);
}

const luaL_Reg kDigestMethods[] = {
    { "digest", KEL_LUA_CHECKED(DigestDigest) }, { "info", KEL_LUA_CHECKED(DigestInfo) }, { "init", KEL_LUA_CHECKED(DigestInit) }, { nullptr, nullptr },
};
const luaL_Reg kDigestContextMethods[] = {
    { "update", KEL_LUA_CHECKED(DigestContextUpdate) }, { "final", KEL_LUA_CHECKED(DigestContextFinal) },
    { "info", KEL_LUA_CHECKED(DigestContextInfo) }, { "cleanup", KEL_LUA_CHECKED(DigestContextCleanup) }, { nullptr, nullptr },
};
const luaL_Reg kCipherMethods[] = {
    { "encrypt", KEL_LUA_CHECKED(CipherEncrypt) }, { "decrypt", KEL_LUA_CHECKED(CipherDecrypt) }, { "info", KEL_LUA_CHECKED(CipherInfo) },
    { "encrypt_init", KEL_LUA_CHECKED(CipherEncryptInit) }, { "decrypt_init", KEL_LUA_CHECKED(CipherDecryptInit) },
    { "cipher_init", KEL_LUA_CHECKED(CipherCipherInit) }, { nullptr, nullptr },
};
const luaL_Reg kCipherContextMethods[] = {
    { "update", KEL_LUA_CHECKED(CipherContextUpdate) }, { "final", KEL_LUA_CHECKED(CipherContextFinal) },
    { "info", KEL_LUA_CHECKED(CipherContextInfo) }, { "cleanup", KEL_LUA_CHECKED(CipherContextCleanup) }, { nullptr, nullptr },
};
const luaL_Reg kFunctions[] = {
    { "version", KEL_LUA_CHECKED(Version) },
    { "get_digest", KEL_LUA_CHECKED(GetDigest) },
    { "get_cipher", KEL_LUA_CHECKED(GetCipher) },
    { "random_bytes", KEL_LUA_CHECKED(RandomBytes) },
    { "error_string", KEL_LUA_CHECKED(ErrorString) },
    { nullptr, nullptr },
};

} // namespace

// The metatables are registered first, because NewBox looks them up by name. luaL_register leaves
// the "openssl" table on the stack, and that table is the single result.
int OpenLibrary(lua_State* L)
{
    NewClass(L, kDigestType, kDigestMethods, DigestGc);
    NewClass(L, kDigestContextType, kDigestContextMethods, DigestContextGc);
    NewClass(L, kCipherType, kCipherMethods, CipherGc);
    NewClass(L, kCipherContextType, kCipherContextMethods, CipherContextGc);
    luaL_register(L, "openssl", kFunctions);
    return 1;
}

} // namespace OpenSSL
} // namespace Kel
