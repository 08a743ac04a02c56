// The platform's own network services, which no engine code calls, driven
// from C++ in a launched application on the real clock: HTTP requests and
// downloads reported as one "networkRequest" event (Kel::MPlatform::
// HttpRequest and HttpDownload), the data stream, and host reachability
// reported as "networkStatus" events through network._dispatchStatus.
#include "HostFixture.h"

#include "Runtime/LuaContext.h"
#include "Runtime/LuaResource.h"
#include "PlatformInterface/MPlatform.h"
#include "Platform/PlatformReachability.h"
#include "Runtime/Runtime.h"
#include "platform/ios/AppleDataStream.h"
#include "platform/ios/Kel_Reachability.h"
#include "RunLoop/KitClock.h"
#include "RunLoop/KitRunLoop.h"
#include "Network/KitReachabilityMonitor.h"
#include "platform/ios/ZolvinView.h"

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <thread>

#include <sys/wait.h>

using namespace KelTest;

namespace {

// Runs the command through the shell with popen and returns everything it wrote to stdout. If
// popen fails the result is empty, and the exit status from pclose is ignored.
std::string Shell(const std::string& command)
{
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r"))
    {
        char buffer[4096];
        size_t n;
        // Reads in blocks of up to 4096 bytes until fread returns 0, so output of any length is
        // collected.
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        {
            text.append(buffer, n);
        }
        pclose(pipe);
    }
    return text;
}

// The network tests' server (tests/Plugins/Network/server/server.py).
class Server
{
public:
    // Starts the server in the background and keeps the pid that the shell's echo $! prints,
    // parsed by atoi. The server gets the path of a file in a fresh GameFolder and is expected to
    // write its port there.
    Server()
    {
        const std::string portFile = fFolder.Path() + "/port";
        fPid = atoi(Shell("python3 " KEL_NETWORK_TEST_SERVER " " + portFile + " > /dev/null 2>&1 & echo $!").c_str());
        // Polls the port file up to 1200 times, 50 ms apart, so for about 60 seconds. If nothing
        // appears, port stays empty, which the test checks with ASSERT_FALSE before making any
        // request.
        for (int i = 0; i < 1200 && port.empty(); ++i)
        {
            std::ifstream in(portFile);
            std::getline(in, port);
            if (port.empty())
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
    }
    ~Server()
    {
        // atoi yields 0 when the shell printed nothing, and this check then keeps kill from being
        // called with 0 or -1.
        if (fPid > 0)
        {
            kill(fPid, SIGTERM);
            // WNOHANG makes waitpid return at once instead of blocking until the server exits.
            waitpid(fPid, nullptr, WNOHANG);
        }
    }
    // The first line of the port file as text, empty when the server never wrote one.
    std::string port;

private:
    GameFolder fFolder;
    int fPid = -1;
};

// Set in SetUp and cleared in TearDown, so the plain C function HttpRequest, which Lua calls with
// only a lua_State, can reach the running Runtime's platform.
Kel::Runtime* sRuntime = nullptr;

// httpRequest(url, method, listener, params [, filePath])
int HttpRequest(lua_State* L)
{
    // Bound as the Lua global httpRequest. Argument 3 is wrapped as the listener, and params is
    // index 4 only when a table is there, else 0. A string at index 5 selects HttpDownload into
    // that path, otherwise HttpRequest. Lua gets true when the platform returned a non-null
    // handle.
    const Kel::MPlatform& platform = sRuntime->GetPlatform();
    Kel::LuaResource* listener = new Kel::LuaResource(Kel::LuaContext::GetContext(L)->GetStateHandle(), 3);
    const int params = lua_istable(L, 4) ? 4 : 0;
    void* c = lua_isstring(L, 5)
        ? platform.HttpDownload(L, lua_tostring(L, 1), lua_tostring(L, 2), listener, params, lua_tostring(L, 5))
        : platform.HttpRequest(L, lua_tostring(L, 1), lua_tostring(L, 2), listener, params);
    lua_pushboolean(L, nullptr != c);
    return 1;
}

// The game's main.lua defines EVENTS and heard, which appends every event it is given, so tests
// pass heard as the listener and inspect EVENTS later.
class NetworkPlatformTest : public HostTest
{
protected:
    void SetUp() override
    {
        fGame.Write("main.lua", "EVENTS = {}\n"
                                "function heard(e) EVENTS[#EVENTS + 1] = e end\n");
        Launch(fGame.Path());
        RunFor(0.1);
        Kel::KitClock::SetStepped(false); // the network does not follow a stepped clock
        sRuntime = fView->GetRuntime();
        L = sRuntime->L();
        // Registered after Launch, so the global lives on the launched runtime's Lua state.
        lua_pushcfunction(L, HttpRequest);
        lua_setglobal(L, "httpRequest");
    }
    void TearDown() override
    {
        // Cleared before the base teardown, and the clock is put back to stepped mode only after
        // HostTest::TearDown has run.
        sRuntime = nullptr;
        HostTest::TearDown();
        Kel::KitClock::SetStepped(true);
    }

    // Runs a chunk and returns its last value as text: "error: " plus the message on failure, the
    // value when it is a string or number, or "nil" otherwise. The stack is restored afterwards so
    // repeated calls do not grow it.
    std::string Run(const std::string& chunk)
    {
        const int top = lua_gettop(L);
        std::string result;
        if (0 != luaL_dostring(L, chunk.c_str()))
        {
            result = std::string("error: ") + lua_tostring(L, -1);
        }
        else
        {
            result = lua_isstring(L, -1) ? lua_tostring(L, -1) : "nil";
        }
        lua_settop(L, top);
        return result;
    }

    // Turns the run loop on the real clock until the chunk answers "true"
    // or the seconds passed.
    bool RunUntil(const std::string& condition, double seconds)
    {
        // Sets a deadline on the real clock. Each turn runs one run-loop pass and then evaluates
        // the condition through tostring, so only a Lua true ends the wait early.
        const double end = Kel::KitClock::Now() + seconds;
        while (Kel::KitClock::Now() < end)
        {
            Kel::KitRunLoop::Main().RunOnce(true);
            if ("true" == Run("return tostring(" + condition + ")"))
            {
                return true;
            }
        }
        return false;
    }

    GameFolder fGame;
    lua_State* L = nullptr;
};

TEST_F(NetworkPlatformTest, RequestsAndDownloadsReportOneEvent)
{
    Server server;
    ASSERT_FALSE(server.port.empty());
    GameFolder files;
    const std::string base = "http://127.0.0.1:" + server.port;
    const std::string kept = files.Path() + "/kept.bin";
    files.Write("kept.bin", "old");
    // Six requests are issued. The echo headers include a value containing CR LF, a table value
    // and a non-string key. The /stall request with a NaN timeout is not expected to finish, which
    // is why the test waits for five events.
    ASSERT_EQ("nil", Run(
        "BASE = '" + base + "'\n"
        "httpRequest(BASE .. '/echo', 'POST', heard, { body = 'a=1', headers = { ['X-A'] = 'b', ['X-Bad'] = 'x\\r\\ny',"
        "  ['X-T'] = {}, [true] = 'z' } })\n"
        "httpRequest(BASE .. '/status?code=404', 'GET', heard, nil, '" + kept + "')\n"
        "httpRequest(BASE .. '/bytes?n=5000', 'GET', heard, nil, '" + files.Path() + "/fresh.bin')\n"
        "httpRequest(BASE .. '/typed?ct=text/plain&b=ff', 'GET', heard)\n"
        "httpRequest(BASE .. '/redirect?to=file:///etc/passwd', 'GET', heard)\n"
        "httpRequest(BASE .. '/stall', 'GET', heard, { timeout = 0/0 })\n"));
    // Waits up to 30 s; on failure the message shows how many events arrived.
    ASSERT_TRUE(RunUntil("#EVENTS >= 5", 30)) << Run("return #EVENTS");
    std::map<std::string, std::string> seen;
    for (int i = 1; i <= 5; ++i)
    {
        const std::string line = Run("local e = EVENTS[" + std::to_string(i) + "] return e.url .. '|' .. tostring(e.status)"
                                     " .. '|' .. tostring(e.isError) .. '|' .. e.response");
        seen[line.substr(line.find(server.port) + server.port.size(), line.find('|') - line.find(server.port) - server.port.size())] = line.substr(line.find('|') + 1);
    }
    const std::string echo = seen["/echo"];
    // The echo must start with status 200, no error and JSON whose method is POST. The X-A header
    // must be present, and the X-Bad header with CR LF must be absent.
    EXPECT_EQ(0u, echo.find("200|false|{\"method\": \"POST\"")) << echo;
    EXPECT_NE(std::string::npos, echo.find("[\"X-A\", \"b\"]")) << echo;
    EXPECT_EQ(std::string::npos, echo.find("X-Bad")) << echo;
    EXPECT_NE(std::string::npos, echo.find("\"bodyHex\": \"613d31\"")) << echo;
    // Not 2xx: the file stays, the body is the response.
    EXPECT_EQ("404|false|status 404", seen["/status?code=404"]);
    EXPECT_EQ("old", ReadFile(kept));
    // A successful download reports the target path as its response, and the file holds all 5000
    // bytes.
    EXPECT_EQ("200|false|" + files.Path() + "/fresh.bin", seen["/bytes?n=5000"]);
    EXPECT_EQ(5000u, ReadFile(files.Path() + "/fresh.bin").size());
    // A body that is not UTF-8 is a null (empty) response with its status.
    EXPECT_EQ("200|false|", seen["/typed?ct=text/plain&b=ff"]);
    // Only http and https, for redirects too.
    EXPECT_EQ(0u, seen["/redirect?to=file:///etc/passwd"].find("nil|true|")) << seen["/redirect?to=file:///etc/passwd"];
}

TEST(NetworkDataStream, ReadsInChunksAndSeeksWithinItsData)
{
    // Read returns a pointer into the data and sets n to the bytes it gave, at most the count
    // asked. Ten bytes read in fours give 4, 4 and then 2.
    Kel::AppleDataStream stream("0123456789");
    size_t n = 99;
    const char* p = (const char*)stream.Read(4, n);
    EXPECT_EQ("0123", std::string(p, n));
    p = (const char*)stream.Read(4, n);
    EXPECT_EQ("4567", std::string(p, n));
    p = (const char*)stream.Read(4, n);
    EXPECT_EQ("89", std::string(p, n));
    // Once the data is used up, Read returns null and sets n to 0.
    EXPECT_EQ(nullptr, stream.Read(4, n));
    EXPECT_EQ(0u, n);
    const struct
    {
        int origin;
        int32_t offset;
        size_t position;
    } kSeeks[] = { { 0, 3, 3 }, { 1, 2, 5 }, { 1, -100, 0 }, { 0, 1000, 10 }, { 0, -1, 0 }, { 2, 123, 10 }, { 7, 4, 10 } };
    for (const auto& s : kSeeks)
    {
        stream.Seek(s.origin, s.offset);
        EXPECT_EQ(s.position, stream.Position()) << s.origin << " " << s.offset;
    }
    // After seeking to the end, Read again returns null.
    EXPECT_EQ(nullptr, stream.Read(4, n));
    EXPECT_EQ(10u, stream.Length());
}

TEST(NetworkKelReachability, StatusFromFlagsAndAddressKeys)
{
    using M = Kel::KitReachabilityMonitor;
    using R = Kel::Kel_Reachability;
    // Reachable with WWAN gives 1, and reachable alone gives 2. Reachable with connection-required
    // and transient flags gives 0. Under the local WiFi key, reachable alone gives 0, and
    // kIsDirect is needed to get 2.
    EXPECT_EQ(1, R::NetworkStatusForFlags(M::kReachable | M::kIsWWAN, "h"));
    EXPECT_EQ(2, R::NetworkStatusForFlags(M::kReachable, "h"));
    EXPECT_EQ(0, R::NetworkStatusForFlags(M::kReachable | M::kConnectionRequired | M::kTransientConnection, "h"));
    EXPECT_EQ(0, R::NetworkStatusForFlags(M::kReachable, R::kLocalWiFiConnectionKey));
    EXPECT_EQ(2, R::NetworkStatusForFlags(M::kReachable | M::kIsDirect, R::kLocalWiFiConnectionKey));
    // MakeAddressKey takes the address in network byte order, hence htonl, and formats it as a
    // dotted quad.
    EXPECT_EQ("169.254.0.0", R::MakeAddressKey(htonl(0xA9FE0000u)));
    std::unique_ptr<R> wifi(R::ReachabilityForLocalWiFi());
    EXPECT_EQ(R::kLocalWiFiConnectionKey, wifi->key);
    // An empty host name gives no object at all.
    EXPECT_EQ(nullptr, R::ReachabilityWithHostName(""));
}

TEST_F(NetworkPlatformTest, ReachabilityReportsThroughTheNetworkModule)
{
    // The first report of an unchanging address comes at 5 s, once; an
    // empty address never reports; a reachability deleted before its 5 s
    // does not report (nor crash).
    ASSERT_EQ("nil", Run("network = network or {}\n"
                         "network._dispatchStatus = function(address, e)\n"
                         "  heard({ address = address, reachable = e.isReachable, wifi = e.isReachableViaWiFi })\n"
                         "end\n"));
    const Kel::MPlatform& platform = sRuntime->GetPlatform();
    const Kel::LuaStateHandle& handle = Kel::LuaContext::GetContext(L)->GetStateHandle();
    // Creates three monitors on the launched state: IPv4 loopback, an empty address, and ::1,
    // which is deleted at once through reset.
    std::unique_ptr<Kel::PlatformReachability> local(platform.CreateReachability(handle, "127.0.0.1", nullptr));
    std::unique_ptr<Kel::PlatformReachability> empty(platform.CreateReachability(handle, "", nullptr));
    std::unique_ptr<Kel::PlatformReachability> gone(platform.CreateReachability(handle, "::1", nullptr));
    EXPECT_TRUE(local->IsValid());
    EXPECT_FALSE(empty->IsValid());
    EXPECT_FALSE(empty->IsReachable());
    gone.reset();
    // Nothing may arrive within 4 s, then a report must arrive within 6 s more. The extra 1.5 s
    // gives a second report time to show up, and the check below rejects it by requiring exactly
    // one.
    EXPECT_FALSE(RunUntil("#EVENTS > 0", 4.0)) << "no report before 5 s without a change";
    ASSERT_TRUE(RunUntil("#EVENTS > 0", 6.0));
    RunUntil("#EVENTS > 1", 1.5);
    // The expected text reuses EVENTS[1].reachable, so this pins only the count and the address.
    // The next line ties the reported flag to local->IsReachable().
    EXPECT_EQ("1|127.0.0.1|" + Run("return tostring(EVENTS[1].reachable)"),
              Run("return #EVENTS .. '|' .. EVENTS[1].address .. '|' .. tostring(EVENTS[1].reachable)"));
    EXPECT_EQ(local->IsReachable() ? "true" : "false", Run("return tostring(EVENTS[1].reachable)"));
}

} // namespace
