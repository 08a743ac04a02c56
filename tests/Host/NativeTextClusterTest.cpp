// Characters and words in a text field, in the zolvin player: the caret
// keys, Backspace and Delete, Shift with an arrow, clicks and drags go by
// whole characters as a reader sees them (a letter with its accent, a flag,
// an emoji with its skin tone), and a double click and Ctrl with the arrows
// by the words of the Unicode word rules. Offsets are the game's, in UTF-16
// units.
#include "ProcessHelpers.h"

#include "tests/Support/GameFolder.h"
#include "tests/Support/LuaLiteral.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

using namespace KelTest;
using Kel::Test::GameFolder;
using Kel::Test::LuaLiteral;
using Strings = std::vector<std::string>;

namespace {

// A field of 40-point text at y 100 holding TEXT, with the keyboard and the
// selection START..STOP. With AIM = { before, through, f } it is moved so
// that the point f of the way from the end of the text's prefix before to
// the end of its prefix through lies at x 160; with FIT it is as wide as
// its text (and its margins), centred on x 160. report() prints the
// selection ("AT start end"), and the text is printed at the end.
const char kGame[] = R"(
display.setDefault( "background", 0.2, 0.2, 0.2 )
local function width( s )
    local t = display.newText( s, 0, 0, native.systemFont, 40 )
    local w = t.width
    t:removeSelf()
    return w
end
F = native.newTextField( 160, 100, 300, 60 )
F.size = 40
F.text = TEXT
if AIM then
    local a, b = width( AIM[1] ), width( AIM[2] )
    F.x = 160 + F.width / 2 - 4 - ( a + AIM[3] * ( b - a ) )
elseif FIT then
    F.width = width( TEXT ) + 10
end
native.setKeyboardFocus( F )
F:setSelection( START, STOP )
function report()
    local a, b = F:getSelection()
    print( string.format( "AT %d %d", a, b ) )
end
report()
Runtime:addEventListener( "system", function( e )
    if e.type == "applicationExit" then print( "TEXT " .. F.text ) end
end )
)";

struct Run
{
    Strings at; // "start end" after the selection is set and after each action
    std::string text;
    std::string output;
};

// Plays the actions, each followed by a report: keys as the event script
// names them, with modifiers ("shift+right", "ctrl+left"), "click" at x 160,
// "doubleClick" there, and "dragBack", a press at x 310 dragged to 160.
Run PlayField(const std::string& text, int start, int stop, const std::string& place, const std::string& actions)
{
    std::string events, main;
    std::istringstream in(actions);
    double t = 0.2;
    for (std::string token; in >> token;)
    {
        std::string modifiers;
        for (size_t plus; (plus = token.find('+')) != std::string::npos;)
        {
            modifiers += " " + token.substr(0, plus);
            token = token.substr(plus + 1);
        }
        char line[200];
        double done = t + 0.05;
        if ("click" == token)
        {
            snprintf(line, sizeof line, "%.2f click 160 100\n", t);
        }
        else if ("doubleClick" == token)
        {
            snprintf(line, sizeof line, "%.2f click 160 100\n%.2f click 160 100\n", t, t + 0.05);
            done += 0.05;
        }
        else if ("dragBack" == token)
        {
            snprintf(line, sizeof line, "%.2f down mouse 310 100\n%.2f move mouse 160 100\n%.2f up mouse 160 100\n",
                     t, t + 0.03, t + 0.06);
            done += 0.06;
        }
        else
        {
            snprintf(line, sizeof line, "%.2f key down %s%s\n%.2f key up %s%s\n", t, token.c_str(),
                     modifiers.c_str(), t + 0.01, token.c_str(), modifiers.c_str());
        }
        events += line;
        main += "timer.performWithDelay( " + std::to_string((int)(done * 1000)) + ", report )\n";
        // Clicks apart by more than a double click's time.
        t += 0.5;
    }
    GameFolder game;
    game.Write("main.lua", "TEXT = " + LuaLiteral(text) + "\nSTART, STOP = " + std::to_string(start) + ", " +
                               std::to_string(stop) + "\n" + place + "\n" + kGame + main);
    game.Write("events.txt", events);
    const Kel::Test::RunResult r = RunZolvin("--headless --frames " + std::to_string((int)(t * 30) + 10) +
                                             " --events " + game.Path() + "/events.txt " + game.Path());
    Run run;
    run.output = r.output;
    EXPECT_EQ(0, r.status) << r.output;
    std::istringstream lines(r.output);
    for (std::string l; std::getline(lines, l);)
    {
        if (0 == l.compare(0, 3, "AT "))
        {
            run.at.push_back(l.substr(3));
        }
        else if (0 == l.compare(0, 5, "TEXT "))
        {
            run.text = l.substr(5);
        }
    }
    return run;
}

struct Case
{
    const char* what;
    std::string text;
    int start, stop;
    std::string place; // Lua setting AIM or FIT
    const char* actions;
    Strings at;
    std::string text_after;
};

void Check(const Case& c)
{
    SCOPED_TRACE(c.what);
    const Run run = PlayField(c.text, c.start, c.stop, c.place, c.actions);
    EXPECT_EQ(c.at, run.at) << run.output;
    EXPECT_EQ(c.text_after, run.text) << run.output;
}

// "x", "e" with a combining acute, "y", the French flag (two regional
// indicators), "z": UTF-16 offsets x 0, e 1, accent 2, y 3, the flag 4 to
// 7, z 8, end 9.
const std::string kAcute = "e\xCC\x81";
const std::string kFlag = "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7";
const std::string kMixed = "x" + kAcute + "y" + kFlag + "z";

} // namespace

TEST(NativeTextClusters, CaretKeysDeletesClicksAndDragsGoByWholeCharacters)
{
    const std::string thumb = "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"; // with a medium skin tone
    const std::string aimAtFlag = "AIM = { " + LuaLiteral("x" + kAcute + "y") + ", " +
                                  LuaLiteral("x" + kAcute + "y" + kFlag) + ", 0.4 }";
    const Case kCases[] = {
        { "Right visits each character's end, Left each one's start", kMixed, 0, 0, "",
          "right right right right right left left left left left",
          { "0 0", "1 1", "3 3", "4 4", "8 8", "9 9", "8 8", "4 4", "3 3", "1 1", "0 0" }, kMixed },
        { "Shift+Right selects the whole flag", kMixed, 4, 4, "", "shift+right", { "4 4", "4 8" }, kMixed },
        { "Backspace after the flag deletes all of it", kMixed, 8, 8, "", "deleteBack", { "8 8", "4 4" },
          "x" + kAcute + "yz" },
        { "Backspace after a thumb with its skin tone deletes both", "a" + thumb + "b", 5, 5, "", "deleteBack",
          { "5 5", "1 1" }, "ab" },
        { "a caret set between e and its accent stands before them, and Backspace leaves them together", kMixed, 2,
          2, "", "deleteBack", { "1 1", "0 0" }, kAcute + "y" + kFlag + "z" },
        { "Delete before the flag deletes all of it", kMixed, 4, 4, "", "deleteForward", { "4 4", "4 4" },
          "x" + kAcute + "yz" },
        { "a click left of the flag's middle puts the caret before the flag", kMixed, 0, 0, aimAtFlag, "click",
          { "0 0", "4 4" }, kMixed },
        { "a click right of the accented e's middle puts the caret after it", kMixed, 0, 0,
          "AIM = { \"x\", " + LuaLiteral("x" + kAcute) + ", 0.6 }", "click", { "0 0", "3 3" }, kMixed },
        { "a drag from the end back into the flag selects it whole", kMixed, 0, 0, aimAtFlag, "dragBack",
          { "0 0", "4 9" }, kMixed },
    };
    for (const Case& c : kCases)
    {
        Check(c);
    }
}

TEST(NativeTextClusters, DoubleClicksAndWordMovesGoByUnicodeWords)
{
    const std::string persian = "\xD9\x85\xDB\x8C\xE2\x80\x8C\xD8\xAE\xD9\x88\xD8\xA7\xD9\x87\xD9\x85"; // with a ZWNJ
    const Case kCases[] = {
        { "a word joined by a zero-width non-joiner is one word", persian, 0, 0, "FIT = true", "doubleClick",
          { "0 0", "0 8" }, persian },
        { "an apostrophe between letters is inside the word", "don't", 0, 0, "FIT = true", "doubleClick",
          { "0 0", "0 5" }, "don't" },
        { "a decimal point between digits is inside the number", "3.14", 0, 0, "FIT = true", "doubleClick",
          { "0 0", "0 4" }, "3.14" },
        { "Ctrl+Left from the end of \"don't\" goes to its start", "don't", 5, 5, "", "ctrl+left", { "5 5", "0 0" },
          "don't" },
    };
    for (const Case& c : kCases)
    {
        Check(c);
    }
}
