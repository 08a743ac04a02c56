// The events of running requests (phases by direction, the progress
// throttle, requestIds, cancel, also from inside the request's own events),
// how bodies become text or bytes (coded bodies arrive decoded), and the
// response headers, every value of a repeated one kept.
#include "tests/Plugins/Network/NetworkTestSupport.h"

#include <gtest/gtest.h>

using namespace KelTest;

namespace {

std::string Repeat(const std::string& s, int n)
{
    std::string r;
    for (int i = 0; i < n; ++i)
    {
        r += s;
    }
    return r;
}

const char kEvents[] = R"lua(
local function hex(s) return (s:gsub(".", function(c) return string.format("%02x", c:byte()) end)) end
-- A download against a 100 ms drip of 25 bytes: began (status known),
-- throttled progress, ended.
expect(1)
local phases, progress = {}, 0
local dripStarted = system.getTimer()
local dripId
dripId = network.request(BASE .. "/drip?n=25&ms=100", "GET", function(e)
	if e.requestId ~= dripId then out("drip", "requestId differs") end
	if e.phase == "progress" then
		progress = progress + 1
	else
		phases[#phases + 1] = e.phase .. ":" .. e.status .. ":" .. e.bytesEstimated
	end
	if e.phase == "ended" then
		out("drip", table.concat(phases, " "), progress, e.bytesTransferred, e.response == string.rep("d", 25))
		out("dripSeconds", (system.getTimer() - dripStarted) / 1000)
		done()
	end
end, { progress = "download" })

-- No progress asked: "ended" only.
expect(1)
local plain = {}
network.request(BASE .. "/drip?n=5&ms=50", "GET", function(e)
	plain[#plain + 1] = e.phase
	if e.phase == "ended" then out("plain", table.concat(plain, " ")) done() end
end)

-- Upload: "began" with the body size before request returns, then ended.
expect(1)
local upload = {}
local returned = false
network.request(BASE .. "/echo?up", "POST", function(e)
	upload[#upload + 1] = e.phase .. ":" .. e.status .. ":" .. e.bytesEstimated .. ":" .. tostring(returned)
	if e.phase == "ended" then out("upload", upload[1], upload[#upload]) done() end
end, { body = string.rep("u", 5000), progress = "upload" })
returned = true

-- Cancel in the middle of a drip: nothing more arrives; true both times.
expect(1)
local cancelled = { events = 0 }
local cancelId
cancelId = network.request(BASE .. "/drip?n=30&ms=100", "GET", function(e)
	cancelled.events = cancelled.events + 1
	if e.phase == "progress" and not cancelled.first then
		cancelled.first = true
		cancelled.one = network.cancel(e.requestId)
		cancelled.two = network.cancel(cancelId)
		cancelled.at = cancelled.events
		timer.performWithDelay(1500, function()
			out("cancel", cancelled.one, cancelled.two, cancelled.events - cancelled.at)
			done()
		end)
	end
end, { progress = "download" })

-- A table listener, and status codes that are no failure.
expect(1)
network.request(BASE .. "/status?code=404", "GET", { networkRequest = function(self, e)
	out("404", e.status, e.isError, e.response)
	done()
end })

-- Redirects: followed (the final response's headers), or not.
expect(2)
local typed = BASE .. "/typed?ct=application/json&b=" .. hex("{}")
network.request(BASE .. "/redirect?code=302&to=" .. typed:gsub("[&=?:/]", function(c) return string.format("%%%02X", c:byte()) end), "GET", function(e)
	out("followed", e.status, e.responseHeaders["Content-Type"], e.response)
	done()
end)
network.request(BASE .. "/redirect?code=302&to=/echo", "GET", function(e)
	out("notFollowed", e.status, e.response)
	done()
end, { handleRedirects = false })
)lua";

TEST(NetworkEvents, PhasesThrottleRequestIdsAndCancel)
{
    TestHttpServer server;
    ASSERT_FALSE(server.port.empty());
    NetworkGame game;
    const NetworkRun run = game.Run(server.port, kEvents);
    EXPECT_EQ(0, run.status) << run.output;
    // 2.5 s (longer on a loaded machine) of bytes every 100 ms: at most one
    // progress event a second, where 25 came.
    const std::string drip = run.Out("drip");
    EXPECT_EQ(0u, drip.find("began:200:25 ended:200:25\t")) << run.output;
    const int progress = atoi(drip.substr(drip.find('\t') + 1).c_str());
    const double seconds = atof(run.Out("dripSeconds").c_str());
    EXPECT_GE(seconds, 2.4) << run.output;
    EXPECT_GE(progress, 1) << drip;
    EXPECT_LE(progress, (int)seconds + 1) << drip << " in " << seconds << " s";
    EXPECT_NE(std::string::npos, drip.find("\t25\ttrue")) << drip;
    EXPECT_EQ("ended", run.Out("plain")) << run.output;
    EXPECT_EQ("began:-1:5000:false\tended:200:5000:true", run.Out("upload")) << run.output;
    EXPECT_EQ("true\ttrue\t0", run.Out("cancel")) << run.output;
    EXPECT_EQ("404\tfalse\tstatus 404", run.Out("404")) << run.output;
    EXPECT_EQ("200\tapplication/json\t{}", run.Out("followed")) << run.output;
    EXPECT_EQ("302\tmoved", run.Out("notFollowed")) << run.output;
    EXPECT_FALSE(run.Has("requestId differs")) << run.output;
}

// Bodies: charset by protocol, content and default; bytes for binary
// types and for text that does not decode; text ends at a zero.
const char kBodies[] = R"lua(
local function hex(s) return (s:gsub(".", function(c) return string.format("%02x", c:byte()) end)) end
local function esc(s) return (s:gsub("[^%w]", function(c) return string.format("%%%02X", c:byte()) end)) end
local function get(name, ct, body)
	expect(1)
	network.request(BASE .. "/typed?ct=" .. esc(ct) .. "&b=" .. hex(body), "GET", function(e)
		local d = e.debug or {}
		out(name, e.responseType, hex(e.response), tostring(d.charset), tostring(d.charsetSource))
		done()
	end, { debug = true })
end
get("json", "application/json", '{"a":"\195\169"}')
-- Only a 7-bit prefix of 1000 bytes is searched: the letter comes after it.
get("metaLatin1", "text/html", '<meta charset="ISO-8859-1">' .. string.rep(" ", 1000) .. "\233")
get("protocolWins", "text/html; charset=ISO-8859-1", '<meta charset="UTF-8">\233')
get("png", "image/png", "\137PNG\r\n\26\n\0\1")
get("badUtf8", "text/plain", "ab\255")
get("zeroEnds", "text/plain", "ab\0cd")
get("unknownCharset", "text/plain; charset=no-such-set", "ok")
)lua";

TEST(NetworkEvents, BodiesBecomeTextOrBytes)
{
    TestHttpServer server;
    ASSERT_FALSE(server.port.empty());
    NetworkGame game;
    const NetworkRun run = game.Run(server.port, kBodies);
    EXPECT_EQ(0, run.status) << run.output;
    const struct
    {
        const char* name;
        std::string seen;
    } kCases[] = {
        { "json", "text\t7b2261223a22c3a9227d\tUTF-8\timplicit" },
        { "metaLatin1", "text\t3c6d65746120636861727365743d2249534f2d383835392d31223e" + Repeat("20", 1000) +
                         "c3a9\tISO-8859-1\tcontent" },
        { "protocolWins", "text\t3c6d65746120636861727365743d225554462d38223ec3a9\tISO-8859-1\tprotocol" },
        { "png", "binary\t89504e470d0a1a0a0001\tnil\tnil" },
        { "badUtf8", "binary\t6162ff\tUTF-8\timplicit" },
        { "zeroEnds", "text\t6162\tUTF-8\timplicit" },
        { "unknownCharset", "text\t6f6b\tno-such-set\tprotocol" },
    };
    for (const auto& c : kCases)
    {
        EXPECT_EQ(c.seen, run.Out(c.name)) << c.name << "\n" << run.output;
    }
}

// Each listener cancels its own request inside one of its events (both
// calls answer true; nothing more arrives) and then starts another request
// from there, which runs as any other: the request that was being
// dispatched must not be ended twice, nor take the new one with it.
const char kCancelInside[] = R"lua(
local function followUp(name)
	expect(1)
	network.request(BASE .. "/echo?after-" .. name, "GET", function(e)
		if e.phase == "ended" then out("after " .. name, e.status) done() end
	end)
end
local function cancelAt(name, phase, url, method, params)
	expect(1)
	local seen, cancelled = {}, false
	network.request(url, method, function(e)
		seen[#seen + 1] = e.phase
		if e.phase == phase and not cancelled then
			cancelled = true
			out("cancel " .. name, network.cancel(e.requestId), network.cancel(e.requestId))
			followUp(name)
			timer.performWithDelay(1500, function() out(name, seen[1], seen[#seen], #seen) done() end)
		end
	end, params)
end
cancelAt("ended", "ended", BASE .. "/echo?plain", "GET")
cancelAt("endedFailed", "ended", "http://127.0.0.1:1/", "GET")
cancelAt("endedDownload", "ended", BASE .. "/bytes?n=1000", "GET",
	{ progress = "download", response = { filename = "kept.bin", baseDirectory = system.DocumentsDirectory } })
cancelAt("uploadBegan", "began", BASE .. "/echo?upload", "POST", { body = "x", progress = "upload" })
cancelAt("downloadBegan", "began", BASE .. "/drip?n=20&ms=50", "GET", { progress = "download" })
cancelAt("downloadProgress", "progress", BASE .. "/drip?n=20&ms=50", "GET", { progress = "download" })
)lua";

TEST(NetworkEvents, AListenerCancelsItsOwnRequestInAnyPhase)
{
    TestHttpServer server;
    ASSERT_FALSE(server.port.empty());
    NetworkGame game;
    const NetworkRun run = game.Run(server.port, kCancelInside);
    EXPECT_EQ(0, run.status) << run.output;
    const struct
    {
        const char* name;
        const char* seen; // first phase, last phase, events
    } kCases[] = {
        { "ended", "ended\tended\t1" },
        { "endedFailed", "ended\tended\t1" },
        { "uploadBegan", "began\tbegan\t1" },
        { "downloadBegan", "began\tbegan\t1" },
        { "downloadProgress", "began\tprogress\t2" },
    };
    for (const auto& c : kCases)
    {
        EXPECT_EQ("true\ttrue", run.Out(std::string("cancel ") + c.name)) << c.name << "\n" << run.output;
        EXPECT_EQ(c.seen, run.Out(c.name)) << c.name << "\n" << run.output;
        EXPECT_EQ("200", run.Out(std::string("after ") + c.name)) << c.name << "\n" << run.output;
    }
    // Cancelled after its end, the download keeps the file it wrote.
    EXPECT_EQ("true\ttrue", run.Out("cancel endedDownload")) << run.output;
    EXPECT_EQ(0u, run.Out("endedDownload").find("began\tended\t")) << run.output;
    EXPECT_EQ("200", run.Out("after endedDownload")) << run.output;
    EXPECT_EQ(1000u, ReadFile(run.documents + "/kept.bin").size()) << run.output;
}

// A header sent more than once keeps every value, in the events of the
// response ("began" of a download) and of its end: joined with ", ", and
// Set-Cookie lines, whose values hold commas of their own, with a line feed.
// Names that differ only in case are one header, named as first written.
const char kRepeatedHeaders[] = R"lua(
local function esc(s) return (s:gsub("[^%w]", function(c) return string.format("%%%02X", c:byte()) end)) end
local lines = { "X-Twice:one", "Set-Cookie:a=1; Expires=Wed, 21 Oct 2037 07:28:00 GMT; Path=/", "x-twice:two, three",
	"X-Once:only", "set-cookie:b=2" }
local query = {}
for i, line in ipairs(lines) do query[i] = "h=" .. esc(line) end
local function show(h)
	local function v(name) return (tostring(h[name]):gsub("\n", "|")) end
	return v("X-Twice"), v("x-twice"), v("Set-Cookie"), v("set-cookie"), v("X-Once")
end
expect(1)
network.request(BASE .. "/headers?" .. table.concat(query, "&"), "GET", function(e)
	out(e.phase, show(e.responseHeaders))
	if e.phase == "ended" then done() end
end, { progress = "download" })
)lua";

TEST(NetworkEvents, ARepeatedResponseHeaderKeepsEveryValue)
{
    TestHttpServer server;
    ASSERT_FALSE(server.port.empty());
    NetworkGame game;
    const NetworkRun run = game.Run(server.port, kRepeatedHeaders);
    EXPECT_EQ(0, run.status) << run.output;
    const std::string expected =
        "one, two, three\tnil\ta=1; Expires=Wed, 21 Oct 2037 07:28:00 GMT; Path=/|b=2\tnil\tonly";
    EXPECT_EQ(expected, run.Out("began")) << run.output;
    EXPECT_EQ(expected, run.Out("ended")) << run.output;
}

// Header names arrive in their usual spelling whatever case the server
// wrote them in (in lower case, as HTTP/2 writes every name): each word
// capitalised, the standard names spelled otherwise as they are spelled; a
// header sent twice stays one, its values joined.
TEST(NetworkEvents, ResponseHeaderNamesArriveInTheirUsualSpelling)
{
    const struct
    {
        const char* sent; // header lines, "" for the server's own
        const char* name; // the key the game reads
        const char* value;
    } kCases[] = {
        { "", "Content-Type", "text/plain" },
        { "", "Content-Length", "7" },
        { "etag:\"v1\"", "ETag", "\"v1\"" },
        { "www-authenticate:Basic realm=x", "WWW-Authenticate", "Basic realm=x" },
        { "content-md5:Q2hlY2s=", "Content-MD5", "Q2hlY2s=" },
        { "x-xss-protection:0", "X-XSS-Protection", "0" },
        { "last-modified:Wed, 21 Oct 2037 07:28:00 GMT", "Last-Modified", "Wed, 21 Oct 2037 07:28:00 GMT" },
        { "ACCESS-CONTROL-ALLOW-ORIGIN:*", "Access-Control-Allow-Origin", "*" },
        { "x-game-build:42", "X-Game-Build", "42" },
        { "cache-control:no-cache|Cache-Control:no-store", "Cache-Control", "no-cache, no-store" },
        { "set-cookie:a=1|set-cookie:b=2", "Set-Cookie", "a=1|b=2" },
    };
    std::string lines, names;
    for (const auto& c : kCases)
    {
        if (*c.sent)
        {
            lines += std::string(lines.empty() ? "" : "|") + c.sent;
        }
        names += std::string(names.empty() ? "" : ", ") + "\"" + c.name + "\"";
    }
    TestHttpServer server;
    ASSERT_FALSE(server.port.empty());
    NetworkGame game;
    const NetworkRun run = game.Run(server.port, R"lua(
local function esc(s) return (s:gsub("[^%w]", function(c) return string.format("%%%02X", c:byte()) end)) end
local query = { "lower=1" }
for line in ([==[)lua" + lines + R"lua(|]==]):gmatch("([^|]*)|") do query[#query + 1] = "h=" .. esc(line) end
expect(1)
network.request(BASE .. "/headers?" .. table.concat(query, "&"), "GET", function(e)
	local names, count = { )lua" + names + R"lua( }, 0
	for _, name in ipairs(names) do out("header " .. name, (tostring(e.responseHeaders[name]):gsub("\n", "|"))) end
	for name in pairs(e.responseHeaders) do count = count + 1 end
	out("count", count)
	done()
end)
)lua");
    EXPECT_EQ(0, run.status) << run.output;
    for (const auto& c : kCases)
    {
        EXPECT_EQ(c.value, run.Out(std::string("header ") + c.name)) << c.name << "\n" << run.output;
    }
    EXPECT_EQ(std::to_string(sizeof kCases / sizeof kCases[0]), run.Out("count")) << "no other spelling is left";
}

// A body sent with a content coding arrives decoded, as text or in the
// response file, whether the game's Accept-Encoding header asked for the
// coding or the client offered it; the headers still say how it was sent.
const char kCodedBodies[] = R"lua(
local function hex(s) return (s:gsub(".", function(c) return string.format("%02x", c:byte()) end)) end
TEXT = string.rep('{"word":"caf\195\169"}', 50)
local url = BASE .. "/coded?ct=application/json&b=" .. hex(TEXT)
local function get(name, accept, params)
	expect(1)
	params = params or {}
	params.headers = accept and { ["Accept-Encoding"] = accept } or nil
	network.request(url, "GET", function(e)
		local body = e.response
		if type(body) == "table" then
			local f = io.open(body.fullPath, "rb")
			body = f:read("*a")
			f:close()
		end
		out(name, e.status, e.responseType, tostring(e.responseHeaders["Content-Encoding"]), body == TEXT)
		done()
	end, params)
end
get("gzip", "gzip")
get("deflate", "deflate")
get("gzipPreferred", "br;q=0, gzip, deflate")
get("identity", "identity")
get("offered", nil)
get("download", "gzip", { response = { filename = "decoded.json", baseDirectory = system.DocumentsDirectory } })
)lua";

TEST(NetworkEvents, CodedBodiesArriveDecoded)
{
    TestHttpServer server;
    ASSERT_FALSE(server.port.empty());
    NetworkGame game;
    const NetworkRun run = game.Run(server.port, kCodedBodies);
    EXPECT_EQ(0, run.status) << run.output;
    const struct
    {
        const char* name;
        const char* seen;
    } kCases[] = {
        { "gzip", "200\ttext\tgzip\ttrue" },
        { "deflate", "200\ttext\tdeflate\ttrue" },
        { "gzipPreferred", "200\ttext\tgzip\ttrue" },
        { "identity", "200\ttext\tnil\ttrue" },
        { "offered", "200\ttext\tgzip\ttrue" },
        { "download", "200\tbinary\tgzip\ttrue" },
    };
    for (const auto& c : kCases)
    {
        EXPECT_EQ(c.seen, run.Out(c.name)) << c.name << "\n" << run.output;
    }
}

} // namespace
