#pragma once

// An X server of the test's own (Xvfb) on a display number it picks itself:
// the server names its display on a pipe once it accepts clients, so two
// tests starting servers at once never race for one number. The server is
// stopped by its own process id when the object goes.

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace Kel {
namespace Test {

class VirtualDisplay
{
public:
    // screen: Xvfb's "WIDTHxHEIGHTxDEPTH".
    explicit VirtualDisplay(const char* screen = "640x600x24")
    {
        int fds[2];
        if (0 != std::system("command -v Xvfb >/dev/null 2>&1") || 0 != pipe(fds))
        {
            return;
        }
        fPid = fork();
        if (0 == fPid)
        {
            close(fds[0]);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp",
                   (char*)nullptr);
            _exit(127);
        }
        close(fds[1]);
        if (fPid < 0)
        {
            close(fds[0]);
            return;
        }
        std::string number;
        struct pollfd p = { fds[0], POLLIN, 0 };
        char c = 0;
        while (poll(&p, 1, 20000) > 0 && 1 == read(fds[0], &c, 1) && '\n' != c)
        {
            number += c;
        }
        close(fds[0]);
        if (!number.empty())
        {
            fDisplay = ":" + number;
        }
    }
    ~VirtualDisplay()
    {
        if (fPid > 0)
        {
            kill(fPid, SIGTERM);
            waitpid(fPid, nullptr, 0);
        }
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    bool IsRunning() const { return !fDisplay.empty(); }
    // ":N", empty when no server runs.
    const std::string& Display() const { return fDisplay; }

private:
    pid_t fPid = -1;
    std::string fDisplay;
};

} // namespace Test
} // namespace Kel
