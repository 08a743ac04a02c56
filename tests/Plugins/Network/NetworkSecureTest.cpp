// HTTPS always verifies its peer: the test CA (given through the extra CA
// file setting) makes the good certificate work; an unknown CA, a
// certificate for another name and an expired one fail with isError and
// status -1. And a server that never answers ends a request with "The
// request timed out." after its timeout.
#include "tests/Plugins/Network/NetworkTestSupport.h"

#include <gtest/gtest.h>

using namespace KelTest;

namespace {

const char kSecure[] = R"lua(
local function get(name, port)
	expect(1)
	network.request("https://127.0.0.1:" .. port .. "/echo?" .. name, "GET", function(e)
		out(name, e.isError, e.status, e.isError and "" or e.response:sub(1, 16))
		done()
	end)
end
get("good", GOOD)
get("unknown", UNKNOWN)
get("wrong", WRONG)
get("expired", EXPIRED)
expect(1)
network.request("https://127.0.0.1:" .. UNKNOWN .. "/echo?debug", "GET", function(e)
	out("debug", e.debug.isDebug, e.debug.errorMessage == e.response and #e.response > 0)
	done()
end, { debug = true })
)lua";

TEST(NetworkSecure, TheCertificateIsAlwaysVerified)
{
    TestCertificates certs;
    ASSERT_TRUE(certs.ok);
    TestHttpServer good(certs.Path("good.crt"), certs.Path("good.key"));
    TestHttpServer unknown(certs.Path("unknown.crt"), certs.Path("unknown.key"));
    TestHttpServer wrong(certs.Path("wrong.crt"), certs.Path("wrong.key"));
    TestHttpServer expired(certs.Path("expired.crt"), certs.Path("expired.key"));
    for (const TestHttpServer* s : { &good, &unknown, &wrong, &expired })
    {
        ASSERT_FALSE(s->port.empty());
    }
    NetworkGame game;
    const std::string ports = "GOOD, UNKNOWN, WRONG, EXPIRED = " + good.port + ", " + unknown.port + ", " +
        wrong.port + ", " + expired.port + "\n";
    const NetworkRun run = game.Run(good.port, ports + kSecure, 60, "ZOLVIN_EXTRA_CA_FILE=" + certs.CA());
    EXPECT_EQ(0, run.status) << run.output;
    EXPECT_EQ("false\t200\t{\"method\": \"GET\"", run.Out("good")) << run.output;
    for (const char* name : { "unknown", "wrong", "expired" })
    {
        EXPECT_EQ("true\t-1\t", run.Out(name)) << name << "\n" << run.output;
    }
    EXPECT_EQ("true\ttrue", run.Out("debug")) << run.output;
    // The refused servers never saw a request.
    EXPECT_EQ("", unknown.Requests());
    EXPECT_EQ("", wrong.Requests());
    EXPECT_EQ("", expired.Requests());
}

TEST(NetworkSecure, WithoutTheTestCATheGoodServerIsRefusedToo)
{
    TestCertificates certs;
    ASSERT_TRUE(certs.ok);
    TestHttpServer good(certs.Path("good.crt"), certs.Path("good.key"));
    ASSERT_FALSE(good.port.empty());
    NetworkGame game;
    const NetworkRun run = game.Run(good.port, std::string("GOOD, UNKNOWN, WRONG, EXPIRED = ") + good.port +
                                        ", 1, 1, 1\n" + kSecure);
    EXPECT_EQ("true\t-1\t", run.Out("good")) << run.output;
}

// GET and POST to a server that accepts and never answers, with a 2 s
// timeout: both end with the timeout's text, not before 2 s and well
// before the default 30 s.
const char kTimeouts[] = R"lua(
local function stall(name, method, params)
	expect(1)
	local started = system.getTimer()
	network.request(BASE .. "/stall?" .. name, method, function(e)
		out(name, e.isError, e.status, e.response, string.format("%.1f", (system.getTimer() - started) / 1000))
		done()
	end, params)
end
stall("get", "GET", { timeout = 2 })
stall("post", "POST", { timeout = 2, body = "x=1" })
stall("huge", "GET", { timeout = 1e300 })
timer.performWithDelay(8000, function() out("hugeStillWaiting", "yes") done() end)
)lua";

TEST(NetworkSecure, AServerThatNeverAnswersTimesOut)
{
    TestHttpServer server;
    ASSERT_FALSE(server.port.empty());
    NetworkGame game;
    const NetworkRun run = game.Run(server.port, kTimeouts, 60);
    EXPECT_EQ(0, run.status) << run.output;
    for (const char* name : { "get", "post" })
    {
        const std::string seen = run.Out(name);
        EXPECT_EQ(0u, seen.find("true\t-1\tThe request timed out.\t")) << name << "\n" << run.output;
        const double seconds = atof(seen.substr(seen.rfind('\t') + 1).c_str());
        EXPECT_GE(seconds, 1.9) << seen;
        EXPECT_LT(seconds, 25.0) << seen; // a loaded machine may be late, never 30 s late
    }
    // A huge timeout is clamped, not turned into garbage that ends at once.
    EXPECT_EQ("yes", run.Out("hugeStillWaiting")) << run.output;
    EXPECT_EQ("(none)", run.Out("huge")) << run.output;
}

} // namespace
