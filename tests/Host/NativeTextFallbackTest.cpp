// Text fields and text boxes showing characters their font lacks, in the
// zolvin player's screenshots: each CJK character is drawn with the
// installed font that fontconfig falls back to, not as the system font's
// box, and the caret after them sits where their own advances take it.
#include "ProcessHelpers.h"

#include "tests/Support/FontFiles.h"
#include "tests/Support/GameFolder.h"
#include "tests/Support/InkMask.h"
#include "tests/Support/PngPixels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using namespace KelTest;
using Kel::Test::CJKFallbackFont;
using Kel::Test::GameFolder;
using Kel::Test::GlyphAdvance;
using Kel::Test::InkMask;
using Kel::Test::InkMaskIn;
using Kel::Test::PngPixels;

namespace {

bool IsDark(uint32_t rgb)
{
    return (rgb & 0xff) < 0x80 && ((rgb >> 8) & 0xff) < 0x80;
}

// The dark pixels of a rectangle of the screenshot.
InkMask DarkIn(const PngPixels& shot, int x0, int y0, int x1, int y1)
{
    return InkMaskIn(x0, y0, x1, y1, [&](int x, int y) { return IsDark(shot.At(x, y)); });
}

} // namespace

// Three fields (中, 国, and U+0378, which no font has and so draws the box)
// and a box holding 中国 and the box character twice; a fourth field with the
// keyboard holds 中国, its caret after them. The views are 240 wide from
// x 40, their text 4 in from their edges, at 28 points.
TEST(NativeTextFallback, FieldsAndBoxesDrawEachCharactersOwnGlyph)
{
    const float advance = GlyphAdvance(CJKFallbackFont("file"), 0x4E2D, 28);
    ASSERT_GT(advance, 0) << "a CJK font is needed (tools/setup.sh installs one)";
    GameFolder game;
    game.Write("main.lua", R"(
display.setDefault( "background", 0.2, 0.2, 0.2 )
local function field( y, text )
    local f = native.newTextField( 160, y, 240, 44 )
    f.size = 28
    f.text = text
    return f
end
field( 30, "中" )
field( 80, "国" )
field( 130, "\205\184" )
K = field( 180, "中国" )
native.setKeyboardFocus( K )
B = native.newTextBox( 160, 320, 240, 100 )
B.size = 28
B.text = "中国\n\205\184\205\184"
)");
    const std::string shot = game.Path() + "/shot.png";
    const RunResult r = RunZolvin("--headless --frames 4 --screenshot " + shot + " " + game.Path());
    ASSERT_EQ(0, r.status) << r.output;
    PngPixels px;
    ASSERT_TRUE(px.Read(shot)) << r.output;

    const InkMask zhong = DarkIn(px, 44, 12, 270, 48);
    const InkMask guo = DarkIn(px, 44, 62, 270, 98);
    const InkMask missing = DarkIn(px, 44, 112, 270, 148);
    ASSERT_GT(missing.count, 0) << "the box drew";
    EXPECT_GT(zhong.count, 20);
    EXPECT_GT(guo.count, 20);
    EXPECT_NE(zhong, guo) << "中 and 国 drew the same";
    EXPECT_NE(missing, zhong) << "中 drew the box";
    EXPECT_NE(missing, guo) << "国 drew the box";

    // The box's first line, character by character, by the CJK font's
    // advance; its second line draws the box twice.
    const int left = 44, split = left + (int)advance;
    const InkMask first = DarkIn(px, left, 272, split, 306);
    const InkMask second = DarkIn(px, split, 272, left + (int)(2 * advance) + 1, 306);
    EXPECT_GT(first.count, 20);
    EXPECT_NE(first, second) << "中国 in the box drew one shape twice";
    EXPECT_EQ(zhong, first) << "中 in the box and in the field";
    EXPECT_NE(missing, first);
    EXPECT_NE(missing, second);

    // The caret stands two of the CJK font's advances on from the text's
    // start: its blue is the first in the row.
    int caret = -1;
    for (int x = 44; x < 280 && caret < 0; ++x)
    {
        const uint32_t p = px.At(x, 180);
        if ((p & 0xff) > 200 && ((p >> 16) & 0xff) < 100)
        {
            caret = x;
        }
    }
    ASSERT_GE(caret, 0) << "no caret";
    EXPECT_NEAR(44 + 2 * advance, caret, 2.0);
}
