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

#include <algorithm>
#include <cstdio>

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
        "env XDG_DATA_HOME=" + game.data.Path() + " timeout 120 " + Player() + " --headless " + game.folder.Path() +
        " > " + log + " 2>&1 &\nP=$!\n" + script + "\nwait $P\necho status=$?\n");
    NetworkRun run;
    const std::string result = Shell("unshare " + unshareOptions + " sh " + game.folder.Path() + "/run.sh 2>&1");
    run.output = ReadFile(log) + result;
    run.status = std::string::npos != result.find("status=0") ? 0 : 1;
    return run;
}

// Every watched host reports at each change of any of them: after lo is
// up, every host has heard the same number of events; adding the default
// route changes only 10.200.0.1, and every host hears it.
const char kWatch[] = R"lua(
local count, last = {}, {}
local function listener(e)
	count[e.address] = (count[e.address] or 0) + 1
	last[e.address] = table.concat({ tostring(e.isReachable), tostring(e.isReachableViaWiFi),
		tostring(e.isReachableViaCellular), tostring(e.isConnectionRequired), tostring(e.isConnectionOnDemand),
		tostring(e.isInteractionRequired) }, " ")
	out("event " .. e.address .. " " .. count[e.address], last[e.address])
end
local hosts = { "127.0.0.1", "::1", "localhost", "10.200.0.1", "127.0.0.2" }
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
local function report(name)
	local counts, states = {}, {}
	for i, host in ipairs(hosts) do
		counts[i] = tostring(count[host])
		states[i] = host .. "=" .. tostring(last[host])
	end
	out(name, table.concat(counts, " "), tostring(count[""]))
	out(name .. " states", table.concat(states, ", "))
end
local counted
timer.performWithDelay(7500, function()
	report("counted")
	counted = {}
	for _, host in ipairs(hosts) do counted[host] = count[host] or 0 end
	mark("counted")
	local tries = 0
	timer.performWithDelay(100, function(t)
		tries = tries + 1
		local s = network.getConnectionStatus()
		if s.isConnected or tries > 100 then
			timer.cancel(t.source)
			out("after", s.isConnected, s.isMobile)
			timer.performWithDelay(1000, function()
				local heard = {}
				for i, host in ipairs(hosts) do heard[i] = tostring((count[host] or 0) > counted[host]) end
				out("heard the route", table.concat(heard, " "))
				report("routed")
				native.requestExit()
			end)
		end
	end, 0)
end)
)lua";

// The counts of one report line (the five watched hosts, then the empty
// host's) and whether the five are alike and at least one.
bool SameCounts(const std::string& line, int& count)
{
    int counts[5] = {};
    char empty[8] = {};
    if (6 != sscanf(line.c_str(), "%d %d %d %d %d\t%7s", &counts[0], &counts[1], &counts[2], &counts[3], &counts[4],
                    empty))
    {
        return false;
    }
    count = counts[0];
    return count >= 1 && std::string(empty) == "nil" &&
        std::all_of(counts, counts + 5, [&](int c) { return c == count; });
}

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
    // lo brought up: every host heard it (10.200.0.1 too, though it has no
    // route yet), and the same number of times; the loopback hosts are
    // reachable over "WiFi" (not WWAN). An empty host never reports.
    int counted = 0;
    EXPECT_TRUE(SameCounts(run.Out("counted"), counted)) << run.output;
    const char* const kUp = "true true false false false false";
    const char* const kDown = "false false false false false false";
    EXPECT_EQ(std::string("127.0.0.1=") + kUp + ", ::1=" + kUp + ", localhost=" + kUp + ", 10.200.0.1=" + kDown +
                  ", 127.0.0.2=" + kUp,
              run.Out("counted states"))
        << run.output;
    EXPECT_FALSE(run.Has("replaced listener heard")) << run.output;
    EXPECT_EQ("(none)", run.Out("event 127.0.0.3 1")) << run.output;
    // A default route: connected, 10.200.0.1 becomes reachable, and the hosts
    // whose own status did not change report theirs too.
    EXPECT_EQ("true\tfalse", run.Out("after")) << run.output;
    EXPECT_EQ("true true true true true", run.Out("heard the route")) << run.output;
    int routed = 0;
    EXPECT_TRUE(SameCounts(run.Out("routed"), routed)) << run.output;
    EXPECT_EQ(std::string("127.0.0.1=") + kUp + ", ::1=" + kUp + ", localhost=" + kUp + ", 10.200.0.1=" + kUp +
                  ", 127.0.0.2=" + kUp,
              run.Out("routed states"))
        << run.output;
}

// A listener may drop its own host, or replace itself, while it is being
// called, and watch another host from there: the dropped host's listener
// hears nothing more, the replaced one nothing more, and the new host has
// its first report 5 seconds later as any other.
const char kDropInside[] = R"lua(
local heard = { first = 0, replacing = 0 }
network.setStatusListener("127.0.0.1", function(e)
	heard.first = heard.first + 1
	network.setStatusListener("127.0.0.1", nil)
	network.setStatusListener("127.0.0.9", function(e2)
		out("second", e2.address, heard.first, heard.replacing)
		network.setStatusListener("127.0.0.9", nil)
		timer.performWithDelay(1000, function() out("counts", heard.first, heard.replacing) native.requestExit() end)
	end)
end)
network.setStatusListener("::1", function(e)
	heard.replacing = heard.replacing + 1
	network.setStatusListener("::1", function() end)
end)
)lua";

TEST(NetworkReachability, AListenerDropsOrReplacesItsOwnHost)
{
    NetworkGame game;
    const NetworkRun run = game.Run("1", kDropInside, 40);
    EXPECT_EQ(0, run.status) << run.output;
    EXPECT_EQ("127.0.0.9\t1\t1", run.Out("second")) << run.output;
    EXPECT_EQ("1\t1", run.Out("counts")) << run.output;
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
