// The cryptography library as a script sees it: what the opener registers,
// digests and ciphers against the openssl command, big numbers against
// Python's integers, the refusals, and the default configuration name.
#include "plugins/openssl/OpenSSLPlugin.h"
#include "tests/Plugins/LinkedPluginState.h"
#include "tests/Support/GameFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>

using Kel::Test::LinkedPluginState;
using Kel::Test::Output;

namespace {

// This Lua prefix defines `hex`, which turns each byte into two lowercase hex digits (for example
// "A" becomes "41"), so script output can be compared with hex dumps from the command line.
const char kHex[] = R"lua(
    local function hex(s) return (s:gsub(".", function(c) return string.format("%02x", c:byte()) end)) end
)lua";

// The `package.preload` entries are absent before the `require` and present after it, so the
// opener itself registers the LuaSec modules.
TEST(OpenSSLOpener, RegistersTheTableBigNumbersLuaSecAndItsPreloads)
{
    LinkedPluginState s;
    // The script checks with `expectEq` and `expectError`, which the `LinkedPluginState` supplies.
    s.Check(R"lua(
        expectEq(package.preload.plugin_luasec_https, nil, "no LuaSec before the opener")
        local openssl = require "plugin.openssl"
        expectEq(type(openssl.bn), "table")
        expectEq(package.loaded["openssl.bn"], openssl.bn)
        expectEq(package.loaded.openssl, openssl)
        expectEq(type(package.preload.plugin_luasec_ssl), "function")
        expectEq(type(package.preload.plugin_luasec_https), "function")
        for _, m in ipairs({ "core", "context", "x509", "config" }) do
            expectEq(type(package.loaded["plugin_luasec_ssl." .. m]), "table", m)
        end
        local https = require "plugin_luasec_https"
        expectEq(type(https.request), "function")
        expectEq(type(package.loaded.plugin_luasec_ssl.wrap), "function")
        local v, lua, ssl = openssl.version()
        expectEq(v, "0.0.6") expectEq(lua, "Lua 5.1") expectEq(ssl:sub(1, 9), "OpenSSL 3")
    )lua");
}

// Expected values come from the openssl command on the same bytes; the script compares them as hex
// text.
TEST(OpenSSLLibrary, DigestsAndCiphersAgreeWithTheOpensslCommand)
{
    Kel::Test::GameFolder folder;
    const std::string data = "The quick brown fox jumps over the lazy dog, twice over.";
    folder.Write("data", data);
    const std::string in = folder.Path() + "/data";
    // `openssl dgst -r` prints the hash followed by the file name; `cut` keeps the hash and
    // `substr` drops the trailing newline.
    auto digest = [&](const char* name) {
        std::string out = Output("openssl dgst -" + std::string(name) + " -r " + in + " | cut -d' ' -f1");
        return out.substr(0, out.find('\n'));
    };
    // Each string is 32 hex digits, that is 16 bytes, which matches the key and IV lengths the
    // script checks for aes-128-cbc.
    const std::string key = "000102030405060708090a0b0c0d0e0f";
    const std::string iv = "f0e0d0c0b0a090807060504030201000";
    // `od` dumps the ciphertext as hex bytes, and `tr` removes the spaces and newlines so the
    // result matches `hex()`.
    const std::string aes = Output("openssl enc -aes-128-cbc -K " + key + " -iv " + iv + " -in " + in
                                   + " | od -An -v -tx1 | tr -d ' \\n'");
    // A short key: lua-openssl pads it with zero bytes to the cipher's size.
    const std::string shortKey = Output("openssl enc -aes-128-cbc -K 6b6579 -iv 00 -in " + in
                                        + " 2>/dev/null | od -An -v -tx1 | tr -d ' \\n'");
    // An empty command result would make the spliced comparisons meaningless.
    ASSERT_FALSE(aes.empty());

    LinkedPluginState s;
    // Expected hex strings are spliced into Lua string literals. Each digest is checked in one
    // call and in two parts (the first 10 bytes, then the rest). Its size in bytes is half the hex
    // length, for example 64 digits give 32 bytes. `get_digest()` with no argument returns a list
    // of names.
    s.Check(std::string(kHex) + "local data = '" + data + "'\n" + R"lua(
        local openssl = require "plugin.openssl"
        local function unhex(h) return (h:gsub("..", function(x) return string.char(tonumber(x, 16)) end)) end
        for name, expected in pairs({ sha256 = ")lua" + digest("sha256") + R"lua(", sha1 = ")lua"
           + digest("sha1") + R"lua(", md5 = ")lua" + digest("md5") + R"lua(", sha512 = ")lua"
           + digest("sha512") + R"lua(" }) do
            local md = openssl.get_digest(name)
            expectEq(hex(md:digest(data)), expected, name)
            local ctx = md:init()
            expectEq(ctx:update(data:sub(1, 10)), true)
            expectEq(hex(ctx:final(data:sub(11))), expected, name .. " in parts")
            expectEq(md:info().size, #expected / 2)
        end
        expectEq(openssl.get_digest("MD4"), nil, "legacy digests are not there")
        expectEq(openssl.get_digest("no such digest"), nil)
        expectEq(hex(openssl.get_digest(672):digest("abc")):sub(1, 8), "ba7816bf", "by nid")
        local names = table.concat(openssl.get_digest(), " ")
        expectEq(names:find("SHA2-256", 1, true) ~= nil, true)

        local aes = openssl.get_cipher("aes-128-cbc")
        local info = aes:info()
        expectEq(info.key_length, 16) expectEq(info.iv_length, 16) expectEq(info.block_size, 16)
        local key, iv = unhex(")lua" + key + R"lua("), unhex(")lua" + iv + R"lua(")
        local encrypted = aes:encrypt(data, key, iv)
        expectEq(hex(encrypted), ")lua" + aes + R"lua(")
        expectEq(aes:decrypt(encrypted, key, iv), data)
        local ctx = aes:encrypt_init(key, iv)
        local parts = ctx:update(data:sub(1, 20)) .. ctx:update(data:sub(21)) .. ctx:final()
        expectEq(parts, encrypted, "in parts")
        local d = aes:cipher_init(false, key, iv)
        expectEq(d:update(encrypted) .. d:final(), data)
        expectEq(hex(aes:encrypt(data, "key")), ")lua" + shortKey + R"lua(", "a short key and no IV are zero-filled")
        expectError("decrypt failed", aes.decrypt, aes, "not a whole block", key, iv)

        expectEq(#openssl.random_bytes(32), 32)
        expectEq(openssl.random_bytes(16) ~= openssl.random_bytes(16), true)
        expectError("bad argument #1", openssl.random_bytes, -1)
        expectEq(select("#", openssl.error_string()), 0)
    )lua");
}

// The Python output is computed first so the Lua values can be compared with it as one line of
// text.
TEST(OpenSSLLibrary, BigNumbersAgreeWithPythonIntegers)
{
    // Truncating division as C and OpenSSL do it; hexadecimal in whole bytes.
    const std::string expected = Output(R"(python3 -c '
a = 123456789012345678901234567890123
b = -987654321987654321
m = 1000000007
def tdiv(x, y):
    q = abs(x) // abs(y)
    return q if (x < 0) == (y < 0) else -q
print(a + b, a - b, a * b, tdiv(a, b), a - b * tdiv(a, b), 7 ** 77, pow(a, 65537, m), (a * b) % m,
      pow(3, -1, m), "%0*X" % ((len("%X" % a) + 1) // 2 * 2, a), 2 ** 200 - 1)
')");
    LinkedPluginState s;
    // The values appear in Python's print order. Python separates them with spaces and ends with a
    // newline, which the Lua concatenation copies. Fifty F digits make 200 bits, that is 2^200 -
    // 1, and `a % b` has the sign of `a`, matching `a - b * tdiv(a, b)`.
    const std::string ours = s.Text(R"lua(
        local bn = require("plugin.openssl").bn
        local a = bn.number("123456789012345678901234567890123")
        local b = bn.number("-987654321987654321")
        local m = bn.number(1000000007)
        local out = { a + b, a - b, a * b, a / b, a % b, bn.number(7) ^ 77, bn.powmod(a, 65537, m),
                      bn.mulmod(a, b, m), bn.invmod(3, m), bn.tohex(a), bn.number("0x" .. ("F"):rep(50)) }
        for i, v in ipairs(out) do out[i] = tostring(v) end
        return table.concat(out, " ") .. "\n"
    )lua");
    EXPECT_EQ(expected, ours);

    // `divmod(-7, 2)` gives -3 and -1 because division truncates toward zero. Each refusal raises
    // an error whose message starts with "(bn)", except bad argument types, which use Lua's
    // standard argument message.
    s.Check(R"lua(
        local bn = require("plugin.openssl").bn
        local x = bn.number(10)
        expectEq(x == bn.number("10"), true) expectEq(x < bn.number(11), true) expectEq(x <= bn.number(10), true)
        expectEq(tostring(-x), "-10") expectEq(bn.compare(x, 11), -1)
        expectEq(bn.isprime(1000000007), true) expectEq(bn.isprime(1000000008), false)
        expectEq(bn.bits(bn.aprime(64)), 64)
        expectEq(bn.totext(bn.text("\1\2\3")), "\1\2\3")
        local q, r = bn.divmod(-7, 2) expectEq(tostring(q), "-3") expectEq(tostring(r), "-1")
        expectEq(tostring(bn.sqrtmod(4, 7)), "2")
        expectEq(tostring(bn.gcd(12, 18)), "6")
        expectEq(x:tostring(), "10")
        -- the refusals
        expectError("(bn) division by zero", bn.div, 1, 0)
        expectError("(bn) division by zero", function() return x % 0 end)
        expectError("(bn) no inverse", bn.invmod, 2, 4)
        expectError("(bn) modulus is zero", bn.powmod, 2, 3, 0)
        expectError("(bn) invalid number", bn.number, "12ab")
        expectError("bad argument #1", bn.number, 0/0)
        expectError("(bn) result too large", bn.pow, 2, bn.number(10) ^ 20)
    )lua");
}

// After `final` or `cleanup`, every further call on the context raises, for digests and ciphers
// alike. The one-byte key "k" is accepted because short keys are zero-padded.
TEST(OpenSSLLibrary, ContextsRefuseUseAfterFinalOrCleanup)
{
    LinkedPluginState s;
    s.Check(R"lua(
        local openssl = require "plugin.openssl"
        local ctx = openssl.get_digest("sha256"):init()
        ctx:final()
        expectError("digest context used after final or cleanup", ctx.update, ctx, "x")
        expectError("digest context used after final or cleanup", ctx.final, ctx)
        ctx = openssl.get_digest("sha1"):init()
        expectEq(ctx:cleanup(), true)
        expectError("digest context used after final or cleanup", ctx.info, ctx)
        local c = openssl.get_cipher("aes-128-cbc"):encrypt_init("k")
        c:final()
        expectError("cipher context used after final or cleanup", c.update, c, "x")
        c = openssl.get_cipher("aes-128-cbc"):decrypt_init("k")
        c:cleanup()
        expectError("cipher context used after final or cleanup", c.final, c)
    )lua");
}

TEST(OpenSSLOpener, DefaultConfigurationNameIsCutAndTerminated)
{
    using Kel::OpenSSL::DefaultConfigName;
    // The environment is saved so the test can restore it at the end.
    const char* savedConf = getenv("OPENSSL_CONF");
    const char* savedSsleay = getenv("SSLEAY_CONF");
    // The values are copied because a pointer from `getenv` may be invalidated by later `setenv`
    // or `unsetenv` calls.
    const std::string oldConf = savedConf ? savedConf : "";
    const std::string oldSsleay = savedSsleay ? savedSsleay : "";
    char name[Kel::OpenSSL::kConfigNameSize];

    unsetenv("OPENSSL_CONF");
    unsetenv("SSLEAY_CONF");
    // With both variables unset, the name is the `OPENSSLDIR` printed by `openssl version -d` (the
    // `sed` strips its label and quotes) with "/openssl.cnf" appended.
    DefaultConfigName(name, sizeof name);
    EXPECT_STREQ((Output("openssl version -d | sed -e 's/^OPENSSLDIR: \"//' -e 's/\"$//' | tr -d '\\n'")
                  + "/openssl.cnf").c_str(), name);

    // `SSLEAY_CONF` is used when `OPENSSL_CONF` is unset; once both are set, `OPENSSL_CONF` wins.
    setenv("SSLEAY_CONF", "/b.cnf", 1);
    DefaultConfigName(name, sizeof name);
    EXPECT_STREQ("/b.cnf", name);
    setenv("OPENSSL_CONF", "/a.cnf", 1);
    DefaultConfigName(name, sizeof name);
    EXPECT_STREQ("/a.cnf", name);

    // Longer than the buffer: cut to its size and terminated.
    const std::string longName(3000, 'x');
    setenv("OPENSSL_CONF", longName.c_str(), 1);
    // Filling the buffer with 'y' makes a missing terminator show up as a `strlen` beyond the
    // buffer size.
    memset(name, 'y', sizeof name);
    DefaultConfigName(name, sizeof name);
    // A 3000-character value is cut to `sizeof name - 1` characters plus the terminator.
    EXPECT_EQ(sizeof name - 1, strlen(name));
    EXPECT_EQ(longName.substr(0, sizeof name - 1), name);

    // The opener takes the name from the environment.
    setenv("OPENSSL_CONF", "/from/the/environment.cnf", 1);
    {
        // The name is read when the opener runs at `require` time, and `DefaultConfigFile` reports
        // it afterwards.
        LinkedPluginState s;
        s.Check("require 'plugin.openssl'");
        EXPECT_STREQ("/from/the/environment.cnf", Kel::OpenSSL::DefaultConfigFile());
    }

    // Each variable is restored to its old value, or unset again if it was absent before.
    savedConf ? setenv("OPENSSL_CONF", oldConf.c_str(), 1) : unsetenv("OPENSSL_CONF");
    savedSsleay ? setenv("SSLEAY_CONF", oldSsleay.c_str(), 1) : unsetenv("SSLEAY_CONF");
}

} // namespace
