#include "StandInDesktop.h"

#include "tests/Support/RunCommand.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <sys/stat.h>

namespace Kel {
namespace Test {

namespace {

const char kServices[] = KEL_SOURCE_DIR "/tests/Host/Desktop/services/desktop_services.py";

// True when the path exists and its owner may execute it; whether this user may run it is not
// checked.
bool IsProgram(const char* path)
{
    struct stat info;
    return 0 == stat(path, &info) && (info.st_mode & S_IXUSR);
}

} // anonymous namespace

StandInDesktop::StandInDesktop(const std::string& folder)
:   fFolder(folder),
    fBus(folder)
{
}

// The options follow the calls file's path on the script's command line; the result is whether
// "ready" appears within 30 seconds.
bool StandInDesktop::Serve(const std::string& options)
{
    // The system's Python, which has the D-Bus binding.
    fServices.reset(new Spawned("env " + fBus.Environment() + " /usr/bin/python3 " + kServices + " " + fFolder
                                    + "/calls.jsonl " + options,
                                fFolder + "/services.log"));
    return fServices->WaitFor("ready", 30.0);
}

// The file is read afresh on each call; no file or no calls yet gives an empty vector.
std::vector<std::string> StandInDesktop::Recorded() const
{
    std::vector<std::string> lines;
    std::ifstream file(fFolder + "/calls.jsonl");
    std::string line;
    while (std::getline(file, line))
    {
        lines.push_back(line);
    }
    return lines;
}

bool StandInDesktop::ChangeSetting(const std::string& nameSpace, const std::string& key,
                                   const std::string& value) const
{
    // The namespace, key and value go onto the shell command line exactly as given.
    const std::string reply = RunCommand(
        "env " + fBus.Environment() + " dbus-send --session --print-reply --dest=org.freedesktop.portal.Desktop "
        "/org/freedesktop/portal/desktop org.zolvin.Test.Set string:" + nameSpace + " string:" + key
        + " variant:" + value).output;
    // With --print-reply, dbus-send prints "method return" only for a successful reply; an error
    // reply or a failed send gives false.
    return std::string::npos != reply.find("method return");
}

// fRunning stays false when any of the three programs is missing, and then nothing is started.
PrivateSoundServer::PrivateSoundServer(const std::string& folder)
:   fFolder(folder),
    fSocket(folder + "/pulse.sock"),
    fRunning(false)
{
    if (!IsProgram("/usr/bin/pulseaudio") || !IsProgram("/usr/bin/pactl") || !IsProgram("/usr/bin/pacat"))
    {
        return;
    }
    // The result is not checked, so a home folder left from an earlier run is fine.
    mkdir((folder + "/home").c_str(), 0700);
    // Its own home and runtime folder, no session bus and no modules but
    // its socket and a sink that plays nowhere.
    fDaemon.reset(new Spawned("env HOME=" + folder + "/home XDG_RUNTIME_DIR=" + folder
                                  + "/home DBUS_SESSION_BUS_ADDRESS=disabled: DISPLAY= pulseaudio -n --daemonize=no"
                                    " --exit-idle-time=-1 --use-pid-file=no --log-target=stderr"
                                    " -L 'module-native-protocol-unix socket="
                                  + fSocket + " auth-anonymous=1' -L 'module-null-sink sink_name=nowhere'",
                              folder + "/pulseaudio.log"));
    // Polls for up to 30 seconds, 100 ms apart, until pactl info reports a "Server Name", which it
    // prints only once the daemon answers on the socket.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!fRunning && std::chrono::steady_clock::now() < end)
    {
        fRunning = std::string::npos != Pactl("info").find("Server Name");
        if (!fRunning)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
}

std::string PrivateSoundServer::Pactl(const std::string& arguments) const
{
    return RunCommand("env " + ServerVariable() + " pactl " + arguments).output;
}

std::unique_ptr<Spawned> PrivateSoundServer::StartPlayer() const
{
    std::unique_ptr<Spawned> player(
        new Spawned("env " + ServerVariable() + " pacat --playback /dev/zero", fFolder + "/pacat.log"));
    // Without a stream within 20 seconds the player is dropped and null is returned.
    if (WaitForStreamOf(player->Pid(), 20.0) < 0)
    {
        player.reset();
    }
    return player;
}

int PrivateSoundServer::StreamOf(pid_t pid) const
{
    // "Sink Input #N" opens each stream's block; its properties name the
    // process.
    const std::string list = Pactl("list sink-inputs");
    const std::string owner = "application.process.id = \"" + std::to_string(pid) + "\"";
    // Only the first stream whose properties name the process is found.
    const size_t at = list.find(owner);
    if (std::string::npos == at)
    {
        return -1;
    }
    const size_t block = list.rfind("Sink Input #", at);
    // Searches back from the property to the nearest block header and skips its 12 characters, so
    // "Sink Input #7" gives 7.
    return std::string::npos == block ? -1 : atoi(list.c_str() + block + 12);
}

int PrivateSoundServer::WaitForStreamOf(pid_t pid, double seconds) const
{
    // Polls every 50 ms; on timeout the last answer, -1, is returned.
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int stream = StreamOf(pid);
    while (stream < 0 && std::chrono::steady_clock::now() < end)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        stream = StreamOf(pid);
    }
    return stream;
}

bool PrivateSoundServer::Mute(int stream, bool mute) const
{
    // pactl prints nothing when the change succeeds, so any output, such as an error for an
    // unknown index, counts as failure.
    return Pactl("set-sink-input-mute " + std::to_string(stream) + (mute ? " 1" : " 0")).empty();
}

} // namespace Test
} // namespace Kel
