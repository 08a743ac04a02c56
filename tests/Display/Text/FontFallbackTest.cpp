// Text whose font lacks some of its characters, made by a game: each such
// character is drawn with the installed font that fontconfig falls back to
// (for the system fonts, bold, and embossed text alike), while the font's
// own characters on the same line keep the font's glyphs; the line is
// measured and wrapped with each character's advance in its own font, and
// the line height stays the font's.
#include "tests/Support/BitmapTestSupport.h"
#include "tests/Support/FontFiles.h"
#include "tests/Support/HeadlessGame.h"
#include "tests/Support/InkMask.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using Kel::Test::CJKFallbackFont;
using Kel::Test::FontLineHeight;
using Kel::Test::GlyphAdvance;
using Kel::Test::HeadlessGame;
using Kel::Test::InkMask;
using Kel::Test::InkMaskIn;
using Kel::Test::kSystemFontFile;
using Kel::Test::PixelContent;
using Kel::Test::Pixels;

namespace {

const int kWidth = 480, kHeight = 320;
const int kSize = 40;

// Chinese, Japanese (hiragana, katakana) and Korean characters, then one
// that no font has (U+0378, unassigned), which draws the font's box.
const char* const kCharacters[] = {"中", "国", "字", "あ", "カ", "한", "글", "\xCD\xB8"};
const int kCount = sizeof(kCharacters) / sizeof(kCharacters[0]);

float RoundUpToMultipleOf4(float value)
{
    long whole = (long)value;
    return whole % 4 ? (float)((whole / 4 + 1) * 4) : value;
}

// The lit pixels (red above one half) of a rectangle of the picture.
InkMask InkIn(const Pixels& px, int x0, int y0, int x1, int y1)
{
    return InkMaskIn(x0, y0, x1, y1, [&](int x, int y) { return px.At(x, y).r > 127; });
}

// The largest difference of red between two rectangles of the picture of
// the same size, at (x0, y0) and (x1, y1).
int Difference(const Pixels& px, int x0, int y0, int x1, int y1, int width, int height)
{
    int most = 0;
    for (int y = 0; y < height; y++)
    {
        for (int x = 0; x < width; x++)
        {
            most = std::max(most, std::abs(px.At(x0 + x, y0 + y).r - px.At(x1 + x, y1 + y).r));
        }
    }
    return most;
}

class FontFallbackTest : public testing::Test
{
protected:
    FontFallbackTest() : g(kWidth, kHeight, PixelContent(kWidth, kHeight)) {}

    void SetUp() override
    {
        KEL_REQUIRE_HEADLESS_GAME(g);
        ASSERT_GT(GlyphAdvance(kSystemFontFile, 'A', kSize), 0) << "fonts-urw-base35 is needed (tools/setup.sh installs it)";
        cjkFile = CJKFallbackFont("file");
        cjkFamily = CJKFallbackFont("family[0]");
        ASSERT_GT(GlyphAdvance(cjkFile, 0x4E2D, kSize), 0) << "a CJK font is needed (tools/setup.sh installs one)";
    }

    // The ink inside the object held by the global, a margin of two pixels
    // around its bounds for the embossed copies.
    InkMask InkOf(const Pixels& px, const std::string& global)
    {
        const int x0 = (int)g.Number(global + ".contentBounds.xMin") - 2;
        const int y0 = (int)g.Number(global + ".contentBounds.yMin") - 2;
        const int x1 = (int)std::ceil(g.Number(global + ".contentBounds.xMax")) + 2;
        const int y1 = (int)std::ceil(g.Number(global + ".contentBounds.yMax")) + 2;
        return InkIn(px, x0, y0, x1, y1);
    }

    HeadlessGame g;
    std::string cjkFile;
    std::string cjkFamily;
};

} // namespace

// Each character as a text object of its own, a row per kind of text (the
// system fonts, embossed, a font file of the game's): every CJK character
// draws its own shape, none of them the box a character no font has draws;
// bold thickens them.
TEST_F(FontFallbackTest, EveryCharacterDrawsItsOwnGlyphInEveryKindOfText)
{
    struct Kind
    {
        const char* name;
        const char* make; // Lua: makes an object of text c at x, y
    };
    const Kind kKinds[] = {
        {"regular", "display.newText( c, x, y, native.systemFont, 40 )"},
        {"bold", "display.newText( c, x, y, native.systemFontBold, 40 )"},
        {"embossed", "display.newEmbossedText( c, x, y, native.systemFont, 40 )"},
        {"game font", "display.newText( c, x, y, 'Serifed', 40 )"},
    };
    const int kinds = sizeof(kKinds) / sizeof(kKinds[0]);
    // The game's own font file: DejaVu Serif under other names, so that it
    // is found through its file and registered, not as the installed font.
    std::string serif = BitmapTest::Text(BitmapTest::ReadFile("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"));
    ASSERT_FALSE(serif.empty());
    for (size_t at = serif.find("DejaVu"); at != std::string::npos; at = serif.find("DejaVu", at))
    {
        serif.replace(at, 6, "KelGam");
    }
    const std::string wide("\0D\0e\0j\0a\0V\0u", 12);
    for (size_t at = serif.find(wide); at != std::string::npos; at = serif.find(wide, at))
    {
        serif.replace(at, 12, std::string("\0K\0e\0l\0G\0a\0m", 12));
    }
    g.Write("Serifed.ttf", serif);

    std::string chunk = "CHARACTERS = {";
    for (const char* c : kCharacters)
    {
        chunk += " '" + std::string(c) + "',";
    }
    chunk += " }\nT = {}\n";
    for (int k = 0; k < kinds; k++)
    {
        chunk += "T[" + std::to_string(k + 1) + "] = {}\nfor i, c in ipairs( CHARACTERS ) do\n"
                 "    local x, y = 8 + ( i - 1 ) * 58, 8 + " + std::to_string(k * 80) + "\n"
                 "    local t = " + kKinds[k].make + "\n"
                 "    t.anchorX, t.anchorY = 0, 0\n"
                 "    T[" + std::to_string(k + 1) + "][i] = t\nend\n";
    }
    std::string log;
    ASSERT_EQ("", g.Try(chunk, &log));
    EXPECT_EQ(std::string::npos, log.find("could not be found")) << log;
    const Pixels px = g.Redraw();

    std::vector<std::vector<InkMask>> masks(kinds);
    for (int k = 0; k < kinds; k++)
    {
        for (int i = 0; i < kCount; i++)
        {
            masks[k].push_back(InkOf(px, "T[" + std::to_string(k + 1) + "][" + std::to_string(i + 1) + "]"));
        }
    }
    for (int k = 0; k < kinds; k++)
    {
        SCOPED_TRACE(kKinds[k].name);
        const InkMask& box = masks[k][kCount - 1];
        ASSERT_GT(box.count, 0) << "the box drew";
        for (int i = 0; i + 1 < kCount; i++)
        {
            EXPECT_GT(masks[k][i].count, 20) << kCharacters[i];
            EXPECT_NE(box, masks[k][i]) << kCharacters[i] << " drew the box";
            for (int j = 0; j < i; j++)
            {
                EXPECT_NE(masks[k][j], masks[k][i]) << kCharacters[j] << " and " << kCharacters[i];
            }
        }
    }
    for (int i = 0; i + 1 < kCount; i++)
    {
        EXPECT_GT(masks[1][i].count, masks[0][i].count * 11 / 10) << "bold " << kCharacters[i];
    }

    // The regular 中 is the CJK font's: ImageMagick's rendering of that
    // file has ink of the same size.
    ASSERT_TRUE(BitmapTest::HaveConvert()) << "ImageMagick's convert is needed (tools/setup.sh installs it)";
    const std::string box = BitmapTest::Text(BitmapTest::Output(
        "convert -background black -fill white -font " + cjkFile + " -pointsize 40 label:'中' -fuzz 50% -format '%@' info:"));
    int w = 0, h = 0, x = 0, y = 0;
    ASSERT_EQ(4, sscanf(box.c_str(), "%dx%d+%d+%d", &w, &h, &x, &y)) << box;
    EXPECT_NEAR(w, masks[0][0].width, 1.0);
    EXPECT_NEAR(h, masks[0][0].height, 1.0);
}

// Latin and CJK on one line: the Latin letters are the system font's own
// (the same pixels as alone, unlike the CJK font's letters), the CJK
// character the CJK font's; the line is as wide as the advances of each
// character in its font, as high as the system font's line, and wraps with
// those advances.
TEST_F(FontFallbackTest, MixedTextKeepsTheFontsLettersAndMeasuresEachCharacterInItsFont)
{
    ASSERT_EQ("", g.Try("CJK_FAMILY = '" + cjkFamily + "'\n" + R"(
        local function at( t, x, y ) t.anchorX, t.anchorY = 0, 0; t.x, t.y = x, y; return t end
        LATIN_CJK = at( display.newText( "A中", 0, 0, native.systemFont, 40 ), 8, 8 )
        LATIN = at( display.newText( "A", 0, 0, native.systemFont, 40 ), 8, 80 )
        CJK_LATIN = at( display.newText( "中A", 0, 0, native.systemFont, 40 ), 160, 8 )
        CJK = at( display.newText( "中", 0, 0, native.systemFont, 40 ), 160, 80 )
        NAMED = at( display.newText( "A中", 0, 0, CJK_FAMILY, 40 ), 8, 152 )
        MIXED = at( display.newText( "A中B", 0, 0, native.systemFont, 40 ), 300, 8 )
        WRAPPED = at( display.newText( { text = "中国字中国字", width = 100, font = native.systemFont,
                                         fontSize = 40 } ), 300, 80 )
    )"));
    const Pixels px = g.Redraw();

    const float a = GlyphAdvance(kSystemFontFile, 'A', kSize);
    const float b = GlyphAdvance(kSystemFontFile, 'B', kSize);
    const float zhong = GlyphAdvance(cjkFile, 0x4E2D, kSize);
    const int aw = (int)a, zw = (int)zhong;
    // The leading character of each line, in the columns of its advance,
    // against the same character alone (the masks of objects of other
    // widths are sampled a little differently: a small tolerance).
    EXPECT_LE(Difference(px, 8, 80, 8, 8, aw, 60), 40) << "the A before 中";
    EXPECT_LE(Difference(px, 160, 80, 160, 8, zw, 60), 40) << "the 中 before A";
    EXPECT_GT(Difference(px, 8, 80, 8, 152, aw, 60), 200) << "the CJK font's own A looks the same";
    // The A after 中, in the system font: as wide and as high as alone.
    const InkMask alone = InkIn(px, 8, 80, 8 + aw, 150);
    const InkMask after = InkIn(px, 160 + zw, 8, 160 + zw + aw + 2, 78);
    EXPECT_NEAR(alone.width, after.width, 1);
    EXPECT_NEAR(alone.height, after.height, 1);
    EXPECT_NEAR(alone.top - 80, after.top - 8, 1) << "on the same baseline";

    const float lineHeight = FontLineHeight(kSystemFontFile, kSize);
    EXPECT_FLOAT_EQ(RoundUpToMultipleOf4(a + zhong + b), (float)g.Number("MIXED.width"));
    EXPECT_FLOAT_EQ(RoundUpToMultipleOf4(lineHeight), (float)g.Number("MIXED.height"));
    // Two characters of the CJK font's advance fit in 100, three do not.
    ASSERT_LE(2 * zhong, 100);
    ASSERT_GT(3 * zhong, 100);
    EXPECT_FLOAT_EQ(100, (float)g.Number("WRAPPED.width"));
    EXPECT_FLOAT_EQ(RoundUpToMultipleOf4(std::ceil(3 * lineHeight)), (float)g.Number("WRAPPED.height"));
}
