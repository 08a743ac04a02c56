// Text boxes holding mixed-direction text in the zolvin player: the caret
// stands where the text is drawn, the arrow keys move it one step left or
// right on the screen (through a Hebrew word from its right end to its
// left), a tap puts it at the boundary drawn nearest, a logical selection
// shows in the pieces its characters are drawn in, and selecting in a
// wrapped box of Hebrew after a character of the fallback font ends well.
// A right-to-left field at rest shows its start, at its right end, and a
// wrapped right-to-left box hangs its lines' spaces as a text object does.
#include "ProcessHelpers.h"

#include "tests/Support/FontFiles.h"
#include "tests/Support/GameFolder.h"
#include "tests/Support/InkMask.h"
#include "tests/Support/LuaLiteral.h"
#include "tests/Support/PngPixels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

using namespace KelTest;
using Kel::Test::GameFolder;
using Kel::Test::LuaLiteral;
using Kel::Test::PngPixels;

namespace {

// "abc שלום def" in a box 280 wide from x 20, its text 4 in from there, at
// 24 points, one line from y 74 to 102: abc from x 26 to 65, the Hebrew
// word from 77 to 126, def from 137 to 170. Offsets (UTF-16): a 0, b 1,
// c 2, space 3, the Hebrew letters 4 to 7 (from the right), space 8, d 9,
// e 10, f 11, end 12.
const char kPrelude[] = R"(
display.setDefault( "background", 0.2, 0.2, 0.2 )
B = native.newTextBox( 160, 100, 280, 60 )
B.isEditable = true
B.size = 24
B.text = TEXT
B:addEventListener( "userInput", function( e )
    if e.phase == "began" then
        local a, b = B:getSelection()
        print( string.format( "BEGAN %d %d", a, b ) )
    end
end )
function report( tag )
    local a, b = B:getSelection()
    print( string.format( "%s %d %d", tag, a, b ) )
end
)";

struct BoxRun
{
    int status = -1;
    std::string output;
    PngPixels shot;
};

BoxRun RunBox(const std::string& text, const std::string& main, const std::string& events, int frames)
{
    GameFolder game;
    game.Write("main.lua", "TEXT = " + LuaLiteral(text) + "\n" + kPrelude + main);
    game.Write("events.txt", events);
    const std::string path = game.Path() + "/shot.png";
    const Kel::Test::RunResult r = RunZolvin("--headless --frames " + std::to_string(frames) + " --events " +
                                             game.Path() + "/events.txt --screenshot " + path + " " + game.Path());
    BoxRun run;
    run.status = r.status;
    run.output = r.output;
    EXPECT_TRUE(run.shot.Read(path)) << r.output;
    return run;
}

// A press of the key at ms milliseconds into the event script (up 10 ms
// later), and the selection reported as AT 50 ms after the press.
void PressAndReport(const char* key, int ms, std::string& events, std::string& main)
{
    char line[96];
    snprintf(line, sizeof line, "%.2f key down %s\n%.2f key up %s\n", ms / 1000.0, key, ms / 1000.0 + 0.01, key);
    events += line;
    main += "timer.performWithDelay( " + std::to_string(ms + 50) + ", function() report( 'AT' ) end )\n";
}

// The numbers after each line that starts with the tag.
std::vector<std::vector<int>> Numbers(const std::string& output, const std::string& tag)
{
    std::vector<std::vector<int>> all;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
    {
        if (0 != line.compare(0, tag.size() + 1, tag + " "))
        {
            continue;
        }
        std::istringstream words(line.substr(tag.size()));
        std::vector<int> numbers;
        for (int n; words >> n;)
        {
            numbers.push_back(n);
        }
        all.push_back(numbers);
    }
    return all;
}

// The caret's columns in row y: its blue.
std::vector<int> CaretColumns(const PngPixels& shot, int y)
{
    std::vector<int> columns;
    for (int x = 20; x < 300; ++x)
    {
        const uint32_t p = shot.At(x, y);
        const int r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
        if (b > 200 && r < 100 && g > 60 && g < 150)
        {
            columns.push_back(x);
        }
    }
    return columns;
}

// The selection's light blue in row y, as runs [from, to).
std::vector<std::pair<int, int>> SelectedRuns(const PngPixels& shot, int y)
{
    std::vector<std::pair<int, int>> runs;
    for (int x = 20; x < 300; ++x)
    {
        const uint32_t p = shot.At(x, y);
        const int r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
        const bool selected = b > 230 && r > 150 && r < 200 && g > 190 && g < 225;
        if (selected && (runs.empty() || runs.back().second != x))
        {
            runs.push_back({x, x + 1});
        }
        else if (selected)
        {
            runs.back().second = x + 1;
        }
    }
    return runs;
}

const char kMixed[] = "abc שלום def";

} // namespace

TEST(NativeTextBidi, CaretArrowsTapsAndSelectionFollowTheTextAsDrawn)
{
    // The arrow keys: Right from after "abc" and Left from the end, each
    // press reported; the caret drawn after 0 to 5 presses of Right moves
    // right each time.
    const std::vector<int> kRight = {3, 7, 6, 5, 4, 9, 10};
    const std::vector<int> kLeft = {12, 11, 10, 9, 4, 5, 6, 7, 3, 2};
    int lastColumn = -1;
    for (int presses = 0; presses <= 5; ++presses)
    {
        SCOPED_TRACE(std::to_string(presses) + " presses of Right");
        std::string events, main = "native.setKeyboardFocus( B )\nB:setSelection( 3, 3 )\n";
        for (int i = 0; i < presses; ++i)
        {
            PressAndReport("right", 200 + 100 * i, events, main);
        }
        const BoxRun run = RunBox(kMixed, main, events, 40);
        ASSERT_EQ(0, run.status) << run.output;
        const auto at = Numbers(run.output, "AT");
        ASSERT_EQ((size_t)presses, at.size()) << run.output;
        for (int i = 0; i < presses; ++i)
        {
            EXPECT_EQ((std::vector<int>{kRight[i + 1], kRight[i + 1]}), at[i]) << "press " << i + 1;
        }
        const std::vector<int> caret = CaretColumns(run.shot, 100);
        ASSERT_FALSE(caret.empty()) << "no caret";
        EXPECT_GT(caret.front(), lastColumn) << "the caret did not move right";
        lastColumn = caret.front();
    }
    {
        std::string events, main = "native.setKeyboardFocus( B )\n";
        for (size_t i = 1; i < kLeft.size(); ++i)
        {
            PressAndReport("left", 100 + 100 * (int)i, events, main);
        }
        const BoxRun run = RunBox(kMixed, main, events, 45);
        ASSERT_EQ(0, run.status) << run.output;
        const auto at = Numbers(run.output, "AT");
        ASSERT_EQ(kLeft.size() - 1, at.size()) << run.output;
        for (size_t i = 1; i < kLeft.size(); ++i)
        {
            EXPECT_EQ((std::vector<int>{kLeft[i], kLeft[i]}), at[i - 1]) << "press " << i;
        }
        // Shift with Left from there selects back over the space: a
        // logical range, whatever the direction.
    }

    // Taps along the line: the caret stands where the tap was (within half
    // the widest letter), offsets grow along the Latin words and shrink
    // along the Hebrew one.
    std::vector<int> offsets;
    const std::vector<int> kTaps = {30, 47, 85, 104, 120, 142, 160};
    for (int x : kTaps)
    {
        SCOPED_TRACE("tap at " + std::to_string(x));
        const BoxRun run = RunBox(kMixed, "", "0.1 click " + std::to_string(x) + " 100\n", 10);
        ASSERT_EQ(0, run.status) << run.output;
        const auto began = Numbers(run.output, "BEGAN");
        ASSERT_EQ(1u, began.size()) << run.output;
        offsets.push_back(began[0][0]);
        const std::vector<int> caret = CaretColumns(run.shot, 100);
        ASSERT_FALSE(caret.empty()) << "no caret";
        EXPECT_LE(std::abs(caret.front() - x), 9) << "caret at " << caret.front() << ", offset " << began[0][0];
    }
    ASSERT_EQ(kTaps.size(), offsets.size());
    EXPECT_LT(offsets[0], offsets[1]) << "in abc";
    EXPECT_LE(offsets[1], 3);
    EXPECT_TRUE(offsets[2] >= 4 && offsets[2] <= 8 && offsets[3] >= 4 && offsets[3] <= 8 && offsets[4] >= 4 &&
                offsets[4] <= 8)
        << "in the Hebrew word: " << offsets[2] << " " << offsets[3] << " " << offsets[4];
    EXPECT_GT(offsets[2], offsets[3]);
    EXPECT_GT(offsets[3], offsets[4]);
    EXPECT_LT(offsets[5], offsets[6]) << "in def";
    EXPECT_GE(offsets[5], 9);

    // A logical selection of "c", the space and the first two Hebrew
    // letters shows in two pieces: the Hebrew letters' are at the right of
    // the word, apart from "c " by the two letters not selected.
    {
        const BoxRun run = RunBox(kMixed, "native.setKeyboardFocus( B )\nB:setSelection( 2, 6 )\nreport( 'SET' )\n", "", 4);
        ASSERT_EQ(0, run.status) << run.output;
        EXPECT_EQ((std::vector<std::vector<int>>{{2, 6}}), Numbers(run.output, "SET"));
        const auto runs = SelectedRuns(run.shot, 75); // above the letters
        ASSERT_EQ(2u, runs.size()) << "the selection in " << runs.size() << " pieces";
        EXPECT_GT(runs[1].first - runs[0].second, 12) << "the unselected letters between";
    }
}

// A box of Hebrew, after a character only the fallback font has, wrapped on
// several lines; a drag selects across its lines and Shift with the arrows
// moves the selection's end: the selection is a logical range and the game
// goes on.
TEST(NativeTextBidi, SelectingInAWrappedBoxOfHebrewEndsWell)
{
    for (const char* text : {"שלום עולם זה טקסט ארוך שנשבר לכמה שורות כדי לבדוק את העורך",
                             "中 שלום עולם זה טקסט ארוך שנשבר לכמה שורות"})
    {
        SCOPED_TRACE(text);
        const BoxRun run = RunBox(text, "B.y = 140; B.height = 120\nnative.setKeyboardFocus( B )\n"
                                     "timer.performWithDelay( 500, function() report( 'SEL' ) end )\n",
                               "0.1 down mouse 60 100\n0.2 move mouse 200 140\n0.3 up mouse 200 140\n"
                               "0.35 key down left shift\n0.36 key up left shift\n"
                               "0.4 key down down shift\n0.41 key up down shift\n",
                               30);
        ASSERT_EQ(0, run.status) << run.output;
        const auto sel = Numbers(run.output, "SEL");
        ASSERT_EQ(1u, sel.size()) << run.output;
        EXPECT_LT(sel[0][0], sel[0][1]);
    }
}

// A space typed after a right-to-left word hangs at the word's left, where
// the caret then stands: the line moves right to keep both in the box, in a
// box and in a field alike.
TEST(NativeTextBidi, ACaretTypedAfterSpacesInARightToLeftLineStaysInSight)
{
    for (const char* make : {"", "B:removeSelf(); B = native.newTextField( 160, 100, 280, 40 ); B.size = 24; B.text = TEXT\n"})
    {
        SCOPED_TRACE(*make ? "field" : "box");
        const BoxRun run = RunBox("שלום", std::string(make) + "native.setKeyboardFocus( B )\nB:setSelection( 4, 4 )\n",
                                  "0.2 key down 44\n0.21 key up 44\n0.3 key down 44\n0.31 key up 44\n", 12);
        ASSERT_EQ(0, run.status) << run.output;
        const std::vector<int> caret = CaretColumns(run.shot, 100);
        ASSERT_FALSE(caret.empty()) << "no caret";
        // The word's dark ink starts right of the caret by the two spaces.
        int ink = -1;
        for (int x = 20; x < 300 && ink < 0; ++x)
        {
            const uint32_t p = run.shot.At(x, 92);
            if (((p >> 16) & 0xff) < 100 && ((p >> 8) & 0xff) < 100 && (p & 0xff) < 100 && caret.back() < x)
            {
                ink = x;
            }
        }
        ASSERT_GT(ink, 0) << "no text";
        EXPECT_GT(ink - caret.back(), 8) << "caret at " << caret.front() << ", ink from " << ink;
    }
}

namespace {

bool Dark(uint32_t p)
{
    return ((p >> 16) & 0xff) < 100 && ((p >> 8) & 0xff) < 100 && (p & 0xff) < 100;
}

} // namespace

// A field that is not edited shows its start, and a Hebrew text's start is
// its right end: wider than the field, the text shows its first words at the
// field's right edge, as a field holding them alone aligned right does,
// whatever the field's alignment.
TEST(NativeTextBidi, ARightToLeftFieldThatIsNotEditedShowsItsStart)
{
    const char* const kAligns[] = {"left", "center", "right"};
    std::string main = "B:removeSelf()\nSTART = " + LuaLiteral("אחת שתיים שלוש") + "\n"
                       "local function field( y, text, align )\n"
                       "    local f = native.newTextField( 160, y, 280, 40 ); f.size = 24; f.text = text; f.align = align\n"
                       "end\n"
                       "field( 220, START, 'right' )\n";
    for (int i = 0; i < 3; ++i)
    {
        main += "field( " + std::to_string(40 + 60 * i) + ", TEXT, '" + kAligns[i] + "' )\n";
    }
    const BoxRun run = RunBox("אחת שתיים שלוש ארבע חמש שש שבע שמונה תשע עשר סוף", main, "", 4);
    ASSERT_EQ(0, run.status) << run.output;
    auto ink = [&](int x0, int y0, int x1, int y1) {
        return Kel::Test::InkMaskIn(x0, y0, x1, y1, [&](int x, int y) { return Dark(run.shot.At(x, y)); });
    };
    const Kel::Test::InkMask start = ink(22, 202, 298, 238);
    ASSERT_GT(start.count, 0);
    ASSERT_GE(start.left + start.width, 290) << "the reference is not aligned right";
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(kAligns[i]);
        const int top = 22 + 60 * i;
        EXPECT_GT(ink(22, top, start.left, top + 36).count, 0) << "the text does not fill the field";
        const Kel::Test::InkMask shown = ink(start.left, top, 298, top + 36);
        EXPECT_TRUE(shown == start) << "the field's right end does not show the text's first words";
        EXPECT_EQ(start.left, shown.left);
        EXPECT_EQ(start.top - 202, shown.top - top);
    }
}

// A box of wrapped Hebrew hangs the spaces at its lines' ends out of sight,
// as a text object does: each line's ink lies where the same line of a text
// object of the box's text width lies, in a box aligned left and in one
// aligned right, with the keyboard (the caret at the text's start) or
// without. Only the caret's own line may move, to keep a caret typed after
// its spaces in sight.
TEST(NativeTextBidi, AWrappedRightToLeftBoxHangsTheSpacesAtItsLinesEnds)
{
    const std::string text = "אחת שתיים שלוש ארבע חמש שש שבע שמונה תשע עשר אחת עשרה";
    const char kBoxes[] = "B:removeSelf()\n"
                          "L = native.newTextBox( 160, 90, 280, 140 ); L.size = 24; L.text = TEXT; L.isEditable = true\n"
                          "R = native.newTextBox( 160, 250, 280, 140 ); R.size = 24; R.text = TEXT; R.isEditable = true\n"
                          "R.align = 'right'\n";
    // The text objects where the boxes' text areas are (4 points in).
    const BoxRun objects = RunBox(text,
                                  "B:removeSelf()\n"
                                  "for i, align in ipairs{ 'left', 'right' } do\n"
                                  "    local t = display.newText{ text = TEXT, width = 272, fontSize = 24, align = align }\n"
                                  "    t.anchorX, t.anchorY = 0, 0\n"
                                  "    t.x, t.y = 24, i == 1 and 24 or 184\n"
                                  "end\n",
                                  "", 4);
    ASSERT_EQ(0, objects.status) << objects.output;
    const float lineHeight = Kel::Test::FontLineHeight("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 24);
    ASSERT_GT(lineHeight, 0.f);
    // The ink of a line's letters' bodies (marks may reach into the next
    // line) between x 20 and 300.
    auto lineInk = [&](const PngPixels& shot, int top, int line, bool dark) {
        const int y0 = top + (int)std::lround(line * lineHeight + lineHeight * 0.3f);
        const int y1 = top + (int)std::lround(line * lineHeight + lineHeight * 0.75f);
        return Kel::Test::InkMaskIn(20, y0, 300, y1, [&](int x, int y) {
            const uint32_t p = shot.At(x, y);
            return dark ? Dark(p) : ((p >> 16) & 0xff) > 150;
        });
    };
    for (const char* focus : {"", "native.setKeyboardFocus( L ); L:setSelection( 0, 0 )\n",
                              "native.setKeyboardFocus( R ); R:setSelection( 0, 0 )\n"})
    {
        SCOPED_TRACE(*focus ? focus : "no focus");
        const BoxRun boxes = RunBox(text, std::string(kBoxes) + focus, "", 4);
        ASSERT_EQ(0, boxes.status) << boxes.output;
        for (const int top : {24, 184})
        {
            SCOPED_TRACE(24 == top ? "aligned left" : "aligned right");
            int lines = 0;
            for (int line = 0; line < 4; ++line)
            {
                const Kel::Test::InkMask want = lineInk(objects.shot, top, line, false);
                const Kel::Test::InkMask got = lineInk(boxes.shot, top, line, true);
                if (0 == want.count)
                {
                    EXPECT_EQ(0, got.count) << "line " << line;
                    continue;
                }
                ++lines;
                EXPECT_NEAR(want.left, got.left, 1) << "line " << line;
                EXPECT_NEAR(want.left + want.width, got.left + got.width, 1) << "line " << line;
            }
            EXPECT_GE(lines, 3) << "the text does not wrap";
        }
    }
}
