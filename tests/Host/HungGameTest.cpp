// A game whose Lua code never returns still ends on SIGINT or SIGTERM, as
// a user (or a test harness's timeout) expects: the zolvin executable,
// headless and in a window on an X server of its own (Xvfb), with and
// without --frames. The running code raises "interrupted!" (reported as a
// runtime error), the game hears applicationExit and the process exits
// with status 1; a second signal ends it at once even when the game's
// teardown hangs too.
#include "HostFixture.h"
#include "tests/Support/VirtualDisplay.h"
#include "ProcessHelpers.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace KelTest;

namespace {

// The bound is generous for a loaded machine; the process is meant to be
// gone within a second, and the time it took is printed.
const double kExitSeconds = 5.0;
const double kStartSeconds = 30.0;

// Every game tells what it hears of its life cycle, and prints HUNG just
// before it enters its loop.
const char kSystemListener[] =
    "Runtime:addEventListener('system', function(e) print('SYSTEM ' .. e.type) end)\n";

struct HungCase
{
    const char* name;
    const char* code;
};

const HungCase kCases[] = {
    { "main chunk", "print('HUNG') while true do end" },
    { "enterFrame listener",
      "Runtime:addEventListener('enterFrame', function() print('HUNG') while true do end end)" },
    { "timer callback", "timer.performWithDelay(1, function() print('HUNG') while true do end end)" },
    { "engine calls", "print('HUNG') while true do display.newRect(0, 0, 1, 1):removeSelf() end" },
    // The loop that resumes the coroutine ignores its failure and would
    // start another one.
    { "coroutine",
      "Runtime:addEventListener('enterFrame', function() while true do "
      "  coroutine.resume(coroutine.create(function() print('HUNG') while true do end end)) "
      "end end)" },
    { "wrapped coroutine",
      "Runtime:addEventListener('enterFrame', coroutine.wrap(function() print('HUNG') while true do end end))" },
};

using Kel::Test::VirtualDisplay;

class HungGame : public ::testing::Test
{
protected:
    // Runs every case with the options, in a window when windowed; each
    // gets SIGINT or SIGTERM, taking turns (offset by first).
    void RunCases(const char* mode, const std::vector<std::string>& options, bool windowed, int first)
    {
        std::unique_ptr<VirtualDisplay> display;
        std::vector<std::string> environment;
        if (windowed)
        {
            display.reset(new VirtualDisplay());
            if (display->Display().empty())
            {
                GTEST_SKIP() << "needs Xvfb";
            }
            environment.push_back("DISPLAY=" + display->Display());
        }
        int turn = first;
        for (const HungCase& c : kCases)
        {
            const int signal = 0 == turn++ % 2 ? SIGINT : SIGTERM;
            SCOPED_TRACE(std::string(c.name) + (SIGINT == signal ? ", SIGINT" : ", SIGTERM"));
            GameFolder game;
            game.Write("main.lua", std::string(kSystemListener) + c.code + "\n");
            std::vector<std::string> arguments = options;
            arguments.push_back(game.Path());
            Background run(arguments, environment);
            ASSERT_TRUE(run.WaitFor("HUNG", kStartSeconds)) << run.Output();
            std::this_thread::sleep_for(std::chrono::milliseconds(100)); // well inside the loop

            const auto start = std::chrono::steady_clock::now();
            const int status = run.Stop(signal, kExitSeconds);
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            printf("[  TIMING  ] %s, %s: exit %.3f s after the signal\n", mode, c.name, seconds);

            const std::string out = run.Output();
            EXPECT_EQ(1, status) << out;
            const size_t error = out.find("ERROR: Runtime error");
            EXPECT_NE(std::string::npos, error) << out;
            EXPECT_NE(std::string::npos, out.find("interrupted!", error)) << out;
            EXPECT_EQ(1u, Count(out, "SYSTEM applicationExit")) << out;
            EXPECT_LT(error, out.find("SYSTEM applicationExit")) << out;
        }
    }
};

} // anonymous namespace

TEST_F(HungGame, HeadlessEndsOnTheSignal)
{
    RunCases("headless", { "--headless" }, false, 0);
}

TEST_F(HungGame, HeadlessWithFramesEndsOnTheSignal)
{
    RunCases("headless --frames", { "--headless", "--frames", "100000" }, false, 1);
}

TEST_F(HungGame, WindowEndsOnTheSignal)
{
    RunCases("window", {}, true, 1);
}

TEST_F(HungGame, WindowWithFramesEndsOnTheSignal)
{
    RunCases("window --frames", { "--frames", "100000" }, true, 0);
}

TEST_F(HungGame, ASecondSignalEndsAHungTeardownAtOnce)
{
    GameFolder game;
    game.Write("main.lua", std::string(kSystemListener) +
                           "Runtime:addEventListener('system', function(e)\n"
                           "  if e.type == 'applicationExit' then print('EXIT HUNG') while true do end end\n"
                           "end)\n"
                           "Runtime:addEventListener('enterFrame', function() print('HUNG') while true do end end)\n");
    Background run({ "--headless", game.Path() }, {});
    ASSERT_TRUE(run.WaitFor("HUNG", kStartSeconds)) << run.Output();
    kill(run.Pid(), SIGTERM);
    ASSERT_TRUE(run.WaitFor("EXIT HUNG", kExitSeconds)) << run.Output();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(128 + SIGINT, run.Stop(SIGINT, kExitSeconds)) << run.Output();
    printf("[  TIMING  ] second signal: exit %.3f s after it\n",
           std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    EXPECT_NE(std::string::npos, run.Output().find("interrupted!")) << run.Output();
}
