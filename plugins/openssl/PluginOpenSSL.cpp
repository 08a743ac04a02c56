// The openers of the cryptography and TLS libraries. `require
// "plugin.openssl"` gives the "openssl" table with its `bn` module, opens
// LuaSec's native modules under the plugin_luasec_ names and makes the
// preload entries of LuaSec's Lua modules, which are embedded with their
// require names rewritten: after it, `require "plugin_luasec_https"` works.
#include "OpenSSLPlugin.h"

#include "ZolvinPlugin.h"

#include <openssl/crypto.h>
#include <openssl/x509.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
#include "lauxlib.h"
#include "lua.h"
int luaopen_ssl_core(lua_State* L);
int luaopen_ssl_context(lua_State* L);
int luaopen_ssl_x509(lua_State* L);
int luaopen_ssl_config(lua_State* L);
}

// The embedded chunks of LuaSec's Lua modules.
int Kel_ChunkLoad_plugin_luasec_ssl(lua_State* L);
int Kel_ChunkLoad_plugin_luasec_https(lua_State* L);
int Kel_ChunkLoad_plugin_luasec_options(lua_State* L);

namespace Kel {
namespace OpenSSL {

namespace {

char sConfigFile[kConfigNameSize];

// Copies text into out, cut to size - 1 characters and terminated.
void CopyCut(char* out, size_t size, const char* text)
{
    if (0 == size)
    {
        return;
    }
    const size_t n = strlen(text);
    const size_t kept = n < size - 1 ? n : size - 1;
    memcpy(out, text, kept);
    out[kept] = '\0';
}

// Opens a native module under name, as Lua's own registration would, and
// leaves its table on the stack: the table is the loaded module of that
// name and sits at the global path of the name ("a.b" is the field b of
// the global table a, made when missing).
void OpenNative(lua_State* L, const char* name, lua_CFunction opener)
{
    lua_pushcfunction(L, opener);
    lua_pushstring(L, name);
    lua_call(L, 1, 1);
    lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
    lua_pushvalue(L, -2);
    lua_setfield(L, -2, name);
    lua_pop(L, 1);

    const char* last = strrchr(name, '.');
    if (!last)
    {
        lua_pushvalue(L, -1);
        lua_setglobal(L, name);
        return;
    }
    lua_pushlstring(L, name, size_t(last - name));
    // Nothing is set where a part of the path holds a value that is no table.
    if (!luaL_findtable(L, LUA_GLOBALSINDEX, lua_tostring(L, -1), 1))
    {
        lua_pushvalue(L, -3);
        lua_setfield(L, -2, last + 1);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
}

} // namespace

void DefaultConfigName(char* out, size_t size)
{
    const char* name = getenv("OPENSSL_CONF");
    if (!name)
    {
        name = getenv("SSLEAY_CONF");
    }
    if (name)
    {
        CopyCut(out, size, name);
        return;
    }
    char area[kConfigNameSize];
    snprintf(area, sizeof area, "%s/openssl.cnf", X509_get_default_cert_area());
    CopyCut(out, size, area);
}

const char* DefaultConfigFile()
{
    return sConfigFile;
}

} // namespace OpenSSL
} // namespace Kel

ZOLVIN_API int ZolvinPluginLuaLoad_plugin_luasec_ssl(lua_State* L)
{
    return Kel_ChunkLoad_plugin_luasec_ssl(L);
}

ZOLVIN_API int ZolvinPluginLuaLoad_plugin_luasec_https(lua_State* L)
{
    return Kel_ChunkLoad_plugin_luasec_https(L);
}

ZOLVIN_API int ZolvinPluginLuaLoad_plugin_luasec_options(lua_State* L)
{
    return Kel_ChunkLoad_plugin_luasec_options(L);
}

ZOLVIN_API int luaopen_plugin_luasec_ssl(lua_State* L);
ZOLVIN_API int luaopen_plugin_luasec_https(lua_State* L);

namespace {

// ZolvinLuaOpenModule's loaders: a chunk that does not load raises its
// message.
template <int (*kLoad)(lua_State*)>
int LoadOrRaise(lua_State* L)
{
    if (0 != kLoad(L))
    {
        return lua_error(L);
    }
    return 1;
}

// LuaSec's native modules under their plugin_luasec_ names, and the
// preload entries of its Lua modules; natives already loaded are kept.
void OpenLuaSec(lua_State* L)
{
    static const struct
    {
        const char* name;
        lua_CFunction opener;
    } kNatives[] = {
        { "plugin_luasec_ssl.core", luaopen_ssl_core },
        { "plugin_luasec_ssl.context", luaopen_ssl_context },
        { "plugin_luasec_ssl.x509", luaopen_ssl_x509 },
        // LuaSec 1.2's ssl module also asks for its configuration module.
        { "plugin_luasec_ssl.config", luaopen_ssl_config },
    };
    const int top = lua_gettop(L);
    for (const auto& native : kNatives)
    {
        lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
        lua_getfield(L, -1, native.name);
        const bool loaded = !lua_isnil(L, -1);
        lua_settop(L, top);
        if (!loaded)
        {
            Kel::OpenSSL::OpenNative(L, native.name, native.opener);
            lua_settop(L, top);
        }
    }
    ZolvinLuaRegisterModuleLoader(L, "plugin_luasec_ssl", luaopen_plugin_luasec_ssl, 0);
    ZolvinLuaRegisterModuleLoader(L, "plugin_luasec_https", luaopen_plugin_luasec_https, 0);
    lua_settop(L, top);
}

} // namespace

// Each opener of LuaSec's Lua modules opens the natives they stand on
// first: a game (or socket.http, for an https address) may require them
// without plugin.openssl.
ZOLVIN_API int luaopen_plugin_luasec_ssl(lua_State* L)
{
    OpenLuaSec(L);
    return ZolvinLuaOpenModule(L, LoadOrRaise<ZolvinPluginLuaLoad_plugin_luasec_ssl>);
}

ZOLVIN_API int luaopen_plugin_luasec_https(lua_State* L)
{
    OpenLuaSec(L);
    return ZolvinLuaOpenModule(L, LoadOrRaise<ZolvinPluginLuaLoad_plugin_luasec_https>);
}

ZOLVIN_API int luaopen_plugin_openssl(lua_State* L)
{
    using namespace Kel::OpenSSL;
    // OpenSSL 3 initialises itself (algorithms, error strings); the
    // default configuration file name is taken as lua-openssl takes it.
    OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr);
    DefaultConfigName(sConfigFile, sizeof sConfigFile);

    OpenLibrary(L);
    OpenBigNum(L);
    lua_setfield(L, -2, "bn");

    OpenLuaSec(L);
    return 1;
}
