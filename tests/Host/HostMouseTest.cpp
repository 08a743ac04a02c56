// The mouse through the zolvin player, headless with an event script: the
// "mouse" events a game records (data/mouse), their hit dispatch to an
// object that listens for them, their content coordinates on a scaled
// screen, and the mouse of a native view, which the game never hears.
#include "HostFixture.h"
#include "ProcessHelpers.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace KelTest;
using Strings = std::vector<std::string>;

namespace {

// The mouse game with a letterboxed 320 x 480 content, and extra Lua after
// its own.
void WriteMouseGame(const GameFolder& game, const std::string& extra = std::string())
{
    game.Write("main.lua", ReadFile(std::string(KEL_TEST_DATA) + "/mouse/main.lua") + "\n" + extra);
    game.Write("config.lua", "application = { content = { width = 320, height = 480, scale = 'letterbox' } }\n");
}

// The lines of the output that start with one of the prefixes.
Strings Lines(const std::string& output, const Strings& prefixes)
{
    Strings out;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
    {
        for (const std::string& prefix : prefixes)
        {
            if (0 == line.compare(0, prefix.size(), prefix))
            {
                out.push_back(line);
                break;
            }
        }
    }
    return out;
}

// An event script with every position multiplied by the factor: the mouse
// lines' X and Y, a click's and a wheel's.
std::string Scaled(const std::vector<std::pair<const char*, std::vector<double>>>& lines, double factor)
{
    std::ostringstream out;
    for (const auto& line : lines)
    {
        std::string text = line.first;
        for (double v : line.second)
        {
            const size_t at = text.find('#');
            std::ostringstream number;
            number << v * factor;
            text.replace(at, 1, number.str());
        }
        out << text << "\n";
    }
    return out.str();
}

} // anonymous namespace

// Moves, presses of each button, drags, the wheel both ways and modifiers,
// run on the 320 x 480 screen and on a 640 x 960 one showing the same
// content: the game sees the same events at the same content positions.
TEST(ZolvinMouse, ScriptedMouseLinesReachTheGameAsMouseEventsInContentCoordinates)
{
    const std::vector<std::pair<const char*, std::vector<double>>> script = {
        { "0.1 mouse move # #", { 100, 200 } },
        { "0.2 mouse down left # # shift", { 100, 200 } },
        { "0.3 mouse move # #", { 130, 240 } },
        { "0.4 mouse up left # #", { 130, 240 } },
        { "0.5 wheel # # 1", { 100, 200 } },
        { "0.55 wheel # # -0.5 2 ctrl alt", { 100, 200 } },
        // On the box, whose own listener takes them.
        { "0.6 mouse down right # # cmd", { 250, 50 } },
        { "0.62 mouse move # #", { 252, 52 } },
        { "0.65 mouse up right # #", { 252, 52 } },
        { "0.7 click # #", { 10, 10 } },
        { "0.75 click # #", { 11, 11 } },
        { "1.5 mouse down middle # #", { 20, 20 } },
        { "1.6 mouse down left # #", { 20, 20 } },
        { "1.7 mouse up middle # #", { 20, 20 } },
        { "1.8 mouse up left # #", { 20, 20 } },
        // The mouse's finger line with no button down: a plain move.
        { "1.9 move mouse # #", { 300, 470 } },
    };
    const Strings expected = {
        "MOUSE SOURCE\ttrue",
        "MOUSE runtime move 100,200 --- clicks 0 scroll 0,0",
        "MOUSE runtime down 100,200 P-- clicks 1 scroll 0,0 shift",
        "TOUCH began 100,200",
        "MOUSE runtime drag 130,240 P-- clicks 0 scroll 0,0",
        "TOUCH moved 130,240",
        // Dragged away: no click, and no tap.
        "MOUSE runtime up 130,240 --- clicks 0 scroll 0,0",
        "TOUCH ended 130,240",
        // Away from the user: up the page.
        "MOUSE runtime scroll 100,200 --- clicks 0 scroll 0,-40",
        "MOUSE runtime scroll 100,200 --- clicks 0 scroll 80,20 alt ctrl",
        "MOUSE box down 250,50 -S- clicks 1 scroll 0,0 cmd",
        "MOUSE box drag 252,52 -S- clicks 0 scroll 0,0",
        "MOUSE box up 252,52 --- clicks 1 scroll 0,0",
        "MOUSE runtime down 10,10 P-- clicks 1 scroll 0,0",
        "TOUCH began 10,10",
        "MOUSE runtime up 10,10 --- clicks 1 scroll 0,0",
        "TOUCH ended 10,10",
        "TAP 1",
        "MOUSE runtime down 11,11 P-- clicks 2 scroll 0,0",
        "TOUCH began 11,11",
        "MOUSE runtime up 11,11 --- clicks 2 scroll 0,0",
        "TOUCH ended 11,11",
        "TAP 2",
        "MOUSE runtime down 20,20 --M clicks 1 scroll 0,0",
        "MOUSE runtime down 20,20 P-M clicks 1 scroll 0,0",
        "TOUCH began 20,20",
        "MOUSE runtime up 20,20 P-- clicks 1 scroll 0,0",
        "MOUSE runtime up 20,20 --- clicks 1 scroll 0,0",
        "TOUCH ended 20,20",
        "TAP 1",
        "MOUSE runtime move 300,470 --- clicks 0 scroll 0,0",
    };
    const struct
    {
        const char* size;
        double factor;
    } kScreens[] = { { "320x480", 1.0 }, { "640x960", 2.0 } };
    for (const auto& screen : kScreens)
    {
        GameFolder game;
        WriteMouseGame(game);
        game.Write("events.txt", Scaled(script, screen.factor));
        const RunResult r = RunZolvin(std::string("--headless --frames 70 --size ") + screen.size + " --events " +
                                      game.Path() + "/events.txt " + game.Path());
        ASSERT_EQ(0, r.status) << r.output;
        EXPECT_EQ(expected, Lines(r.output, { "MOUSE", "TOUCH", "TAP" })) << screen.size << "\n" << r.output;
    }
}

// A native view has the mouse over it: moves and the wheel there, and a
// press that began there until its last button is up, never reach the
// game; a press that began on the game stays the game's over the view.
TEST(ZolvinMouse, ANativeViewKeepsTheMouseOverItFromTheGame)
{
    GameFolder game;
    WriteMouseGame(game, "FIELD = native.newTextField( 160, 300, 200, 40 )\n"
                         "FIELD:addEventListener( 'userInput', function( e ) print( 'INPUT ' .. e.phase ) end )\n");
    game.Write("events.txt", "0.1 mouse move 100 300\n"
                             "0.2 wheel 100 300 1\n"
                             "0.3 mouse down left 100 300\n"
                             "0.35 mouse down right 100 310\n"
                             "0.4 mouse move 100 400\n"
                             "0.45 mouse up left 100 400\n"
                             "0.5 mouse up right 100 400\n"
                             "0.6 mouse move 100 401\n"
                             "0.7 mouse down right 100 401\n"
                             "0.8 mouse move 100 300\n"
                             "0.85 wheel 100 300 1\n"
                             "0.9 mouse up right 100 300\n"
                             "1.0 wheel 100 400 -1\n");
    const RunResult r =
        RunZolvin("--headless --frames 40 --events " + game.Path() + "/events.txt " + game.Path());
    ASSERT_EQ(0, r.status) << r.output;
    EXPECT_EQ((Strings{ "INPUT began",
                        "MOUSE runtime move 100,401 --- clicks 0 scroll 0,0",
                        "MOUSE runtime down 100,401 -S- clicks 1 scroll 0,0",
                        "MOUSE runtime drag 100,300 -S- clicks 0 scroll 0,0",
                        "MOUSE runtime up 100,300 --- clicks 0 scroll 0,0",
                        "MOUSE runtime scroll 100,400 --- clicks 0 scroll 0,40" }),
              Lines(r.output, { "MOUSE runtime", "MOUSE box", "TOUCH", "TAP", "INPUT" }))
        << r.output;
}
