// What a game's requests put on the wire, as the tests' server saw them
// (its /echo answers the method, the headers and the body), and the
// parameter faults that send nothing at all.
#include "tests/Plugins/Network/NetworkTestSupport.h"

#include <gtest/gtest.h>

using namespace KelTest;

namespace {

// Each case sends one request to /echo and prints "OUT <name> <what the
// server saw>": the method, the Content-Type and Content-Length headers
// (- when absent), the body in hex, and the headers named in SHOW.
const char kWireCases[] = R"lua(
local json = require "json"
SHOW = { "X-Number", "X-Fraction", "X-Flag", "X-Table", "Expect" }
local function header(seen, name)
	for _, h in ipairs(seen.headers) do
		if h[1]:lower() == name:lower() then return h[2] end
	end
	return "-"
end
local function send(name, method, params, how)
	expect(1)
	local function listener(event)
		if event.isError then
			out(name, "error " .. tostring(event.response))
		elseif event.response == "" then
			out(name, "no body, status " .. event.status)
		else
			local seen = json.decode(event.response)
			local line = seen.method .. " " .. header(seen, "Content-Type") .. " " .. header(seen, "Content-Length") .. " " .. seen.bodyHex
			for _, h in ipairs(SHOW) do
				if header(seen, h) ~= "-" then line = line .. " " .. h .. "=" .. header(seen, h) end
			end
			out(name, line)
		end
		done()
	end
	if how == "upload" then
		return network.upload(BASE .. "/echo?" .. name, method, listener, params.file, system.ResourceDirectory, params.contentType)
	end
	return network.request(BASE .. "/echo?" .. name, method, listener, params)
end
send("get", "GET", nil)
send("getWithBody", "GET", { body = "ignored", headers = { ["Content-Type"] = "text/plain" } })
send("deleteWithBody", "DELETE", { body = "ignored", headers = { ["Content-Type"] = "text/plain" } })
send("postLower", "post", { body = "a=1" })
send("postOneHeader", "POST", { body = "a=1", headers = { ["X-Flag"] = true } })
send("eAcute", "POST", { body = "\195\169" })
send("cutAtZero", "POST", { body = "ab\0cd" })
send("bytes", "POST", { body = "a\0b", bodyType = "BINARY", headers = { ["X-Flag"] = false } })
send("values", "PUT", { body = "x", headers = { ["X-Number"] = 3, ["X-Fraction"] = 2.5, ["X-Table"] = {}, ["content-length"] = 99 } })
send("jsonText", "GET", { headers = { ["Content-Type"] = "application/json" } })
send("jsonBinary", "GET", { headers = { ["Content-Type"] = "application/json" }, bodyType = "binary" })
send("latin1", "POST", { body = "\195\169", headers = { ["Content-Type"] = "text/plain; charset=ISO-8859-1" } })
send("head", "HEAD", nil)
send("patch", "patch", { body = "{}", headers = { ["Content-Type"] = "application/json" } })
send("upload", "PUT", { file = "payload.bin", contentType = "application/x-thing" }, "upload")
send("notUtf8", "POST", { body = "\255" })
send("nonstandard1", "purge", nil)
send("nonstandard2", "PURGE", nil)
)lua";

TEST(NetworkWire, WhatTheServerSeesOfEachRequest)
{
    TestHttpServer server;
    ASSERT_FALSE(server.port.empty());
    NetworkGame game;
    game.folder.Write("payload.bin", std::string("up\0loaded\xff", 10));
    const NetworkRun run = game.Run(server.port, kWireCases);
    EXPECT_EQ(0, run.status) << run.output;
    const struct
    {
        const char* name;
        const char* seen;
    } kCases[] = {
        { "get", "GET - - " },
        { "getWithBody", "GET text/plain; charset=UTF-8 - " },
        { "deleteWithBody", "DELETE text/plain; charset=UTF-8 - " },
        { "postLower", "POST - 3 613d31" },
        { "postOneHeader", "POST text/plain; charset=UTF-8 3 613d31 X-Flag=true" },
        { "eAcute", "POST - 2 c3a9" },
        { "cutAtZero", "POST - 2 6162" },
        { "bytes", "POST application/octet-stream 3 610062 X-Flag=false" },
        { "values", "PUT text/plain; charset=UTF-8 1 78 X-Number=3 X-Fraction=2.500000" },
        { "jsonText", "GET application/json; charset=UTF-8 - " },
        { "jsonBinary", "GET application/json - " },
        { "latin1", "POST text/plain; charset=ISO-8859-1 1 e9" },
        { "head", "no body, status 200" },
        { "patch", "PATCH application/json; charset=UTF-8 2 7b7d" },
        { "upload", "PUT application/x-thing 10 7570006c6f61646564ff" },
        { "notUtf8", "POST - - " },
        { "nonstandard1", "PURGE - - " },
        { "nonstandard2", "PURGE - - " },
    };
    for (const auto& c : kCases)
    {
        EXPECT_EQ(c.seen, run.Out(c.name)) << c.name << "\n" << run.output;
    }
    // HEAD: the server saw it.
    EXPECT_NE(std::string::npos, server.Requests().find("HEAD /echo?head")) << server.Requests();
    // A non-standard method warns once, and goes out as given.
    EXPECT_EQ(1u, run.Count("WARNING: nonstandard network.request method \"PURGE\" may require custom HTTP headers"))
        << run.output;
    EXPECT_FALSE(run.Has("Expect=")) << run.output;
    // Text that is not UTF-8 is left out, with a warning that says how to send bytes.
    EXPECT_TRUE(run.Has("WARNING: network: the text body is not UTF-8 and is not sent; send bytes with bodyType \"binary\""))
        << run.output;
}

// A text body goes out in the charset its Content-Type names. Text that
// charset cannot hold is refused with a Lua error and nothing is sent; it
// never goes as UTF-8 under another charset's label. A method that sends no
// body refuses nothing.
const char kCharsetCases[] = R"lua(
local json = require "json"
local function send(name, method, charset, body)
	local ok, err = pcall(network.request, BASE .. "/echo?" .. name, method, function(event)
		local seen = json.decode(event.response)
		local length = "-"
		for _, h in ipairs(seen.headers) do
			if h[1]:lower() == "content-length" then length = h[2] end
		end
		out(name, seen.method .. " " .. length .. " " .. seen.bodyHex)
		done()
	end, { body = body, headers = { ["Content-Type"] = "text/plain; charset=" .. charset } })
	if ok then expect(1) else out(name, "refused " .. tostring(err)) end
end
send("ascii", "POST", "ISO-8859-1", "abc")
send("latin1", "POST", "ISO-8859-1", "caf\195\169")
send("euroLatin1", "POST", "ISO-8859-1", "5 \226\130\172")
send("euroLatin9", "POST", "ISO-8859-15", "5 \226\130\172")
send("euroWindows", "PUT", "windows-1252", "5 \226\130\172")
send("utf16", "PATCH", "UTF-16BE", "\195\169\226\130\172")
send("shiftJis", "POST", "Shift_JIS", "\230\151\165\230\156\172")
send("kanjiLatin1", "PUT", "ISO-8859-1", "\230\151\165")
send("euroAscii", "POST", "US-ASCII", "\226\130\172")
send("euroLatin1Get", "GET", "ISO-8859-1", "5 \226\130\172")
)lua";

TEST(NetworkWire, TextBodiesGoInTheirCharsetOrNotAtAll)
{
    TestHttpServer server;
    ASSERT_FALSE(server.port.empty());
    NetworkGame game;
    const NetworkRun run = game.Run(server.port, kCharsetCases);
    EXPECT_EQ(0, run.status) << run.output;
    const struct
    {
        const char* name;
        const char* seen;    // what the server saw: method, Content-Length, body
        const char* refused; // or the charset named by the refusal
    } kCases[] = {
        { "ascii", "POST 3 616263", nullptr },
        { "latin1", "POST 4 636166e9", nullptr },
        { "euroLatin1", nullptr, "ISO-8859-1" },
        { "euroLatin9", "POST 3 3520a4", nullptr },
        { "euroWindows", "PUT 3 352080", nullptr },
        { "utf16", "PATCH 4 00e920ac", nullptr },
        { "shiftJis", "POST 4 93fa967b", nullptr },
        { "kanjiLatin1", nullptr, "ISO-8859-1" },
        { "euroAscii", nullptr, "US-ASCII" },
        { "euroLatin1Get", "GET - ", nullptr },
    };
    for (const auto& c : kCases)
    {
        const std::string seen = run.Out(c.name);
        if (c.seen)
        {
            EXPECT_EQ(c.seen, seen) << c.name << "\n" << run.output;
            continue;
        }
        EXPECT_EQ(0u, seen.find("refused ")) << c.name << "\n" << run.output;
        EXPECT_NE(std::string::npos, seen.find(std::string("cannot be written in the Content-Type charset ") + c.refused))
            << c.name << "\n" << run.output;
        EXPECT_EQ(std::string::npos, server.Requests().find(std::string("?") + c.name + "\n"))
            << c.name << " reached the server\n" << server.Requests();
    }
}

// A URL goes out with its UTF-8 and the characters a URL may not hold as
// they stand (< > " { } | ^ `) percent-encoded, in the query as in the
// path; escapes and reserved characters go as written, the fragment not at
// all. The event's url stays the one the game gave.
TEST(NetworkWire, AUrlGoesOutPercentEncoded)
{
    TestHttpServer server;
    ASSERT_FALSE(server.port.empty());
    NetworkGame game;
    const NetworkRun run = game.Run(server.port, R"lua(
local function get(suffix)
	expect(1)
	network.request(BASE .. suffix, "GET", function(e)
		if e.url ~= BASE .. suffix then out("url", "changed", e.url) end
		out("status", e.status)
		done()
	end)
end
get("/caf\195\169?q=\226\130\172")
get("/query?s=<>\"{}|^`")
get("/path/<\"{x}\">|^`")
get("?q=\195\169")
get("/kept?k=%7e%20&r=a+b/:@;,$!'()*?&=#frag\195\169")
)lua");
    EXPECT_EQ(0, run.status) << run.output;
    EXPECT_FALSE(run.Has("changed")) << run.output;
    const std::string requests = "\n" + server.Requests();
    for (const char* line : {
             "GET /caf%C3%A9?q=%E2%82%AC",
             "GET /query?s=%3C%3E%22%7B%7D%7C%5E%60",
             "GET /path/%3C%22%7Bx%7D%22%3E%7C%5E%60",
             "GET /?q=%C3%A9",
             "GET /kept?k=%7e%20&r=a+b/:@;,$!'()*?&=",
         })
    {
        EXPECT_NE(std::string::npos, requests.find("\n" + std::string(line) + "\n")) << line << "\n" << requests;
    }
}

// Faults of the arguments: nothing is sent, nothing returned, no event; the
// log names the fault. Wrong types in the Lua half raise errors at the
// caller.
const char kFaultCases[] = R"lua(
local function try(name, ...)
	local results = { pcall(network.request, ...) }
	out(name, tostring(results[1]), tostring(results[2]), select("#", unpack(results)))
end
local function heard() out("event", "an event arrived") end
try("fileScheme", "file:///etc/passwd", "GET", heard)
try("ftpScheme", "ftp://127.0.0.1/x", "GET", heard)
try("mailto", "mailto:someone@example.org", "GET", heard)
try("headerName", BASE .. "/echo?1", "GET", heard, { headers = { ["Bad Name"] = "x" } })
try("headerCRLF", BASE .. "/echo?2", "GET", heard, { headers = { ["X-A"] = "a\r\nX-Injected: 1" } })
try("headerNUL", BASE .. "/echo?3", "GET", heard, { headers = { ["X-A"] = "a\0b" } })
try("method", BASE .. "/echo?4", "GE T", heard)
try("progress", BASE .. "/echo?5", "GET", heard, { progress = "sideways" })
try("bodyType", BASE .. "/echo?6", "GET", heard, { bodyType = "words" })
try("timeoutType", BASE .. "/echo?7", "GET", heard, { timeout = "soon" })
try("redirectsType", BASE .. "/echo?8", "GET", heard, { handleRedirects = "yes" })
try("fileBodyNoType", BASE .. "/echo?9", "POST", heard, { body = { filename = "main.lua" } })
try("urlType", 42)
out("downloadUrl", select(2, pcall(network.download, 42, "GET", heard, "x.bin")))
out("listenerType", select(2, pcall(network.request, BASE, "GET", 5)))
out("downloadParams", select(2, pcall(network.download, BASE .. "/d1", "GET", heard, 5, "x.bin")))
out("downloadResponse", select(2, pcall(function() network.download(BASE .. "/d2", "GET", heard, { response = 5 }, "x.bin") end)))
out("uploadHeaders", select(2, pcall(function() network.upload(BASE .. "/u1", "PUT", heard, { headers = "x" }, "main.lua", system.ResourceDirectory, "text/plain") end)))
local kept = { progress = true }
pcall(network.download, BASE .. "/d3", "GET", heard, kept, 7)
out("keptParams", tostring(kept.progress) .. " " .. tostring(kept.response))
out("cancelWrong", select("#", network.cancel("nope")))
out("canDetect", tostring(network.canDetectNetworkStatusChanges))
timer.performWithDelay(1500, function() native.requestExit() end)
)lua";

TEST(NetworkWire, ParameterFaultsSendNothing)
{
    TestHttpServer server;
    ASSERT_FALSE(server.port.empty());
    NetworkGame game;
    const NetworkRun run = game.Run(server.port, kFaultCases);
    EXPECT_EQ(0, run.status) << run.output;
    for (const char* name : { "fileScheme", "ftpScheme", "mailto", "headerName", "headerCRLF", "headerNUL", "method",
                              "progress", "bodyType", "timeoutType", "redirectsType", "fileBodyNoType", "urlType" })
    {
        if (std::string("urlType") == name)
        {
            EXPECT_NE(std::string::npos, run.Out(name).find("'url' parameter must be a string (got number)"))
                << run.output;
            continue;
        }
        EXPECT_EQ("true\tnil\t1", run.Out(name)) << name << "\n" << run.output;
    }
    EXPECT_TRUE(run.Has("invalid parameter: URL argument was malformed URL: file:///etc/passwd")) << run.output;
    EXPECT_TRUE(run.Has("invalid parameter: URL argument was malformed URL: ftp://127.0.0.1/x")) << run.output;
    EXPECT_TRUE(run.Has("'headers' entry \"Bad Name\"")) << run.output;
    EXPECT_TRUE(run.Has("Request Content-Type header is required when request 'body' is specified")) << run.output;
    EXPECT_TRUE(run.Has("'progress' value of params table was invalid")) << run.output;
    EXPECT_NE(std::string::npos, run.Out("downloadUrl").find("network.request: 'url' parameter must be a string (got number)"))
        << run.output;
    EXPECT_NE(std::string::npos, run.Out("listenerType").find("network.request: 'listener' parameter must be a function (got number)"))
        << run.output;
    // Params the library would index before its checks are refused with the
    // checks' reports, at the game's line, and a refused call leaves the
    // game's params as they were.
    EXPECT_NE(std::string::npos, run.Out("downloadParams").find("network.download: 'params' parameter must be a table (got number)"))
        << run.output;
    EXPECT_NE(std::string::npos,
              run.Out("downloadResponse").find("bad argument #4 to 'download' (field 'response': table expected, got number)"))
        << run.output;
    EXPECT_NE(std::string::npos,
              run.Out("uploadHeaders").find("bad argument #4 to 'upload' (field 'headers': table expected, got string)"))
        << run.output;
    EXPECT_NE('?', run.Out("downloadResponse")[0]) << "blamed on the game's line, not the library's";
    EXPECT_EQ("true nil", run.Out("keptParams")) << run.output;
    EXPECT_TRUE(run.Has("network.cancel() expects a requestId returned from a call to network.request()")) << run.output;
    EXPECT_EQ("0", run.Out("cancelWrong"));
    EXPECT_EQ("true", run.Out("canDetect"));
    EXPECT_FALSE(run.Has("an event arrived")) << run.output;
    EXPECT_EQ("", server.Requests()); // not one request reached the server
}

} // namespace
