// The kernel's memory pressure reaches the game as memoryWarning. The
// kernel's trigger cannot be fired at will in a test, so the player is
// pointed (ZOLVIN_MEMORY_PRESSURE_FILE) at a FIFO the test writes to, each
// write standing for one firing; that the player arms the kernel's own
// trigger is checked apart, where the kernel has one.
#include "tests/Host/ProcessHelpers.h"
#include "tests/Support/GameFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <thread>

#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Kel::Test::GameFolder;

const char kVariable[] = "ZOLVIN_MEMORY_PRESSURE_FILE";

// Counts the warnings; "ready" once it runs.
const char kListener[] = "local warnings = 0\n"
                         "Runtime:addEventListener( 'memoryWarning', function( e )\n"
                         "    warnings = warnings + 1\n"
                         "    print( e.name, warnings )\n"
                         "end )\n"
                         "print( 'ready' )\n";

// One write into the FIFO, once the player holds it open (until then a
// writer that does not block is refused).
bool Fire(const std::string& fifo)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    while (fd < 0 && ENXIO == errno && std::chrono::steady_clock::now() < end)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    }
    const bool written = fd >= 0 && 1 == write(fd, "!", 1);
    if (fd >= 0)
    {
        close(fd);
    }
    return written;
}

} // namespace

TEST(MemoryPressure, EachFiringReachesTheGameAsAMemoryWarning)
{
    GameFolder game, work;
    const std::string fifo = work.Path() + "/pressure";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    game.Write("main.lua", kListener);
    KelTest::Background player({ "--headless", game.Path() },
                               { std::string(kVariable) + "=" + fifo, "XDG_DATA_HOME=" + work.Path() });
    ASSERT_TRUE(player.WaitFor("ready", 60.0)) << player.Output();
    ASSERT_TRUE(Fire(fifo));
    EXPECT_TRUE(player.WaitFor("memoryWarning\t1\n", 60.0)) << player.Output();
    // Firings that the game has not heard yet may come as one; one after
    // another, each is heard.
    ASSERT_TRUE(Fire(fifo));
    EXPECT_TRUE(player.WaitFor("memoryWarning\t2\n", 60.0)) << player.Output();
    EXPECT_EQ(0, player.Stop(SIGTERM, 60.0)) << player.Output();
    EXPECT_EQ(std::string::npos, player.Output().find("memoryWarning\t3")) << player.Output();
}

TEST(MemoryPressure, WhereThereIsNothingToWatchThereAreNoWarningsAndNothingIsWritten)
{
    GameFolder game, work;
    const std::string plain = work.Path() + "/plain.txt";
    {
        std::ofstream(plain) << "keep me";
    }
    struct Case
    {
        const char* name;
        std::string path;
    };
    // A file that does not exist, and an ordinary file: neither is a
    // pressure file, and the ordinary one must not get a trigger written
    // into it.
    const Case cases[] = {
        { "missing", work.Path() + "/missing" },
        { "ordinary file", plain },
    };
    game.Write("main.lua", kListener);
    for (const Case& c : cases)
    {
        KelTest::Background player({ "--headless", "--frames", "10", game.Path() },
                                   { std::string(kVariable) + "=" + c.path, "XDG_DATA_HOME=" + work.Path() });
        EXPECT_EQ(0, player.Wait(60.0)) << c.name;
        const std::string output = player.Output();
        EXPECT_NE(std::string::npos, output.find("ready")) << c.name << ": " << output;
        EXPECT_EQ(std::string::npos, output.find("memoryWarning")) << c.name << ": " << output;
        EXPECT_EQ(std::string::npos, output.find("ERROR")) << c.name << ": " << output;
    }
    std::ifstream file(plain);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ("keep me", text);
}

TEST(MemoryPressure, ThePlayerArmsTheKernelsTrigger)
{
    // Only where this user may arm one too.
    const int probe = open("/proc/pressure/memory", O_RDWR | O_NONBLOCK);
    const char trigger[] = "some 200000 2000000";
    const bool armable = probe >= 0 && write(probe, trigger, sizeof trigger) > 0;
    if (probe >= 0)
    {
        close(probe);
    }
    if (!armable)
    {
        GTEST_SKIP() << "no memory pressure trigger for this user here";
    }
    GameFolder game, work;
    game.Write("main.lua", kListener);
    KelTest::Background player({ "--headless", game.Path() }, { "XDG_DATA_HOME=" + work.Path() });
    ASSERT_TRUE(player.WaitFor("ready", 60.0)) << player.Output();
    // The player keeps the trigger's file open while the game runs, from
    // just after its main chunk.
    const auto Watching = [&player]() {
        for (int fd = 0; fd < 256; ++fd)
        {
            char target[PATH_MAX] = {};
            const std::string link = "/proc/" + std::to_string(player.Pid()) + "/fd/" + std::to_string(fd);
            if (readlink(link.c_str(), target, sizeof target - 1) > 0
                && std::string("/proc/pressure/memory") == target)
            {
                return true;
            }
        }
        return false;
    };
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool watching = Watching();
    while (!watching && std::chrono::steady_clock::now() < end)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        watching = Watching();
    }
    EXPECT_TRUE(watching);
    EXPECT_EQ(0, player.Stop(SIGTERM, 60.0)) << player.Output();
}
