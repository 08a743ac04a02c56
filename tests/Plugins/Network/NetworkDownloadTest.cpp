// Downloads replace their file whole or not at all: the body goes to a
// temporary file beside it, flushed and renamed over it only when the
// request succeeded with status 200. Failures, short bodies, cancel and
// exit leave the old file as it was and no temporary file behind; refused
// names and the resource directory are never written.
#include "tests/Plugins/Network/NetworkTestSupport.h"

#include <gtest/gtest.h>

using namespace KelTest;

namespace {

const char kDownloads[] = R"lua(
local docs = system.DocumentsDirectory
for _, name in ipairs{ "replace.bin", "kept404.bin", "keptShort.bin", "keptCancel.bin", "keptRedirect.bin", "keptExit.bin" } do
	local f = io.open(system.pathForFile(name, docs), "wb")
	f:write("old")
	f:close()
end
local function report(name)
	return function(e)
		if e.phase ~= "ended" then return end
		local r = e.response
		if type(r) == "table" then
			r = r.filename .. "|" .. tostring(r.baseDirectory == docs) .. "|" .. tostring(r.fullPath == system.pathForFile(r.filename, docs))
		end
		out(name, e.isError, e.status, e.responseType, r)
		done()
	end
end
local function download(name, path, file, base)
	expect(1)
	return network.download(BASE .. path, "GET", report(name), file, base)
end
download("fresh", "/bytes?n=300000", "fresh.bin")
download("replace", "/bytes?n=1000", "replace.bin")
download("notFound", "/status?code=404", "kept404.bin")
download("short", "/short", "keptShort.bin")
download("redirectFile", "/redirect?to=file:///etc/passwd", "keptRedirect.bin")
download("climbing", "/bytes?n=10", "../escape.bin")
download("absolute", "/bytes?n=10", "/tmp/zolvin-network-absolute.bin")
download("noFolder", "/bytes?n=10", "missing/file.bin")
download("empty", "/typed?ct=application/octet-stream&b=", "empty.bin")
expect(1)
network.request(BASE .. "/bytes?n=10", "GET", report("resource"), { response = { filename = "res.bin", baseDirectory = system.ResourceDirectory } })
expect(1)
network.upload(BASE .. "/echo?missingUpload", "PUT", report("missingUpload"), "nosuch.bin", docs, "text/plain")

-- Cancelled in the middle: the old file stays.
expect(1)
network.download(BASE .. "/drip?n=40&ms=100", "GET", function(e)
	if e.phase == "progress" then
		network.cancel(e.requestId)
		timer.performWithDelay(300, function() out("cancelled", "yes") done() end)
	elseif e.phase == "ended" then
		out("cancelled", "an ended event after cancel")
	end
end, { progress = true }, "keptCancel.bin")

-- Last, once the others are done: exit in the middle of a download.
local function exitCase()
	network.download(BASE .. "/drip?n=40&ms=100", "GET", function(e)
		if e.phase == "progress" and not exiting then
			exiting = true
			out("exiting", "now")
			native.requestExit()
		elseif exiting then
			out("afterExit", e.phase)
		end
	end, { progress = true }, "keptExit.bin")
end
local left = 12 -- the cases above
function done()
	left = left - 1
	if left == 0 then exitCase() end
end
)lua";

std::string Pattern(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
    {
        s[i] = (char)(i % 251);
    }
    return s;
}

TEST(NetworkDownload, ReplacesTheFileWholeOrNotAtAll)
{
    TestHttpServer server;
    ASSERT_FALSE(server.port.empty());
    NetworkGame game;
    const NetworkRun run = game.Run(server.port, kDownloads);
    EXPECT_EQ(0, run.status) << run.output;
    ASSERT_FALSE(run.documents.empty()) << run.output;
    const std::string& d = run.documents;

    EXPECT_EQ("false\t200\tbinary\tfresh.bin|true|true", run.Out("fresh")) << run.output;
    EXPECT_TRUE(Pattern(300000) == ReadFile(d + "/fresh.bin"));
    EXPECT_EQ("false\t200\tbinary\treplace.bin|true|true", run.Out("replace")) << run.output;
    EXPECT_TRUE(Pattern(1000) == ReadFile(d + "/replace.bin"));
    // Not 200: no file, the body as text.
    EXPECT_EQ("false\t404\ttext\tstatus 404", run.Out("notFound")) << run.output;
    EXPECT_EQ("old", ReadFile(d + "/kept404.bin"));
    // Failures: isError, status -1, the old file as it was.
    EXPECT_EQ(0u, run.Out("short").find("true\t-1\ttext\t")) << run.output;
    EXPECT_EQ("old", ReadFile(d + "/keptShort.bin"));
    EXPECT_EQ(0u, run.Out("redirectFile").find("true\t-1\ttext\t")) << run.output;
    EXPECT_EQ("old", ReadFile(d + "/keptRedirect.bin"));
    EXPECT_EQ("yes", run.Out("cancelled")) << run.output;
    EXPECT_EQ("old", ReadFile(d + "/keptCancel.bin"));
    EXPECT_EQ("now", run.Out("exiting")) << run.output;
    EXPECT_FALSE(run.Has("afterExit")) << run.output;
    EXPECT_EQ("old", ReadFile(d + "/keptExit.bin"));
    // Refused names and the resource directory: nothing written, isError.
    for (const char* name : { "climbing", "resource", "missingUpload" })
    {
        EXPECT_EQ(0u, run.Out(name).find("true\t-1\ttext\t")) << name << "\n" << run.output;
    }
    // A leading separator joins the name inside the documents, here in a
    // folder that does not exist.
    EXPECT_EQ(0u, run.Out("absolute").find("true\t200\ttext\tThe response file could not be written")) << run.output;
    EXPECT_FALSE(FileExists("/tmp/zolvin-network-absolute.bin"));
    EXPECT_FALSE(FileExists(game.folder.Path() + "/res.bin"));
    EXPECT_FALSE(FileExists(d + "/../escape.bin"));
    // A file that could not be made: isError with the response's status, and
    // the body that could not be written is not handed on as text.
    EXPECT_EQ(0u, run.Out("noFolder").find("true\t200\ttext\tThe response file could not be written")) << run.output;
    EXPECT_EQ(std::string::npos, run.Out("noFolder").find(Pattern(10))) << run.output;
    // An empty 200 body makes no file.
    EXPECT_EQ("false\t200\tbinary\t", run.Out("empty")) << run.output;
    EXPECT_FALSE(FileExists(d + "/empty.bin"));
    // The upload whose file cannot be read sent nothing.
    EXPECT_EQ(std::string::npos, server.Requests().find("missingUpload")) << server.Requests();
    // No temporary file is left behind.
    EXPECT_TRUE(NamesStartingWith(d, "download-").empty()) << run.output;
}

} // namespace
