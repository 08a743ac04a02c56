// What the host tests share: the recorder game copied into a game folder
// (optionally with a splash image and an Info.plist), and a launched
// application (application delegate, host view, runtime) running off
// screen on the kit's stepped clock, with the input road the window uses.
#ifndef KEL_TESTS_HOST_HOST_FIXTURE_H
#define KEL_TESTS_HOST_HOST_FIXTURE_H

#include "platform/ios/AppDelegate.h"
#include "platform/ios/kit/KitEventScript.h"
#include "platform/ios/kit/KitInput.h"
#include "tests/Support/GameFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace KelTest {

using Kel::Test::GameFolder;

// Copies the recorder game (main.lua, config.lua) of the test data into the
// folder.
void CopyRecorder(const GameFolder& game);

std::string ReadFile(const std::string& path);

class HostTest : public ::testing::Test
{
protected:
    void TearDown() override { Shutdown(); }

    // Launches the game of the folder (plain files) off screen on a
    // stepped clock. secondsBeforeLaunch passes between the application
    // delegate's creation and the launch. The screen is 320 x 480 points
    // unless configureScreen is false (the test configured it).
    void Launch(const std::string& folder, double secondsBeforeLaunch = 0.0, bool configureScreen = true);
    void Shutdown();

    // Runs the main run loop for that long on the stepped clock.
    void RunFor(double seconds);
    double Now() const;
    double SinceLaunch() const;

    // Lines recorded by the recorder game so far.
    std::vector<std::string> Events();
    // Events, skipping lines that start with "key up" or other prefixes.
    std::vector<std::string> EventsStartingWith(const std::string& prefix);
    // Runs a script from a string through the event-script reader.
    void Replay(const std::string& script);

    // The screen's picture: 0xRRGGBB at (x, y) pixels from the top left.
    uint32_t ScreenPixel(int x, int y);
    // Runs a chunk in the game's state; its error, or "".
    std::string Lua(const std::string& chunk);

    Kel::AppDelegate* fDelegate = nullptr;
    Kel::ZolvinView* fView = nullptr;
    // The application's own input, as the window's and replayed input use.
    Kel::KitInput* fInput = nullptr;
    std::unique_ptr<Kel::KitEventScript> fScript;
    double fLaunchTime = 0.0;
};

} // namespace KelTest

#endif
