// Preferences across real runs of the player: a game killed with SIGKILL
// right after system.setPreferences returned finds every value in its next
// run, and its device identifier is the same in both.
#include "tests/Platform/PlatformFixture.h"
#include "tests/Support/RunZolvin.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using Kel::Test::RunResult;
using Kel::Test::RunZolvin;
using KelTest::TempTree;

namespace {

// Runs the player on a game until its output holds text (or a minute has
// passed), kills it with SIGKILL at once, and answers the output. status
// is set to the wait status.
std::string KillWhenPrinted(const std::string& game, const std::string& text, int& status)
{
    int out[2];
    if (0 != pipe(out))
    {
        return "no pipe";
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const char* argv[] = { KEL_ZOLVIN, "--headless", game.c_str(), nullptr };
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, KEL_ZOLVIN, &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string output;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (0 == spawned && std::string::npos == output.find(text) && std::chrono::steady_clock::now() < deadline)
    {
        pollfd ready = { out[0], POLLIN, 0 };
        if (poll(&ready, 1, 100) > 0)
        {
            char buffer[4096];
            const ssize_t n = read(out[0], buffer, sizeof(buffer));
            if (n <= 0)
            {
                break;
            }
            output.append(buffer, (size_t)n);
        }
    }
    if (0 == spawned)
    {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    close(out[0]);
    return output;
}

} // anonymous namespace

TEST(PreferenceProcess, AGameKilledRightAfterWritingLosesNothing)
{
    TempTree tree; // the player's user data goes into the tree (XDG_DATA_HOME)
    // The game writes, says so, and goes on running until it is killed.
    tree.Write("game/main.lua", R"(
local ok = system.setPreferences('app', { score = 42, name = 'zolvin\0x', flag = true, ratio = 0.1 })
print('written ' .. tostring(ok) .. ' ' .. system.getInfo('deviceID') .. ' end')
)");
    int status = 0;
    const std::string first = KillWhenPrinted(tree.Game(), " end\n", status);
    EXPECT_TRUE(WIFSIGNALED(status) && SIGKILL == WTERMSIG(status)) << first;
    const size_t at = first.find("written true ");
    ASSERT_NE(std::string::npos, at) << first;
    const std::string id = first.substr(at + 13, 32);

    tree.Write("game/main.lua", R"(
print('read', system.getPreference('app', 'score', 'number'), #system.getPreference('app', 'name'),
      system.getPreference('app', 'flag', 'boolean'), system.getPreference('app', 'ratio', 'number') == 0.1,
      system.getInfo('deviceID'))
)");
    const RunResult second = RunZolvin("--headless --frames 1 '" + tree.Game() + "'");
    EXPECT_EQ(0, second.status) << second.output;
    EXPECT_NE(std::string::npos, second.output.find("read\t42\t8\ttrue\ttrue\t" + id + "\n")) << second.output;
}
