// The `crypto` module and the digest service behind it: every algorithm's
// digest and HMAC against reference values (Python's hashlib and hmac, and
// the openssl command), raw and hex results, keys longer than a block, the
// messages of a bad algorithm, MD4 without OpenSSL's legacy provider, and a
// string past 2 GiB.
#include "tests/Platform/PlatformFixture.h"
#include "tests/Support/HeadlessGame.h"

#include "platform/ios/AppleCrypto.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

using Kel::MCrypto;
using Kel::Test::HeadlessGame;
using Kel::Test::LuaCase;

namespace {

// mib: 1 MiB of the bytes (i * 7 + 3) % 256; hex(s): s in lowercase hex.
const char kHelpers[] = R"(
crypto = require 'crypto'
local bytes = {}
for i = 0, 1048575 do bytes[#bytes + 1] = string.char((i * 7 + 3) % 256) end
mib = table.concat(bytes)
longKey = string.rep('k', 200)
function hex(s) return (s:gsub('.', function(c) return string.format('%02x', c:byte()) end)) end
)";

// Each name is used both as a field of the crypto module (crypto.md4) and as an openssl dgst
// option (-md4), so it must be spelled the same way for both.
const char* const kAlgorithms[] = { "md4", "md5", "sha1", "sha224", "sha256", "sha384", "sha512" };

// One reference case: the Lua call is built as crypto.<fn>(crypto.<algorithm>, <expression>), so
// expression holds Lua source, not the data itself.
struct Vector
{
    const char* algorithm;
    const char* expression; // the Lua call's arguments after the algorithm
    const char* expected;   // hex, from Python's hashlib / hmac
};

// Each case is checked twice, as the default hex string and as raw bytes passed through the Lua
// hex helper; the strings with embedded zero bytes show that the data's length, not a terminator,
// bounds the input.
const Vector kVectors[] = {
    { "md5", "''", "d41d8cd98f00b204e9800998ecf8427e" },
    { "sha1", "''", "da39a3ee5e6b4b0d3255bfef95601890afd80709" },
    { "sha224", "''", "d14a028c2a3a2bc9476102bb288234c415a2b01f828ea62ac5b3e42f" },
    { "sha256", "''", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855" },
    { "sha384", "''", "38b060a751ac96384cd9327eb1b1e36a21fdb71114be07434c0cc7bf63f6e1da274edebfe76f65fbd51ad2f14898b95b" },
    { "sha512", "''", "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff8318d2877eec2f"
                      "63b931bd47417a81a538327af927da3e" },
    { "md4", "'abc'", "a448017aaf21d8525fc10ae87aa6729d" }, // RFC 1320
    { "md5", "'abc'", "900150983cd24fb0d6963f7d28e17f72" },
    { "sha1", "'abc'", "a9993e364706816aba3e25717850c26c9cd0d89d" },
    { "sha224", "'abc'", "23097d223405d8228642a477bda255b32aadbce4bda0b3f7e36c9da7" },
    { "sha256", "'abc'", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad" },
    { "sha384", "'abc'", "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7" },
    { "sha512", "'abc'", "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd"
                         "454d4423643ce80e2a9ac94fa54ca49f" },
    { "md5", "'a\\0b\\0\\0c'", "9dda6c26e3a9d07b7c2eb984cf3b59e1" },
    { "sha1", "'a\\0b\\0\\0c'", "49195bbb91b7fb2243b6a152bc98366ac1458642" },
    { "sha256", "'a\\0b\\0\\0c'", "66a2256f272ef4528aa5f2685496a4412d81f1560ad6b1a16bec1560cf23c85d" },
    { "sha512", "'a\\0b\\0\\0c'", "ea00b96245a6349ed819301280aad91c7d0c6123506036e63535052725106bb8891d3bd3fae25dfd377d2a9f"
                                  "fa5c4af94f36bc31f4df94fc97ac9bef9bf32073" },
    { "md5", "mib", "d8a469bb35fb5fad7156842ba2242434" },
    { "sha1", "mib", "9d4a07b141606cf1c54373230e895e684c654460" },
    { "sha224", "mib", "87247047f0e232970330e15f18ec9affe3c90202d9213ac82b1acd7b" },
    { "sha256", "mib", "172c15dc2e12b50e523d8e657cbe7fbb11c1053252bbf1e1431077d57d8128fd" },
    { "sha384", "mib", "fd8870563fc8e460940a686c9437cd3a5eb83a7a68a687cbf0ccc44b5961e869eebd12f588decbda989b4c0c686feec3" },
    { "sha512", "mib", "5cea440e15bb870335b1b34cf0ce6d954f263d8cf5c9d24bfbf5e2d3be44928e047d54e5595da5ed48b85326947b64"
                       "5e8be1dbd7bf8dcec46bf68df8678b4772" },
};

// HMACs of "abc" under a 200-byte key (longer than every block) and of ""
// under an empty key.
const Vector kHmacVectors[] = {
    { "md5", "'abc', longKey", "7ef8227eb2b17dfa84429313f515c79c" },
    { "sha1", "'abc', longKey", "825ab55bf90c797c40d1063e4f7599f4540c7c11" },
    { "sha224", "'abc', longKey", "295dc535ec918d600acea22c2449ac34d22d0accb3269c4f9972df5c" },
    { "sha256", "'abc', longKey", "ce632aa86d6a3fd3c79f06217c0a506599d055cd38eb385b16a2939f2488f686" },
    { "sha384", "'abc', longKey", "88d48bad4ff0f4e74f8a79bf94bad626cd6cc6d462db5251698e519ddfde66b2f2c158f5140830a9fab4b588f0aca7dc" },
    { "sha512", "'abc', longKey", "600057e6cba9ce3e078c0ae32f0ba3a786002d1da4853945c899aa7678f932f03c77200044e668ac0ae89029a08"
                                  "cae59b9ed7f93ffed3b39371e4d4f08c3c376" },
    { "md5", "'', ''", "74e6f7298a9c2d168935f58c001bad88" },
    { "sha1", "'', ''", "fbdb1d1b18aa6c08324b7d64b71fb76370690e1d" },
    { "sha256", "'', ''", "b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad" },
    { "sha512", "'', ''", "b936cee86c9f87aa5d3c6f2e84cb5a4239a5fe50480a6ec66b70ab5b1f4ac6730c6c515421b327ec1d69402e53dfb49"
                          "ad7381eb067b338fd7b0cb22247225d47" },
};

struct CryptoGame : public ::testing::Test
{
    // Declared before g because members are built in declaration order and g's initializer takes
    // tree.Game().
    KelTest::TempTree tree; // the game's files and its user data
    HeadlessGame g{tree.Game()};

    void SetUp() override
    {
        // An empty main.lua lets the game start with nothing loaded; kHelpers then defines crypto,
        // mib, longKey and hex for every test of this fixture, and a failed Start stops the test
        // before its body.
        g.Write("main.lua", "");
        ASSERT_TRUE(g.Start());
        g.Run(kHelpers);
    }
};

// The hex digest the openssl command gives for a file; "" when it cannot run.
std::string OpensslDigest(const std::string& algorithm, const std::string& hmacKey, const std::string& file)
{
    // Loading the legacy provider next to the default one keeps md4 available to the command; -r
    // puts the digest first, followed by a space, which is the part the substring below keeps.
    std::string command = "openssl dgst -" + algorithm + " -provider legacy -provider default";
    if (!hmacKey.empty())
    {
        // With a key, dgst prints an HMAC instead of a plain digest.
        command += " -hmac " + hmacKey;
    }
    command += " -r '" + file + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
    {
        return std::string();
    }
    char buffer[256] = "";
    // A failed read, such as a command that printed nothing because stderr is discarded, yields an
    // empty line and so an empty result, which the test takes as openssl being absent.
    const bool read = nullptr != fgets(buffer, sizeof(buffer), pipe);
    pclose(pipe);
    const std::string line = read ? buffer : "";
    return line.substr(0, line.find(' '));
}

} // anonymous namespace

TEST_F(CryptoGame, DigestsAndHmacsEqualTheReferenceValues)
{
    for (const Vector& v : kVectors)
    {
        const std::string call = std::string("crypto.digest(crypto.") + v.algorithm + ", " + v.expression;
        EXPECT_EQ(v.expected, g.Results("return " + call + ")")) << call;
        // Passing true returns raw bytes; hex turns them back into lowercase hex, so both paths
        // must match the same expected string.
        EXPECT_EQ(v.expected, g.Results("return hex(" + call + ", true))")) << call << ", true";
    }
    for (const Vector& v : kHmacVectors)
    {
        const std::string call = std::string("crypto.hmac(crypto.") + v.algorithm + ", " + v.expression;
        EXPECT_EQ(v.expected, g.Results("return " + call + ")")) << call;
        // Here the raw flag is 1 rather than true: any true Lua value selects raw output.
        EXPECT_EQ(v.expected, g.Results("return hex(" + call + ", 1))")) << call << ", 1";
    }
    // The key is the third argument; one value comes back.
    EXPECT_EQ("40 1", g.Results("local r = { crypto.hmac(crypto.sha1, 'data', 'key') } return #r[1], #r"));
    // A raw MD5 digest is 16 bytes, half the 32 hex characters.
    EXPECT_EQ("16", g.Results("return #crypto.digest(crypto.md5, 'x', true)"));
    // A number argument is hashed as its string form, so 123 and '123' give one digest.
    EXPECT_EQ(g.Results("return crypto.digest(crypto.md5, '123')"), g.Results("return crypto.digest(crypto.md5, 123)"));
}

TEST_F(CryptoGame, EveryAlgorithmAgreesWithTheOpensslCommand)
{
    // The same mebibyte goes to a temporary file so that openssl hashes exactly the bytes Lua
    // holds in mib.
    g.Run("local f = assert(io.open(system.pathForFile('mib.bin', system.TemporaryDirectory), 'wb')) "
          "f:write(mib) f:close()");
    const std::string file = g.Eval("system.pathForFile('mib.bin', system.TemporaryDirectory)");
    // An empty sha256 result is taken to mean openssl cannot run here, and the test is skipped
    // rather than failed.
    if (OpensslDigest("sha256", "", file).empty())
    {
        GTEST_SKIP() << "the openssl command is not there";
    }
    // This covers md4 as well, which the fixed vectors check only for 'abc', and every HMAC under
    // a key longer than each block.
    for (const char* algorithm : kAlgorithms)
    {
        const std::string name = algorithm;
        EXPECT_EQ(OpensslDigest(name, "", file), g.Results("return crypto.digest(crypto." + name + ", mib)")) << name;
        // 200 copies of 'k' are the same key as longKey from kHelpers.
        EXPECT_EQ(OpensslDigest(name, std::string(200, 'k'), file),
                  g.Results("return crypto.hmac(crypto." + name + ", mib, longKey)")) << name << " hmac";
    }
    // HMAC-MD4 is a real HMAC: it depends on the key and the data.
    EXPECT_NE(g.Results("return crypto.hmac(crypto.md4, 'a', 'k')"), g.Results("return crypto.hmac(crypto.md4, 'b', 'k')"));
    // Same data, different key: the result must change too.
    EXPECT_NE(g.Results("return crypto.hmac(crypto.md4, 'a', 'k')"), g.Results("return crypto.hmac(crypto.md4, 'a', 'j')"));
}

TEST_F(CryptoGame, AnUnknownAlgorithmLogsAndAnswersNothing)
{
    // A null logged field means only the first returned word is checked, because pcall's message
    // text is not pinned here.
    struct Case { const char* chunk; const char* result; const char* logged; };
    const Case cases[] = {
        { "return select('#', crypto.digest('md5', 'abc'))", "0",
          "ERROR: crypto.digest() unknown message digest algorithm. No bytes returned\n" },
        { "return select('#', crypto.hmac(nil, 'abc', 'key'))", "0",
          "ERROR: crypto.hmac() unknown HMAC digest algorithm. No bytes returned\n" },
        { "return select('#', crypto.digest(system.DocumentsDirectory, 'abc'))", "0",
          "ERROR: crypto.digest() unknown message digest algorithm. No bytes returned\n" },
        { "return pcall(crypto.digest, crypto.md5, {})", "false", nullptr },
        { "return pcall(crypto.hmac, crypto.md5, 'abc')", "false", nullptr },
    };
    for (const Case& c : cases)
    {
        std::string log;
        const std::string result = g.Results(c.chunk, &log);
        // Only the first word is compared: select('#', ...) gives the count of returned values,
        // and pcall's false is followed by its error message.
        EXPECT_EQ(c.result, result.substr(0, result.find(' '))) << c.chunk;
        if (c.logged)
        {
            EXPECT_EQ(c.logged, KelTest::Reports(log)) << c.chunk;
        }
    }
    // With the key left out, the failure names the third argument.
    EXPECT_TRUE(Kel::Test::Contains(g.Results("return pcall(crypto.hmac, crypto.md5, 'abc')"), "bad argument #3"));
}

TEST(Crypto, WithoutTheLegacyProviderMd4IsRefusedAndTheRestWorks)
{
    // mkdtemp replaces the XXXXXX with a unique suffix and creates an empty directory for OpenSSL
    // to search for modules.
    char folder[] = "/tmp/kel-no-modules-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    // The value is copied because the string getenv returns may not stay valid once setenv changes
    // the variable.
    const char* saved = getenv("OPENSSL_MODULES");
    const std::string keep = saved ? saved : "";
    setenv("OPENSSL_MODULES", folder, 1);
    {
        // The game lives in this block so that it is gone before the variable is put back.
        HeadlessGame g;
        g.Write("main.lua", "crypto = require 'crypto'");
        ASSERT_TRUE(g.Start());
        std::string log;
        EXPECT_EQ("0", g.Results("return select('#', crypto.digest(crypto.md4, 'abc'))", &log));
        EXPECT_EQ("ERROR: crypto.digest() md4 is not available on this system\n", KelTest::Reports(log));
        EXPECT_EQ("0", g.Results("return select('#', crypto.hmac(crypto.md4, 'abc', 'key'))", &log));
        EXPECT_EQ("ERROR: crypto.hmac() md4 is not available on this system\n", KelTest::Reports(log));
        // Other algorithms still answer; the value matches the md5 'abc' vector above.
        EXPECT_EQ("900150983cd24fb0d6963f7d28e17f72", g.Results("return crypto.digest(crypto.md5, 'abc')"));
    }
    // Restores the earlier value, or removes the variable if there was none.
    saved ? setenv("OPENSSL_MODULES", keep.c_str(), 1) : unsetenv("OPENSSL_MODULES");
    rmdir(folder);
}

TEST(Crypto, TheServiceAnswersLengthsAndRefusesUnknownAlgorithms)
{
    // The service is used directly, with no game or Lua around it.
    Kel::AppleCrypto crypto;
    // One expected length per index the loop visits; with seven entries, kNumAlgorithms must not
    // exceed seven.
    const unsigned lengths[] = { 16, 16, 20, 28, 32, 48, 64 };
    for (int i = 0; i < MCrypto::kNumAlgorithms; ++i)
    {
        EXPECT_EQ(lengths[i], crypto.GetDigestLength(i)) << i;
    }
    EXPECT_EQ(0u, crypto.GetDigestLength(7));
    EXPECT_EQ(0u, crypto.GetDigestLength(-1));

    unsigned char out[MCrypto::kMaxDigestLength];
    // The 0xAB fill is a marker: after the two refused calls every byte must still hold it,
    // showing that a failure writes nothing to out.
    memset(out, 0xAB, sizeof(out));
    EXPECT_FALSE(crypto.CalculateDigest(7, { "abc", 3 }, out));
    EXPECT_FALSE(crypto.CalculateHMAC(-1, { "k", 1 }, { "abc", 3 }, out));
    for (unsigned char byte : out)
    {
        ASSERT_EQ(0xAB, byte) << "nothing written";
    }
}

TEST(Crypto, AStringPastTwoGibibytesHashesWhole)
{
    // 2^31 + 7 zero bytes: anonymous pages that are only read cost no memory
    // (all of them the one zero page, mapped up front rather than one fault
    // at a time).
    const size_t length = (size_t(1) << 31) + 7;
    void* zeros = mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_POPULATE, -1, 0);
    ASSERT_NE(MAP_FAILED, zeros);
    Kel::AppleCrypto crypto;
    unsigned char out[MCrypto::kMaxDigestLength];
    // The length is passed whole as a size_t; 2^31 + 7 is more than a signed 32-bit count can
    // hold, so the digest matches only if every byte is consumed.
    ASSERT_TRUE(crypto.CalculateDigest(MCrypto::kSHA256, { zeros, length }, out));
    // The mapping is released once the digest is computed; only out is used afterwards.
    munmap(zeros, length);
    // 64 hex digits for the 32-byte SHA-256 digest, plus the terminating NUL.
    char hex[65];
    for (int i = 0; i < 32; ++i)
    {
        // Each call writes two digits and a NUL that the next call overwrites; the last leaves the
        // terminator at hex[64].
        snprintf(hex + 2 * i, 3, "%02x", out[i]);
    }
    // head -c 2147483655 /dev/zero | openssl dgst -sha256
    EXPECT_STREQ("4faf054bcce4f3f1718586ceb36106e28a780ea261ba3c7fc1c8519d048f9b2f", hex);
}
