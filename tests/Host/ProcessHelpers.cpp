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

RunResult RunZolvin(const std::string& arguments)
{
    RunResult result;
    const std::string command = std::string(KEL_ZOLVIN) + " " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
    {
        return result;
    }
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
    {
        result.output.append(buffer, n);
    }
    const int raw = pclose(pipe);
    if (WIFEXITED(raw))
    {
        result.status = WEXITSTATUS(raw);
    }
    return result;
}

size_t Count(const std::string& text, const std::string& what)
{
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    {
        ++count;
    }
    return count;
}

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
        _exit(127);
    }
    close(fd);
}

Background::~Background()
{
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
            fStatus = WIFEXITED(raw) ? WEXITSTATUS(raw) : 1000;
            fPid = -1;
            return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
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
