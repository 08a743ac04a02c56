/*
 * Gives the headless game a silent OpenAL Soft output, sine tones made by sox in the game folder,
 * and a wait that runs single frames until a Lua expression reads true or real time runs out.
 */
#include "tests/Audio/Library/SoundGame.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace Kel {
namespace Test {

SoundGame::SoundGame()
{
    // Read when the first device opens: each test is a process of its own.
    setenv("ALSOFT_DRIVERS", "null", 1);
}

bool SoundGame::Tone(const std::string& name, double seconds, double frequency)
{
    const std::string command = "sox -n -r 44100 -c 1 -b 16 '" + Path() + "/" + name + "' synth "
        + std::to_string(seconds) + " sine " + std::to_string(frequency) + " vol 0.5 2>&1";
    // Only a zero exit status from the shell counts as made; sox's error text goes to the same
    // stream as its output.
    const bool made = 0 == system(command.c_str());
    EXPECT_TRUE(made) << command;
    return made;
}

bool SoundGame::RunUntil(const std::string& expression, double seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end)
    {
        RunFrames(1);
        // Only the exact text "true" ends the wait, so nil, false or any other result keeps
        // polling.
        if ("true" == Eval(expression))
        {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The deadline is checked before each frame, so zero or negative seconds run no frame and
    // answer false.
    return false;
}

} // namespace Test
} // namespace Kel
