// A game run by the zolvin player requires the plugins by name (found among
// the player's exported symbols) and makes HTTPS requests to local servers
// whose certificates a test CA made by the openssl command signs.
#include "tests/Plugins/PluginTestSupport.h"
#include "tests/Plugins/LinkedPluginState.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <thread>

using namespace KelTest;

namespace {

// One TLS server on 127.0.0.1 (Python's ssl), serving "hello over tls" to
// every request until the test stops it (300 s at most); it logs handshakes
// and request lines.
const char kServer[] = R"py(
import os, socket, ssl, sys, time
cert, key, portfile, logfile = sys.argv[1:5]
ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
ctx.load_cert_chain(cert, key)
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen(8)
s.settimeout(300)
with open(portfile + ".tmp", "w") as f:
    f.write(str(s.getsockname()[1]))
os.rename(portfile + ".tmp", portfile)
log = open(logfile, "a", buffering=1)
deadline = time.time() + 300
while time.time() < deadline:
    try:
        c, _ = s.accept()
    except socket.timeout:
        break
    try:
        c.settimeout(10)
        t = ctx.wrap_socket(c, server_side=True)
        log.write("handshake\n")
        data = b""
        while b"\r\n\r\n" not in data:
            chunk = t.recv(4096)
            if not chunk:
                break
            data += chunk
        if data:
            log.write("request " + data.split(b"\r\n")[0].decode() + "\n")
            body = b"hello over tls"
            t.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\nConnection: close\r\n\r\n" % len(body) + body)
        t.close()
    except Exception as e:
        log.write("error %s\n" % e)
)py";

// The class starts the Python TLS server in the background with certificate, key, port and log
// files that share the base path `folder/name`. The constructor waits for the port to appear, and
// the destructor sends SIGTERM to the saved process id.
class TlsServer
{
public:
    TlsServer(const Kel::Test::GameFolder& folder, const std::string& name) : fDir(folder.Path() + "/" + name)
    {
        // `& echo $!` runs Python in the background and prints its PID; the server's own output is
        // redirected, so `Output` captures only the PID.
        const std::string command = "python3 " + folder.Path() + "/server.py " + fDir + ".crt " + fDir + ".key "
            + fDir + ".port " + fDir + ".log > /dev/null 2>&1 & echo $!";
        // `atoi` yields 0 on unreadable output, and the destructor then sends no signal.
        fPid = atoi(Kel::Test::Output(command).c_str());
        // A loaded machine may take seconds to start Python: wait up to a minute.
        for (int i = 0; i < 1200 && port.empty(); ++i)
        {
            std::ifstream in(fDir + ".port");
            // The server writes the port to a temporary file and renames it, so a read never sees
            // a partial number. The loop runs up to 1200 times 50 ms, which is 60 s.
            std::getline(in, port);
            if (port.empty())
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
    }
    ~TlsServer()
    {
        if (fPid > 0)
        {
            kill(fPid, SIGTERM);
        }
    }
    // The server opens its log line-buffered, so each handshake and request line is on disk as
    // soon as it is written.
    std::string Log() const
    {
        std::ifstream in(fDir + ".log");
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // `port` stays empty if the server did not start in time, which the test asserts against.
    std::string port;

private:
    std::string fDir;
    int fPid = -1;
};

TEST(SecureRequestGame, HttpsVerifiesThePeerAndThatItsCertificateNamesTheHost)
{
    PluginGame game;
    Kel::Test::GameFolder keys;
    keys.Write("server.py", kServer);
    // A test CA, a server certificate for localhost and 127.0.0.1, and one
    // that names another host.
    const std::string d = keys.Path();
    // This makes a self-signed CA, then for "good" and "other" a key, a CSR with CN=localhost, a
    // subjectAltName file and a certificate signed by the CA. `|| exit 1` stops at the first
    // failure, so "made" is printed only when every step succeeded.
    const std::string made = Kel::Test::Output(
        "cd " + d + " && openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.crt -days 2"
        " -subj /CN=Zolvin-Test-CA 2>/dev/null"
        " && for h in 'good DNS:localhost,IP:127.0.0.1' 'other DNS:elsewhere.example'; do set -- $h;"
        " openssl req -newkey rsa:2048 -nodes -keyout $1.key -out $1.csr -subj /CN=localhost 2>/dev/null &&"
        " printf 'subjectAltName=%s\\n' $2 > $1.ext &&"
        " openssl x509 -req -in $1.csr -CA ca.crt -CAkey ca.key -CAcreateserial -days 2 -extfile $1.ext"
        " -out $1.crt 2>/dev/null || exit 1; done && echo made");
    ASSERT_EQ("made\n", made);
    TlsServer good(keys, "good");
    TlsServer other(keys, "other");
    ASSERT_FALSE(good.port.empty());
    ASSERT_FALSE(other.port.empty());

    // The CA path and both ports are prepended as Lua locals. The "system CAs" request passes no
    // `cafile`, so the test CA is not among those it trusts.
    game.SetMainFile("local CA, GOOD, OTHER = '" + d + "/ca.crt', " + good.port + ", " + other.port + "\n" + R"lua(
        local openssl = require "plugin.openssl"
        print("bn", type(openssl.bn), type(package.preload.plugin_luasec_https))
        -- The native modules are also at the global paths of their names.
        local loaded = package.loaded
        print("globals", openssl == loaded.openssl, openssl.bn == loaded["openssl.bn"],
              plugin_luasec_ssl.core == loaded["plugin_luasec_ssl.core"],
              plugin_luasec_ssl.context == loaded["plugin_luasec_ssl.context"],
              plugin_luasec_ssl.x509 == loaded["plugin_luasec_ssl.x509"])
        local https = require "plugin_luasec_https"
        local ltn12 = require "ltn12"
        local function get(url, params)
            local parts = {}
            params = params or {}
            params.url = url
            params.sink = ltn12.sink.table(parts)
            local ok, code = https.request(params)
            return ok and table.concat(parts) or ok, code
        end
        print("with the CA", get("https://localhost:" .. GOOD .. "/hello", { cafile = CA }))
        print("by address", get("https://127.0.0.1:" .. GOOD .. "/hello", { cafile = CA }))
        print("system CAs", https.request("https://localhost:" .. GOOD .. "/hello"))
        print("other host", get("https://localhost:" .. OTHER .. "/hello", { cafile = CA }))
        print("verify none", get("https://localhost:" .. OTHER .. "/none", { verify = "none" }))
        local utf8, bit = require "plugin.utf8", require "plugin.bit"
        require "plugin.pack"
        print("others", utf8.len("h\195\169"), bit.bxor(5, 3), #string.pack("i", 1), require "pack")
    )lua");
    const Kel::Test::RunResult r = RunPlayer(game.Path(), 1);
    EXPECT_EQ(0, r.status) << r.output;
    const std::string& out = r.output;
    // `print` separates values with tabs, so each expectation is a tab-joined substring of the
    // player's output.
    auto has = [&out](const std::string& text) { return std::string::npos != out.find(text); };
    EXPECT_TRUE(has("bn\ttable\tfunction")) << out;
    EXPECT_TRUE(has("globals\ttrue\ttrue\ttrue\ttrue\ttrue")) << out;
    EXPECT_TRUE(has("with the CA\thello over tls\t200")) << out;
    EXPECT_TRUE(has("by address\thello over tls\t200")) << out;
    EXPECT_TRUE(has("system CAs\tnil\t")) << out;
    EXPECT_TRUE(has("certificate verify failed")) << out;
    // The "other" certificate is signed by the test CA, but its subjectAltName names only
    // elsewhere.example, so the request to localhost is refused.
    EXPECT_TRUE(has("other host\tnil\tcertificate does not name the host 'localhost'")) << out;
    EXPECT_TRUE(has("verify none\thello over tls\t200")) << out;
    // "h\195\169" is 'h' plus one two-byte UTF-8 sequence, so its length is 2. 5 xor 3 is 6, "i"
    // packs 4 bytes, and `require "pack"` returns true.
    EXPECT_TRUE(has("others\t2\t6\t4\ttrue")) << out;
    // The refused host got no byte of a request; the unverified call did.
    const std::string otherLog = other.Log();
    // The handshake with the refused host happens, but only the "verify none" request reaches the
    // server.
    EXPECT_EQ(1u, Kel::Test::Count(otherLog, "request ")) << otherLog;
    EXPECT_TRUE(std::string::npos != otherLog.find("request GET /none")) << otherLog;
    // The good server gets the "with the CA" and "by address" requests; the "system CAs" call
    // fails verification and sends none.
    EXPECT_EQ(2u, Kel::Test::Count(good.Log(), "request GET /hello")) << good.Log();
}

} // namespace
