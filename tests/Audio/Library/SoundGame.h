// Kel::Test::SoundGame: a headless game whose sound goes nowhere (OpenAL
// Soft's silent output, on real time), with tones made by sox in its
// folder, and a wait for what the mixer's thread reports into later frames.
#ifndef KEL_TESTS_AUDIO_LIBRARY_SOUND_GAME_H
#define KEL_TESTS_AUDIO_LIBRARY_SOUND_GAME_H

#include "tests/Support/HeadlessGame.h"

#include <string>

namespace Kel {
namespace Test {

class SoundGame : public HeadlessGame
{
public:
    SoundGame();

    // A mono 16-bit 44.1 kHz sine in the game folder; false (and a test
    // failure) when sox could not make it.
    bool Tone(const std::string& name, double seconds, double frequency = 440.0);
    // Runs frames until the Lua expression is true or the real time runs
    // out; answers whether it became true.
    bool RunUntil(const std::string& expression, double seconds = 10.0);
};

} // namespace Test
} // namespace Kel

#endif
