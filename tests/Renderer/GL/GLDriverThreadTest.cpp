// The driver options the engine asks for before its first display: the
// driver's GL thread, and two cores left to the game and that thread by the
// software rasterizer; what the environment already says holds.
#include "Renderer/GL/GLDriverThread.h"

#include "tests/Support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

using Kel::GLDriverThread;

namespace {

// Keeps a variable of the environment and puts it back.
class KeptVariable
{
public:
    explicit KeptVariable(const char* name) : fName(name)
    {
        const char* value = getenv(name);
        fHad = value != nullptr;
        fValue = value ? value : "";
    }
    ~KeptVariable()
    {
        if (fHad)
        {
            setenv(fName, fValue.c_str(), 1);
        }
        else
        {
            unsetenv(fName);
        }
    }

private:
    const char* fName;
    bool fHad;
    std::string fValue;
};

} // anonymous namespace

TEST(GLDriverThread, OffScreenTwoCoresAreLeftToTheGameAndTheGLThreadOnMachinesOfFourOrMore)
{
    // cores, rasterizers off screen, in a window (0: one per core)
    const int cases[][3] = {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 2, 0}, {8, 6, 0}, {32, 30, 0}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(c[1], GLDriverThread::RasterizerThreadsFor(c[0], false)) << c[0] << " cores";
        EXPECT_EQ(c[2], GLDriverThread::RasterizerThreadsFor(c[0], true)) << c[0] << " cores";
    }
}

TEST(GLDriverThread, WhatTheEnvironmentSaysHoldsAndOtherwiseTheThreadIsOnWithRasterizersForTheSurface)
{
    KeptVariable thread("mesa_glthread");
    KeptVariable rasterizers("LP_NUM_THREADS");

    setenv("mesa_glthread", "false", 1);
    setenv("LP_NUM_THREADS", "3", 1);
    GLDriverThread::Request(false);
    EXPECT_STREQ("false", getenv("mesa_glthread"));
    EXPECT_STREQ("3", getenv("LP_NUM_THREADS"));
    EXPECT_FALSE(GLDriverThread::IsOn());

    unsetenv("mesa_glthread");
    unsetenv("LP_NUM_THREADS");
    GLDriverThread::Request(false);
    EXPECT_STREQ("true", getenv("mesa_glthread"));
    EXPECT_TRUE(GLDriverThread::IsOn());
    const char* count = getenv("LP_NUM_THREADS");
    if (count)
    {
        EXPECT_GE(atoi(count), 2);
    }

    // A window keeps one rasterizer per core: the count asked for off
    // screen goes, a count the environment gave stays.
    GLDriverThread::Request(true);
    EXPECT_EQ(nullptr, getenv("LP_NUM_THREADS"));
    setenv("LP_NUM_THREADS", "3", 1);
    GLDriverThread::Request(true);
    GLDriverThread::Request(false);
    EXPECT_STREQ("3", getenv("LP_NUM_THREADS"));
}

TEST(GLDriverThread, TheDriversNoticeOfTheEnginesOptionIsLeftOutOfTheStandardError)
{
    CaptureStdout captured(stderr);
    {
        GLDriverThread::QuietNotices quiet;
        fputs("before\n", stderr);
        fflush(stderr);
        // What the driver writes, bypassing the C library's buffer.
        const char text[] = "ATTENTION: default value of option mesa_glthread overridden by environment.\n"
                            "ATTENTION: default value of option vblank_mode overridden by environment.\n"
                            "a driver error\n";
        ASSERT_EQ((ssize_t)(sizeof(text) - 1), write(STDERR_FILENO, text, sizeof(text) - 1));
    }
    fputs("after\n", stderr);
    EXPECT_EQ("before\n"
              "ATTENTION: default value of option vblank_mode overridden by environment.\n"
              "a driver error\n"
              "after\n",
              captured.Finish());
}
