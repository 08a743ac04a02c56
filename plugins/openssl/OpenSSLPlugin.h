// The cryptography library of `require "plugin.openssl"`: the `openssl`
// table (digests, ciphers, random bytes, errors) and its `bn` module of big
// numbers, with lua-openssl's names, over OpenSSL 3.
#ifndef KEL_PLUGINS_OPENSSL_OPENSSL_PLUGIN_H
#define KEL_PLUGINS_OPENSSL_OPENSSL_PLUGIN_H

#include <cstddef>

struct lua_State;

namespace Kel {
namespace OpenSSL {

// Room of the default configuration file name, terminator included.
const size_t kConfigNameSize = 1024;

// Pushes the "openssl" table (without its `bn` field).
int OpenLibrary(lua_State* L);
// Pushes the big-number module.
int OpenBigNum(lua_State* L);

// The default configuration file name: OPENSSL_CONF, else SSLEAY_CONF, else
// OpenSSL's certificate area, a slash and "openssl.cnf"; a longer name is
// cut to size - 1 characters and always terminated.
void DefaultConfigName(char* out, size_t size);
// The name the opener took, in a buffer of kConfigNameSize ("" before).
const char* DefaultConfigFile();

} // namespace OpenSSL
} // namespace Kel

#endif
