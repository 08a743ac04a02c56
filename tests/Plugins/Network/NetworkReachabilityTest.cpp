// Host reachability and the connection status, watched in a network
// namespace of the test's own (unshare -rn): there lo starts down and the
// test's shell brings it up and adds routes while the game runs. Skipped
// where user and network namespaces are not available.
//
// Also here: a request waiting for a name lookup that never ends is
// cancelled at once, and the game still ends at once (a resolver that
// swallows every query, in a mount namespace of its own).
#include "tests/Plugins/Network/NetworkTestSupport.h"

#include "plugins/network/DdgReachability.h"
#include "Network/KitReachabilityMonitor.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

using namespace KelTest;

namespace {

bool NamespacesAvailable()
{
    return "ok\n" == Shell("unshare -rn sh -c 'ip link set lo up && echo ok' 2>/dev/null");
}

// Runs the game inside a new user and network namespace; script runs
// beside it in the namespace's shell (wait_for FILE waits for a file the
// game writes).
NetworkRun RunInNamespace(NetworkGame& game, const std::string& main, const std::string& script,
                          const std::string& unshareOptions = "-rn", const std::string& setup = "")
{
    const std::string prelude =
        "function out(...) print('OUT', ...) end\n"
        "function mark(name) local f = io.open(MARKS .. '/' .. name, 'w') f:write('x') f:close() end\n"
        "MARKS = '" + game.data.Path() + "'\n"
        "timer.performWithDelay(60000, function() out('deadline') native.requestExit() end)\n";
    game.folder.Write("main.lua", prelude + main);
    const std::string log = game.data.Path() + "/game.log";
    game.folder.Write("run.sh",
        "wait_for() { for i in $(seq 1200); do [ -e \"" + game.data.Path() + "/$1\" ] && return 0; sleep 0.05; done; return 1; }\n" +
        setup +
        "env XDG_DATA_HOME=" + game.data.Path() + " timeout 120 " KEL_ZOLVIN " --headless " + game.folder.Path() +
        " > " + log + " 2>&1 &\nP=$!\n" + script + "\nwait $P\necho status=$?\n");
    NetworkRun run;
    const std::string result = Shell("unshare " + unshareOptions + " sh " + game.folder.Path() + "/run.sh 2>&1");
    run.output = ReadFile(log) + result;
    run.status = std::string::npos != result.find("status=0") ? 0 : 1;
    return run;
}

const char kWatch[] = R"lua(
local count = {}
local function listener(e)
	count[e.address] = (count[e.address] or 0) + 1
	out("event " .. e.address .. " " .. count[e.address], e.isReachable, e.isReachableViaWiFi, e.isReachableViaCellular,
		e.isConnectionRequired, e.isConnectionOnDemand, e.isInteractionRequired)
end
for _, host in ipairs{ "127.0.0.1", "::1", "localhost", "10.200.0.1", "" } do
	network.setStatusListener(host, listener)
end
-- A second listener replaces the first; nil stops a host's events.
network.setStatusListener("127.0.0.2", function() out("replaced listener heard") end)
network.setStatusListener("127.0.0.2", listener)
network.setStatusListener("127.0.0.3", listener)
network.setStatusListener("127.0.0.3", nil)
network.setStatusListener("never.set", nil)
out("before", network.getConnectionStatus().isConnected, network.getConnectionStatus().isMobile)
mark("watching")
timer.performWithDelay(7500, function()
	out("counted", count["127.0.0.1"], count["::1"], count["localhost"], count["10.200.0.1"], count[""])
	mark("counted")
	local tries = 0
	timer.performWithDelay(100, function(t)
		tries = tries + 1
		local s = network.getConnectionStatus()
		if s.isConnected or tries > 100 then
			timer.cancel(t.source)
			out("after", s.isConnected, s.isMobile)
			timer.performWithDelay(1000, function()
				out("routed", count["10.200.0.1"])
				native.requestExit()
			end)
		end
	end, 0)
end)
)lua";

TEST(NetworkReachability, HostsInANamespaceReportTheirChanges)
{
    if (!NamespacesAvailable())
    {
        GTEST_SKIP() << "user and network namespaces are not available here";
    }
    NetworkGame game;
    const NetworkRun run = RunInNamespace(game, kWatch,
        "wait_for watching && sleep 0.5 && ip link set lo up\n"
        "wait_for counted && ip route add default dev lo\n");
    EXPECT_EQ(0, run.status) << run.output;
    EXPECT_EQ("false\tfalse", run.Out("before")) << run.output;
    // lo brought up: one event each, reachable over "WiFi" (not WWAN).
    for (const char* host : { "127.0.0.1", "::1", "localhost", "127.0.0.2" })
    {
        EXPECT_EQ("true\ttrue\tfalse\tfalse\tfalse\tfalse", run.Out(std::string("event ") + host + " 1"))
            << host << "\n" << run.output;
    }
    // No change for 10.200.0.1 (no route yet): its one event comes at 5 s.
    EXPECT_EQ("false\tfalse\tfalse\tfalse\tfalse\tfalse", run.Out("event 10.200.0.1 1")) << run.output;
    EXPECT_FALSE(run.Has("replaced listener heard")) << run.output;
    EXPECT_EQ("(none)", run.Out("event 127.0.0.3 1")) << run.output;
    EXPECT_EQ("(none)", run.Out("event 127.0.0.2 2")) << run.output;
    // An empty host never reports.
    EXPECT_EQ("1\t1\t1\t1\tnil", run.Out("counted")) << run.output;
    // A default route: connected, and 10.200.0.1 becomes reachable.
    EXPECT_EQ("true\tfalse", run.Out("after")) << run.output;
    EXPECT_EQ("2", run.Out("routed")) << run.output;
    EXPECT_EQ("true\ttrue\tfalse\tfalse\tfalse\tfalse", run.Out("event 10.200.0.1 2")) << run.output;
}

const char kHangingLookup[] = R"lua(
local id = network.request("http://hanging.example/", "GET", function(e) out("event", e.phase, e.response) end)
network.setStatusListener("hanging.example", function() end)
timer.performWithDelay(500, function()
	local started = system.getTimer()
	out("cancelled", network.cancel(id))
	network.setStatusListener("hanging.example", nil)
	out("took", string.format("%.3f", (system.getTimer() - started) / 1000))
	-- A second lookup left hanging at exit must not hold the exit either.
	network.request("http://still-hanging.example/", "GET", function(e) out("event", e.phase) end)
	timer.performWithDelay(300, function() mark("exiting") native.requestExit() end)
end)
)lua";

TEST(NetworkReachability, NothingWaitsForAHangingNameLookup)
{
    if (!NamespacesAvailable() || "ok\n" != Shell("unshare -rnm sh -c 'echo ok' 2>/dev/null"))
    {
        GTEST_SKIP() << "user, network and mount namespaces are not available here";
    }
    NetworkGame game;
    game.data.Write("resolv.conf", "nameserver 127.0.0.1\noptions timeout:30 attempts:1\n");
    // A resolver on 127.0.0.1:53 that reads every query and answers none.
    game.data.Write("blackhole.py", "import socket, time\n"
                                    "s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)\n"
                                    "s.bind(('127.0.0.1', 53))\n"
                                    "open('" + game.data.Path() + "/resolver', 'w').close()\n"
                                    "end = time.time() + 120\n"
                                    "s.settimeout(1)\n"
                                    "while time.time() < end:\n"
                                    "    try: s.recv(4096)\n"
                                    "    except socket.timeout: pass\n");
    const NetworkRun run = RunInNamespace(game, kHangingLookup,
        "wait_for exiting; S=$(date +%s.%N); wait $P; R=$?; E=$(date +%s.%N);"
        " echo exitTook=$(awk \"BEGIN { print $E - $S }\"); kill $B; exit $R",
        "-rnm",
        "mount --bind " + game.data.Path() + "/resolv.conf /etc/resolv.conf && ip link set lo up\n"
        "python3 " + game.data.Path() + "/blackhole.py & B=$!\nwait_for resolver\n");
    EXPECT_EQ("true", run.Out("cancelled")) << run.output;
    ASSERT_NE("(none)", run.Out("took")) << run.output;
    const double took = atof(run.Out("took").c_str());
    EXPECT_LT(took, 0.5) << run.output;
    EXPECT_FALSE(run.Has("OUT\tevent")) << run.output;
    const size_t at = run.output.find("exitTook=");
    ASSERT_NE(std::string::npos, at) << run.output;
    EXPECT_LT(atof(run.output.c_str() + at + 9), 10.0) << run.output; // the lookup itself would take 30 s
}

// The statuses worked out from the service's flags.
TEST(NetworkReachability, StatusFromFlags)
{
    using M = Kel::KitReachabilityMonitor;
    using Zolvin::DdgReachability;
    const struct
    {
        uint32_t flags;
        const char* key;
        int status;
    } kCases[] = {
        { 0, "host", 0 },
        { M::kReachable, "host", 2 },
        { M::kReachable | M::kIsWWAN, "host", 1 },
        { M::kReachable | M::kIsLocalAddress | M::kIsDirect, "host", 2 },
        { M::kReachable | M::kConnectionRequired | M::kTransientConnection, "host", 0 },
        { M::kReachable | M::kConnectionRequired, "host", 2 },
        { M::kReachable | M::kTransientConnection, "host", 2 },
        { M::kReachable | M::kConnectionOnTraffic, "host", 0 },
        { M::kIsWWAN, "host", 0 },
        { M::kReachable, DdgReachability::kLocalWiFiConnectionKey, 0 },
        { M::kReachable | M::kIsDirect, DdgReachability::kLocalWiFiConnectionKey, 2 },
    };
    for (const auto& c : kCases)
    {
        EXPECT_EQ(c.status, DdgReachability::NetworkStatusForFlags(c.flags, c.key)) << std::hex << c.flags << " " << c.key;
    }
    EXPECT_EQ("169.254.0.0", DdgReachability::MakeAddressKey(htonl(0xA9FE0000u)));
}

} // namespace
