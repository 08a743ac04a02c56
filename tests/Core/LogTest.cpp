/*
 * Tests Kel_Log's output format, delivery and choice of sink, as well as how OperationResult
 * handles its message. Most tests use the LogToStdout fixture, which forces the standard-output
 * sink, and capture stdout with CaptureStdout; every line starts with the short program name and a
 * colon. When output is redirected, inner newlines become carriage returns so each call stays one
 * line, while a terminal gets a timestamp and keeps the newlines. The LogSink test resets the sink
 * to undecided and shows that it is chosen on the first call from the launcher and a preference
 * variable, then kept.
 */
#include "Core/Allocator.h"
#include "tests/Support/CaptureStdout.h"
#include "Core/Log.h"
#include "Core/OperationResult.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <regex>
#include <string>
#include <termios.h>
#include <thread>
#include <vector>

namespace {

std::string Prefix()
{
    // program_invocation_short_name is the glibc name of the running program without its
    // directory.
    return std::string(program_invocation_short_name) + ": ";
}

// Pins the log to standard output, whatever the environment says.
class LogToStdout : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The fixture saves the sink and re-enables the log on both sides, so a test that disables
        // the log cannot silence the next one.
        fSaved = Kel_LogGetSink();
        Kel_LogSetSink(kKel_LogSinkStandardOutput);
        Kel_LogEnable();
    }
    void TearDown() override
    {
        Kel_LogEnable();
        Kel_LogSetSink(fSaved);
    }

    Kel_LogSink fSaved;
};

} // namespace

TEST_F(LogToStdout, EachCallIsOneLineInARedirectedLog)
{
    struct Case { const char* format; const char* argument; std::string expected; };
    // One trailing newline ends the line, and one is added when it is missing; every other newline
    // becomes a carriage return, so "x\n\n" gives "x\r\n". A null %s argument prints (null), and
    // UTF-8 text passes through unchanged.
    const Case cases[] = {
        {"a\nb\n", nullptr, "a\rb\n"},
        {"no line end", nullptr, "no line end\n"},
        {"", nullptr, "\n"},
        {"x\n\n", nullptr, "x\r\n"},
        {"\n", nullptr, "\n"},
        {"%s", "p\nq", "p\rq\n"},
        {"%s", "p\n", "p\n"},
        {"%s", nullptr, "(null)\n"},
        {"WARNING: [%s] bad\nvalue\n", "op", "WARNING: [op] bad\rvalue\n"},
        {"h\xC3\xA9llo %s\n", "w\xC3\xB6rld", "h\xC3\xA9llo w\xC3\xB6rld\n"},
    };
    for (const Case& c : cases)
    {
        CaptureStdout capture;
        // On a redirected log the call returns 0.
        EXPECT_EQ(0, Kel_Log(c.format, c.argument));
        EXPECT_EQ(Prefix() + c.expected, capture.Finish()) << c.format;
    }
}

TEST_F(LogToStdout, LongMessagesArriveWhole)
{
    // The sizes sit just below and at 1024 and far beyond, so any cut at a buffer boundary would
    // show.
    for (size_t size : {(size_t)1023, (size_t)1024, (size_t)5000, (size_t)9 * 1024 * 1024})
    {
        std::string payload(size, 'x');
        // A marker letter every 997 bytes means a dropped or repeated chunk changes the content.
        for (size_t i = 0; i < size; i += 997)
        {
            payload[i] = (char)('a' + i % 26);
        }
        CaptureStdout capture;
        Kel_Log("[%s]%d\n", payload.c_str(), 7); // formatted path
        Kel_Log("%s", payload.c_str());          // pass-through path
        EXPECT_EQ(Prefix() + "[" + payload + "]7\n" + Prefix() + payload + "\n", capture.Finish())
            << size << " bytes";
    }
}

TEST_F(LogToStdout, SeveralThreadsGiveWholeLines)
{
    const int kThreads = 8;
    const int kMessages = 100;
    std::string filler(6000, '.'); // more than an atomic pipe write
    CaptureStdout capture;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kMessages; ++i)
            {
                Kel_Log("T%d-%d begin\n%s\nT%d-%d end\n", t, i, filler.c_str(), t, i);
            }
        });
    }
    for (std::thread& t : threads)
    {
        t.join();
    }
    std::string out = capture.Finish();

    std::vector<int> seen(kThreads * kMessages, 0);
    // Each line must be the prefix, the head, the filler and the tail, with carriage returns in
    // place of the inner newlines; output interleaved from two threads would fail this match.
    size_t start = 0;
    int lines = 0;
    while (start < out.size())
    {
        size_t end = out.find('\n', start);
        ASSERT_NE(std::string::npos, end) << "unterminated last line";
        std::string line = out.substr(start, end - start);
        start = end + 1;
        ++lines;
        int t = -1, i = -1;
        std::string expectedHead = Prefix() + "T";
        ASSERT_EQ(0u, line.compare(0, expectedHead.size(), expectedHead)) << line.substr(0, 80);
        ASSERT_EQ(2, sscanf(line.c_str() + expectedHead.size(), "%d-%d", &t, &i));
        char tail[64];
        snprintf(tail, sizeof(tail), "\rT%d-%d end", t, i);
        char head[64];
        snprintf(head, sizeof(head), "T%d-%d begin\r", t, i);
        ASSERT_EQ(Prefix() + head + filler + tail, line);
        ASSERT_TRUE(t >= 0 && t < kThreads && i >= 0 && i < kMessages);
        // Every thread and message pair must appear exactly once.
        ++seen[t * kMessages + i];
    }
    EXPECT_EQ(kThreads * kMessages, lines);
    for (int n : seen)
    {
        EXPECT_EQ(1, n);
    }
}

TEST_F(LogToStdout, TheSwitchSilencesTheLog)
{
    CaptureStdout capture;
    Kel_LogDisable();
    EXPECT_FALSE(Kel_LogIsEnabled());
    // While disabled, both calls return 0 and write nothing.
    EXPECT_EQ(0, Kel_Log("hidden %d\n", 1));
    EXPECT_EQ(0, Kel_LogDiagnostic("hidden too\n"));
    Kel_LogEnable();
    EXPECT_TRUE(Kel_LogIsEnabled());
    Kel_LogDiagnostic("shown\n");
    EXPECT_EQ(Prefix() + "shown\n", capture.Finish());
}

TEST_F(LogToStdout, StdioOutputAroundALogLineKeepsItsOrder)
{
    CaptureStdout capture;
    printf("before ");
    Kel_Log("line\n");
    printf("after\n");
    // Text printed before the log line must come out before it, and text printed after must follow
    // it.
    EXPECT_EQ("before " + Prefix() + "line\nafter\n", capture.Finish());
}

// On a terminal, the line gets a local timestamp, keeps its newlines and
// reaches the terminal even after narrow stdio output on the same stream.
TEST_F(LogToStdout, TerminalLinesCarryATimestamp)
{
    // A pseudo-terminal makes standard output a terminal, which switches the log into its
    // timestamped form.
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
    {
        GTEST_SKIP() << "no pseudo-terminal available";
    }
    int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    struct termios raw;
    tcgetattr(slave, &raw);
    // Raw mode stops the terminal from turning newlines into carriage return and newline pairs, so
    // the output compares as written.
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);

    fflush(stdout);
    int saved = dup(1);
    // Standard output is flushed before and after the redirect so buffered text goes to the right
    // descriptor.
    dup2(slave, 1);
    printf("narrow:");
    int count = Kel_Log("h\xC3\xA9llo %d\nsecond line", 5);
    fflush(stdout);
    dup2(saved, 1);
    close(saved);

    std::string out;
    char chunk[4096];
    struct pollfd p = {master, POLLIN, 0};
    // Reads until the last line arrives, or until two seconds pass with nothing to read.
    while (out.find("second line\n") == std::string::npos && poll(&p, 1, 2000) > 0)
    {
        ssize_t n = read(master, chunk, sizeof(chunk));
        if (n <= 0)
        {
            break;
        }
        out.append(chunk, (size_t)n);
    }
    close(slave);
    close(master);

    // On a terminal the return value is the length of the formatted message, without the prefix,
    // timestamp or added newline.
    EXPECT_EQ((int)strlen("h\xC3\xA9llo 5\nsecond line"), count);
    // The timestamp is a three-letter month, a day and a time with milliseconds, followed by the
    // prefix.
    std::regex expected("narrow:[A-Z][a-z]{2} [0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}: "
                        + Prefix() + "h\xC3\xA9llo 5\nsecond line\n");
    EXPECT_TRUE(std::regex_match(out, expected)) << out;
}

TEST(LogSink, DecidedOnceFromTheLaunchAndThePreference)
{
    struct Case { const char* launcher; const char* useSystemLog; Kel_LogSink expected; };
    // An interactive shell as launcher gives standard output unless the preference is 1 or true;
    // the open launcher, or none at all, gives the system log.
    const Case cases[] = {
        {"/bin/bash", nullptr, kKel_LogSinkStandardOutput},
        {"/bin/bash", "0", kKel_LogSinkStandardOutput},
        {"/bin/bash", "1", kKel_LogSinkSystemLog},
        {"/bin/bash", "true", kKel_LogSinkSystemLog},
        {"/usr/bin/open", nullptr, kKel_LogSinkSystemLog},
        {nullptr, nullptr, kKel_LogSinkSystemLog},
    };
    std::string oldLauncher = getenv("_") ? getenv("_") : "";
    bool hadLauncher = getenv("_") != nullptr;
    Kel_LogSink saved = Kel_LogGetSink();
    for (const Case& c : cases)
    {
        c.launcher ? setenv("_", c.launcher, 1) : unsetenv("_");
        c.useSystemLog ? setenv("ZOLVIN_USE_SYSTEM_LOG", c.useSystemLog, 1) : unsetenv("ZOLVIN_USE_SYSTEM_LOG");
        // Undecided makes the next Kel_Log choose the sink again.
        Kel_LogSetSink(kKel_LogSinkUndecided);
        CaptureStdout capture;
        Kel_Log("deciding\n");
        EXPECT_EQ(c.expected, Kel_LogGetSink()) << (c.launcher ? c.launcher : "no launcher");
        // Changing the preference after the choice must not switch the sink.
        setenv("ZOLVIN_USE_SYSTEM_LOG", "1", 1);
        Kel_Log("kept\n");
        EXPECT_EQ(c.expected, Kel_LogGetSink()) << "the sink changed after the first call";
    }
    // Restores the environment and the sink for later tests.
    hadLauncher ? setenv("_", oldLauncher.c_str(), 1) : unsetenv("_");
    unsetenv("ZOLVIN_USE_SYSTEM_LOG");
    Kel_LogSetSink(saved);
}

TEST(OperationResult, MessagesAndTheSharedEmptyString)
{
    using Kel::OperationResult;
    // A null and an empty message both give the same shared empty string that Succeeded uses.
    for (const char* empty : {(const char*)nullptr, ""})
    {
        OperationResult r(false, empty);
        EXPECT_TRUE(r.HasFailed());
        EXPECT_STREQ("", r.GetMessage());
        Kel::SharedPtr<std::string> message = r.GetMessageAsSharedPointer();
        ASSERT_TRUE(message.NotNull());
        EXPECT_EQ("", *message);
        // Compares the shared pointers themselves, so both must point to one object.
        EXPECT_EQ(OperationResult::Succeeded().GetMessageAsSharedPointer(), message);
    }
    OperationResult failed = OperationResult::FailedWith("ERROR: disk full");
    EXPECT_FALSE(failed.HasSucceeded());
    EXPECT_STREQ("ERROR: disk full", failed.GetMessage());

    Kel::SharedPtr<std::string> text(new std::string("done"));
    OperationResult ok = OperationResult::SucceededWith(text);
    EXPECT_TRUE(ok.HasSucceeded());
    // SucceededWith keeps the very pointer it was given.
    EXPECT_EQ(text, ok.GetMessageAsSharedPointer());
    EXPECT_STREQ("done", ok.GetMessage());

    EXPECT_TRUE(OperationResult::Succeeded().HasSucceeded());
    EXPECT_STREQ("", OperationResult::Succeeded().GetMessage());
}
