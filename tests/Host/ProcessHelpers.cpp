/*
 * Runs the player as a child whose stdout and stderr go to a temporary file, so a test can read
 * its output while it runs. The constructor forks and execs; WaitFor and WaitForCount re-read the
 * whole file every 20 ms until the text shows or time runs out; Wait reaps the child; the
 * destructor kills a child never reaped and deletes the file.
 */
#include "ProcessHelpers.h"

#include "HostFixture.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <thread>
#include <unistd.h>
#include <sys/wait.h>

namespace KelTest {

Background::Background(const std::vector<std::string>& arguments, const std::vector<std::string>& environment)
:   fPid(-1),
    fStatus(-1)
{
    char pattern[] = "/tmp/kel-host-out-XXXXXX";
    const int fd = mkstemp(pattern);
    fOutputPath = pattern;
    fPid = fork();
    if (0 == fPid)
    {
        dup2(fd, 1);
        dup2(fd, 2);
        for (const std::string& e : environment)
        {
            // putenv keeps the pointer it gets, so each entry is copied to outlive the loop's
            // strings.
            putenv(strdup(e.c_str()));
        }
        std::vector<char*> argv;
        argv.push_back(strdup(KEL_ZOLVIN));
        for (const std::string& a : arguments)
        {
            argv.push_back(strdup(a.c_str()));
        }
        argv.push_back(nullptr);
        execv(KEL_ZOLVIN, argv.data());
        // Reached only when execv fails.
        _exit(127);
    }
    close(fd);
}

Background::~Background()
{
    // fStatus stays negative until Wait reaps the child, so only an unreaped child is killed.
    if (fPid > 0 && fStatus < 0)
    {
        kill(fPid, SIGKILL);
        waitpid(fPid, nullptr, 0);
    }
    unlink(fOutputPath.c_str());
}

std::string Background::Output() const
{
    return ReadFile(fOutputPath);
}

bool Background::WaitFor(const std::string& text, double seconds) const
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end)
    {
        if (std::string::npos != Output().find(text))
        {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // One last look after the deadline, so a zero timeout still checks once.
    return std::string::npos != Output().find(text);
}

bool Background::WaitForCount(const std::string& text, size_t count, double seconds) const
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end)
    {
        if (Count(Output(), text) >= count)
        {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return Count(Output(), text) >= count;
}

int Background::Wait(double seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (fPid > 0 && std::chrono::steady_clock::now() < end)
    {
        int raw = 0;
        if (fPid == waitpid(fPid, &raw, WNOHANG))
        {
            // A child ended by a signal stores 1000, which is non-negative so the destructor skips
            // the reaped pid, while the caller gets -1.
            fStatus = WIFEXITED(raw) ? WEXITSTATUS(raw) : 1000;
            fPid = -1;
            return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Also -1 on timeout, with the child left running; after reaping, fPid is -1 and later calls
    // return -1 at once.
    return -1;
}

int Background::Stop(int signal, double seconds)
{
    if (fPid > 0)
    {
        kill(fPid, signal);
    }
    return Wait(seconds);
}

} // namespace KelTest
