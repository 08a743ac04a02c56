// LuaSocket's socket.http asked for https addresses by a game: the request
// goes through the bundled LuaSec, verifying the server as LuaSec's own
// https module does, and a request that fails answers nil and the message
// instead of raising.
#include "tests/Plugins/Network/NetworkTestSupport.h"

#include <gtest/gtest.h>

using namespace KelTest;

namespace {

// socket.http blocks: the game asks from its main chunk and ends.
const char kRequests[] = R"lua(
local http = require "socket.http"
local ltn12 = require "ltn12"
-- A request of the table form; the body's first 16 bytes.
local function get(url, extra)
    local parts = {}
    local request = { url = url, sink = ltn12.sink.table(parts) }
    for k, v in pairs(extra or {}) do request[k] = v end
    local ok, code = http.request(request)
    return tostring(ok), tostring(code), table.concat(parts):sub(1, 16)
end
local function answer(...)
    local values = { ... }
    for i = 1, select("#", ...) do values[i] = tostring(values[i]) end
    return unpack(values)
end
out("good", get("https://127.0.0.1:" .. GOOD .. "/echo?good", { cafile = CA }))
out("by name", get("https://localhost:" .. GOOD .. "/echo?name", { cafile = CA }))
out("post", get("https://127.0.0.1:" .. GOOD .. "/echo?post", { cafile = CA, method = "POST",
    source = ltn12.source.string("a=1"), headers = { ["content-length"] = 3 } }))
-- The string form verifies against the system's CAs, which do not know
-- the test CA.
out("system CAs", answer(http.request("https://127.0.0.1:" .. GOOD .. "/echo?system")))
out("other name", answer(http.request{ url = "https://127.0.0.1:" .. WRONG .. "/echo?wrong", cafile = CA }))
out("refused", answer(http.request("https://127.0.0.1:" .. CLOSED .. "/")))
out("plain", get("http://127.0.0.1:" .. PLAIN .. "/echo?plain"))
native.requestExit()
)lua";

TEST(SocketHttps, AGamesHttpsRequestsGoThroughTheBundledLuaSecAndFailWithNilAndAMessage)
{
    TestCertificates certs;
    ASSERT_TRUE(certs.ok);
    TestHttpServer good(certs.Path("good.crt"), certs.Path("good.key"));
    TestHttpServer wrong(certs.Path("wrong.crt"), certs.Path("wrong.key"));
    TestHttpServer plain;
    ASSERT_FALSE(good.port.empty());
    ASSERT_FALSE(wrong.port.empty());
    ASSERT_FALSE(plain.port.empty());
    // A port nothing listens on: a server stopped at once.
    std::string closed;
    {
        TestHttpServer gone;
        closed = gone.port;
    }
    ASSERT_FALSE(closed.empty());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    NetworkGame game;
    const std::string globals = "GOOD, WRONG, PLAIN, CLOSED, CA = " + good.port + ", " + wrong.port + ", " + plain.port
        + ", " + closed + ", '" + certs.CA() + "'\n";
    const NetworkRun run = game.Run(good.port, globals + kRequests, 60, "", "https");
    EXPECT_EQ(0, run.status) << run.output;
    EXPECT_FALSE(run.Has("module 'ssl.https' not found")) << run.output;
    EXPECT_EQ("1\t200\t{\"method\": \"GET\"", run.Out("good")) << run.output;
    EXPECT_EQ("1\t200\t{\"method\": \"GET\"", run.Out("by name")) << run.output;
    EXPECT_EQ("1\t200\t{\"method\": \"POST", run.Out("post")) << run.output;
    EXPECT_EQ("nil\tcertificate verify failed", run.Out("system CAs").substr(0, 29)) << run.output;
    EXPECT_EQ("nil\tcertificate does not name the host '127.0.0.1'", run.Out("other name")) << run.output;
    EXPECT_EQ("nil\tconnection refused", run.Out("refused")) << run.output;
    EXPECT_EQ("1\t200\t{\"method\": \"GET\"", run.Out("plain")) << run.output;

    // Only the verified requests reached a server.
    EXPECT_EQ("GET /echo?good\nGET /echo?name\nPOST /echo?post\n", good.Requests());
    EXPECT_EQ("", wrong.Requests());
}

} // namespace
