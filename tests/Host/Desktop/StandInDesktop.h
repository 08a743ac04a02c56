// Kel::Test::StandInDesktop: the desktop's services for the player's tests,
// all private to the test: a session D-Bus with the stand-in screen saver
// and settings portal on it (services/desktop_services.py), and a sound
// server (PulseAudio on its own socket, with a null sink) with programs
// playing into it. Each is stopped by its own process id when it goes.
#ifndef KEL_TESTS_HOST_DESKTOP_STAND_IN_DESKTOP_H
#define KEL_TESTS_HOST_DESKTOP_STAND_IN_DESKTOP_H

#include "tests/Plugins/Notifications/PrivateBus.h"

#include <memory>
#include <string>
#include <vector>

namespace Kel {
namespace Test {

class StandInDesktop
{
public:
    // folder: where its files go.
    explicit StandInDesktop(const std::string& folder);

    bool HasBus() const { return fBus.IsRunning(); }
    // "DBUS_SESSION_BUS_ADDRESS=..." for the player's environment.
    std::string BusVariable() const { return "DBUS_SESSION_BUS_ADDRESS=" + fBus.Address(); }

    // Starts the stand-in services with desktop_services.py's options;
    // false when they did not come up.
    bool Serve(const std::string& options);
    // What they recorded: one JSON line per call.
    std::vector<std::string> Recorded() const;
    // Changes a setting of the portal as the desktop would: value in
    // dbus-send's form ("uint32:1", "boolean:false").
    bool ChangeSetting(const std::string& nameSpace, const std::string& key, const std::string& value) const;

private:
    std::string fFolder;
    PrivateBus fBus;
    std::unique_ptr<Spawned> fServices;
};

class PrivateSoundServer
{
public:
    explicit PrivateSoundServer(const std::string& folder);

    // False when no server could be started here (no pulseaudio).
    bool IsRunning() const { return fRunning; }
    // "PULSE_SERVER=..." for the environment of its clients.
    std::string ServerVariable() const { return "PULSE_SERVER=unix:" + fSocket; }

    // Another program playing into it (pacat, endless silence), until the
    // returned process goes; null when it did not start.
    std::unique_ptr<Spawned> StartPlayer() const;
    // The index of the playback stream of the process (-1: none).
    int StreamOf(pid_t pid) const;
    // Waits until the process has a playback stream; its index (-1: none
    // within the seconds).
    int WaitForStreamOf(pid_t pid, double seconds) const;
    bool Mute(int stream, bool mute) const;

private:
    std::string Pactl(const std::string& arguments) const;

    std::string fFolder;
    std::string fSocket;
    std::unique_ptr<Spawned> fDaemon;
    bool fRunning;
};

} // namespace Test
} // namespace Kel

#endif
