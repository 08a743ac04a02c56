// HTTPS always verifies its peer: the test CA (given through the extra CA
// file setting) makes the good certificate work; an unknown CA, a
// certificate for another name and an expired one fail with isError and
// status -1. And a request ends with "The request timed out." once no byte
// has moved for its timeout, before the response or inside its body.
#include "tests/Plugins/Network/NetworkTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>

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

// The timeout is the longest time no byte may move: a body that stalls, or
// that trickles with gaps longer than the timeout, ends with the timeout's
// text that long after its last byte (the server notes when it sent each
// block), not seconds later; a body whose bytes keep coming within the
// timeout runs to its end however long it takes, and so does an upload
// that a slow server reads for longer than the timeout, and a header line
// that comes a byte at a time for longer than the timeout (every byte
// counts, not only a whole line), unless it stops.
TEST(NetworkSecure, ARequestTimesOutOnceNoByteHasMovedForItsTimeout)
{
    const char* const kTimedOut = "true\t-1\tThe request timed out.";
    const struct
    {
        const char* name;
        const char* path;
        int timeout;
        int upload; // bytes of a POST body, or 0 for a GET
        const char* ending; // isError, status, a text response or the length of bytes
    } kCases[] = {
        { "stallsInBody", "/trickle?len=10&size=5&n=1", 1, 0, kTimedOut },
        { "stallsInBody2", "/trickle?len=10&size=5&n=1", 2, 0, kTimedOut },
        { "trickles", "/trickle?len=5000&size=1000&n=5&ms=1600", 1, 0, kTimedOut },
        { "beforeHeaders", "/stall?", 1, 0, kTimedOut },
        { "keepsMoving", "/trickle?len=6000&size=1000&n=6&ms=500", 2, 0, "false\t200\t6000" },
        { "slowlyRead", "/slowread?size=131072&ms=100", 1, 2000000, "false\t200\t2000000" },
        { "dripsAHeaderLine", "/headerdrip?len=500&ms=10", 2, 0, "false\t200\tdripped" },
        { "stallsInAHeaderLine", "/headerdrip?len=500&ms=10&stop=100", 2, 0, kTimedOut },
    };
    std::string calls;
    for (const auto& c : kCases)
    {
        calls += std::string("idle(\"") + c.name + "\", \"" + c.path + "\", " + std::to_string(c.timeout) + ", " +
            std::to_string(c.upload) + ")\n";
    }
    TestHttpServer server;
    ASSERT_FALSE(server.port.empty());
    NetworkGame game;
    const NetworkRun run = game.Run(server.port, R"lua(
local socket = require "socket"
function idle(name, path, timeout, upload)
	expect(1)
	local started = socket.gettime()
	local params = { timeout = timeout }
	if upload > 0 then params.body, params.bodyType = string.rep("u", upload), "binary" end
	network.request(BASE .. path .. "&tag=" .. name, upload > 0 and "POST" or "GET", function(e)
		out(name, e.isError, e.status, e.responseType == "text" and e.response or #e.response,
			string.format("%.3f\t%.3f", started, socket.gettime()))
		done()
	end, params)
end
)lua" + calls, 30);
    EXPECT_EQ(0, run.status) << run.output;
    const std::string writes = server.Writes();
    for (const auto& c : kCases)
    {
        const std::string seen = run.Out(c.name);
        double started = 0.0, ended = 0.0;
        const bool read = 0 == seen.find(std::string(c.ending) + "\t") &&
            2 == sscanf(seen.c_str() + strlen(c.ending), "\t%lf\t%lf", &started, &ended);
        EXPECT_TRUE(read) << c.name << ": " << seen << "\n" << run.output;
        if (!read || 0 != strcmp(kTimedOut, c.ending))
        {
            continue;
        }
        // The last byte: the server's last block before the end, or else the request.
        double last = started;
        std::istringstream lines(writes);
        std::string tag;
        double at = 0.0;
        while (lines >> tag >> at)
        {
            if (tag == c.name && at > last && at <= ended)
            {
                last = at;
            }
        }
        EXPECT_GE(ended - last, c.timeout - 0.2) << c.name << ": " << seen << "\n" << writes;
        EXPECT_LE(ended - last, c.timeout + 1.5) << c.name << ": " << seen << "\n" << writes;
    }
}

} // namespace
