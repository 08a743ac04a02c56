// Kel::Test::PrivateBus: a session D-Bus of the test's own (dbus-daemon),
// optionally with the recording notification server on it
// (server/notification_server.py), and Spawned, a process of the test
// with its output in a file. Each is stopped by its own process id when
// it goes.
#ifndef KEL_TESTS_PLUGINS_NOTIFICATIONS_PRIVATE_BUS_H
#define KEL_TESTS_PLUGINS_NOTIFICATIONS_PRIVATE_BUS_H

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace Kel {
namespace Test {

// A shell command run in the background, its output into a file.
class Spawned
{
public:
    Spawned(const std::string& command, const std::string& outputPath) : fOutput(outputPath)
    {
        fPid = fork();
        if (0 == fPid)
        {
            setpgid(0, 0);
            execl("/bin/sh", "sh", "-c", ("exec " + command + " >" + outputPath + " 2>&1").c_str(), (char*)nullptr);
            _exit(127);
        }
    }
    ~Spawned() { Stop(SIGTERM); }
    Spawned(const Spawned&) = delete;
    Spawned& operator=(const Spawned&) = delete;

    pid_t Pid() const { return fPid; }
    std::string Output() const
    {
        std::ifstream file(fOutput);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
    // Waits up to the seconds given for the text in the output.
    bool WaitFor(const std::string& text, double seconds) const
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end)
        {
            if (Output().find(text) != std::string::npos)
            {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    // The exit status (-1 when it did not exit within the seconds, or died
    // of a signal).
    int Wait(double seconds)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (fPid > 0 && std::chrono::steady_clock::now() < end)
        {
            int status = 0;
            if (fPid == waitpid(fPid, &status, WNOHANG))
            {
                fPid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return -1;
    }
    void Stop(int signal)
    {
        if (fPid > 0)
        {
            kill(fPid, signal);
            waitpid(fPid, nullptr, 0);
            fPid = -1;
        }
    }

private:
    pid_t fPid = -1;
    std::string fOutput;
};

class PrivateBus
{
public:
    // folder: where its files go.
    explicit PrivateBus(const std::string& folder) : fFolder(folder)
    {
        int fds[2];
        if (0 != pipe(fds))
        {
            return;
        }
        fDaemon = fork();
        if (0 == fDaemon)
        {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--nopidfile",
                   ("--print-address=" + fd).c_str(), (char*)nullptr);
            _exit(127);
        }
        close(fds[1]);
        struct pollfd p = { fds[0], POLLIN, 0 };
        char c = 0;
        while (poll(&p, 1, 20000) > 0 && 1 == read(fds[0], &c, 1) && '\n' != c)
        {
            fAddress += c;
        }
        close(fds[0]);
    }
    ~PrivateBus()
    {
        fServer.reset();
        if (fDaemon > 0)
        {
            kill(fDaemon, SIGTERM);
            waitpid(fDaemon, nullptr, 0);
        }
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    bool IsRunning() const { return !fAddress.empty(); }
    const std::string& Address() const { return fAddress; }
    // "DBUS_SESSION_BUS_ADDRESS=..." for a command line.
    std::string Environment() const { return "DBUS_SESSION_BUS_ADDRESS='" + fAddress + "'"; }

#ifdef KEL_NOTIFICATION_TEST_SERVER
    // Starts the recording server (on the system's Python, which has its
    // D-Bus binding); false when it did not come up.
    bool StartRecorder(bool click)
    {
        fRecord = fFolder + "/notifications.jsonl";
        fServer.reset(new Spawned("env " + Environment() + " /usr/bin/python3 " KEL_NOTIFICATION_TEST_SERVER " " + fRecord
                                      + (click ? " click" : ""),
                                  fFolder + "/server.log"));
        return fServer->WaitFor("ready", 30.0);
    }
    // What the recorder was given: one JSON line per notification.
    std::vector<std::string> Recorded() const
    {
        std::vector<std::string> lines;
        std::ifstream file(fRecord);
        std::string line;
        while (std::getline(file, line))
        {
            lines.push_back(line);
        }
        return lines;
    }
#endif

private:
    std::string fFolder;
    pid_t fDaemon = -1;
    std::string fAddress;
    std::string fRecord;
    std::unique_ptr<Spawned> fServer;
};

} // namespace Test
} // namespace Kel

#endif
