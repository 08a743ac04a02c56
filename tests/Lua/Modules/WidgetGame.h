// The widget tests' games in the zolvin player: a game plays on a 320 x 480
// screen of as many pixels with replayed input, and its last frame is read
// back from a screenshot; and the colour checks of those pictures.
#ifndef KEL_TESTS_LUA_MODULES_WIDGET_GAME_H
#define KEL_TESTS_LUA_MODULES_WIDGET_GAME_H

#include "tests/Support/GameFolder.h"
#include "tests/Support/PngPixels.h"
#include "tests/Support/RunZolvin.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace Kel
{
namespace Test
{

// Whether two colours (0xRRGGBB) differ by no more than tolerance in each
// of red, green and blue.
inline bool Near(uint32_t a, uint32_t b, int tolerance)
{
    for (int shift = 0; shift <= 16; shift += 8)
    {
        if (std::abs((int)((a >> shift) & 0xff) - (int)((b >> shift) & 0xff)) > tolerance)
        {
            return false;
        }
    }
    return true;
}

// A colour (0xRRGGBB) as six hexadecimal digits, for messages.
inline std::string Hex(uint32_t rgb)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%06x", rgb);
    return text;
}

// What a widget game left: its run and its last frame (shown: whether the
// screenshot was read).
struct WidgetPlay
{
    RunResult run;
    PngPixels screen;
    bool shown = false;
};

// Writes config.lua and main.lua into the game's folder and plays it on a
// 320 x 480 screen of as many pixels for the frames (1/30 s each), with the
// replayed events unless there are none; then reads its screenshot.
inline WidgetPlay PlayWidgetGame(const GameFolder& game, const std::string& config, const std::string& main,
                                 const std::string& events, int frames)
{
    game.Write("config.lua", config);
    game.Write("main.lua", main);
    const std::string shot = game.Path() + "/shot.png";
    std::remove(shot.c_str());
    std::string arguments =
        "--headless --frames " + std::to_string(frames) + " --size 320x480 --screenshot " + shot + " ";
    if (!events.empty())
    {
        game.Write("events.txt", events);
        arguments += "--events " + game.Path() + "/events.txt ";
    }
    WidgetPlay played;
    played.run = RunZolvin(arguments + game.Path());
    played.shown = played.screen.Read(shot);
    return played;
}

} // namespace Test
} // namespace Kel

#endif
