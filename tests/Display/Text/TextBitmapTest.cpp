// Rendered text: ink where the glyphs are, sizes as the text-bitmap rules
// give them, alignment and wrapping.
#include "tests/Support/BitmapTestSupport.h"

#include "Core/Log.h"
#include "tests/Support/CaptureStdout.h"
#include "platform/ios/AppleTextRenderBitmap.h"
#include "platform/ios/AppleUIFont.h"
#include "platform/ios/HostStandIn.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace Kel;
using namespace BitmapTest;

namespace {

// Read directly by FreeType and by ImageMagick below; if the file is missing, unitsPerEm stays 0
// and SetUp stops the test.
const char kDejaVuSans[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// DejaVu Sans's own numbers, read with FreeType here rather than taken
// from the code under test.
struct FaceNumbers
{
    // All zero when the face does not load. SetUp checks unitsPerEm to catch that case.
    float unitsPerEm = 0, ascender = 0, lineSpacing = 0;
    std::vector<float> advances; // by character code, 0..127, design units

    FaceNumbers()
    {
        FT_Library library;
        FT_Face face;
        if (FT_Init_FreeType(&library) || FT_New_Face(library, kDejaVuSans, 0, &face))
        {
            return;
        }
        unitsPerEm = face->units_per_EM;
        ascender = face->ascender;
        lineSpacing = face->height;
        // Only printable ASCII (32 to 126) gets an advance; every other slot stays 0.
        advances.resize(128);
        for (int c = 32; c < 127; c++)
        {
            FT_Fixed advance = 0;
            // FT_LOAD_NO_SCALE gives the advance in design units, so scaling happens only in the
            // helpers below.
            FT_Get_Advance(face, FT_Get_Char_Index(face, c), FT_LOAD_NO_SCALE, &advance);
            advances[c] = (float)advance;
        }
        FT_Done_Face(face);
        FT_Done_FreeType(library);
    }

    // Design units are scaled by size over units per em: 1024 units at size 20 with 2048 per em
    // give 10.
    float LineHeight(float size) const { return lineSpacing * size / unitsPerEm; }
    float Ascender(float size) const { return ascender * size / unitsPerEm; }
    // Sums each byte's advance with no kerning, so it matches rendered width only for texts
    // without kerning pairs.
    float Width(const std::string& text, float size) const
    {
        float sum = 0;
        for (char c : text)
        {
            sum += advances[(unsigned char)c];
        }
        return sum * size / unitsPerEm;
    }
};

// Truncates, then rounds the integer part up to a multiple of 4; an integer part already divisible
// by 4 keeps the fraction. So 13.5 gives 16, 12.5 stays 12.5, and 1 gives 4.
float RoundUpToMultipleOf4(float value)
{
    long whole = (long)value;
    return whole % 4 ? (float)((whole / 4 + 1) * 4) : value;
}

struct Ink
{
    // The starting values make Any false and the box empty until the first inked pixel moves them.
    int left = std::numeric_limits<int>::max(), right = -1, top = std::numeric_limits<int>::max(), bottom = -1;
    int bands = 0; // runs of rows with ink
    int maximum = 0;

    bool Any() const { return right >= 0; }
    // right is inclusive, hence the +1: columns 10 to 19 give a centre of 15.
    float CenterX() const { return (left + right + 1) * 0.5f; }
};

// Pixels above threshold count as ink.
Ink InkOf(AppleTextRenderBitmap& bitmap, int threshold = 0)
{
    Ink ink;
    // Reads one byte per pixel in rows of Width() bytes, as for the mask format the bitmaps
    // report.
    const uint8_t* bits = bitmap.GetBits(nullptr);
    if (!bits)
    {
        return ink;
    }
    const uint32_t w = bitmap.Width(), h = bitmap.Height();
    bool previousRowInked = false;
    for (uint32_t y = 0; y < h; y++)
    {
        bool rowInked = false;
        for (uint32_t x = 0; x < w; x++)
        {
            uint8_t v = bits[y * w + x];
            if (v > threshold)
            {
                rowInked = true;
                ink.left = std::min(ink.left, (int)x);
                ink.right = std::max(ink.right, (int)x);
                ink.top = std::min(ink.top, (int)y);
                ink.bottom = std::max(ink.bottom, (int)y);
                ink.maximum = std::max(ink.maximum, (int)v);
            }
        }
        // A band starts only where an inked row follows a blank one, so each text line with blank
        // rows between counts once.
        if (rowInked && !previousRowInked)
        {
            ink.bands++;
        }
        previousRowInked = rowInked;
    }
    return ink;
}

class TextBitmapTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_GT(numbers.unitsPerEm, 0) << "fonts-dejavu-core is needed (tools/setup.sh installs it)";
        // Both SetUp and TearDown restore 4096, so a test that lowers the limit does not affect
        // the next one.
        HostStandIn::SetMaxTextureSize(4096);
    }
    void TearDown() override { HostStandIn::SetMaxTextureSize(4096); }

    FaceNumbers numbers;
    AppleUIFont font{"DejaVuSans", nullptr, 20.f};
};

TEST_F(TextBitmapTest, SingleLineIsAsWideAsItsTextAndOneLineHigh)
{
    float baseline = 0;
    AppleTextRenderBitmap bitmap("lllll lllll", font, "left", baseline, 0.f, 0.f);
    EXPECT_FALSE(bitmap.IsMultiline());
    EXPECT_EQ(PlatformBitmap::kMask, bitmap.GetFormat());
    EXPECT_FLOAT_EQ(RoundUpToMultipleOf4(numbers.Width("lllll lllll", 20.f)), bitmap.GetLayoutWidth());
    EXPECT_FLOAT_EQ(RoundUpToMultipleOf4(numbers.LineHeight(20.f)), bitmap.GetLayoutHeight());
    EXPECT_EQ(0u, bitmap.Width() % 4);
    EXPECT_EQ(0u, bitmap.Height() % 4);
    // The baseline written back is half the layout height minus the ascender. With DejaVu's 1901
    // of 2048 units at 20, that is about 18.56 below the middle.
    EXPECT_NEAR(bitmap.GetLayoutHeight() * 0.5f - numbers.Ascender(20.f), baseline, 1e-4);

    Ink ink = InkOf(bitmap);
    ASSERT_TRUE(ink.Any());
    EXPECT_EQ(255, ink.maximum); // solid stems, white on black
    EXPECT_EQ(1, ink.bands);
    // The stems of "l" stand on the baseline.
    EXPECT_NEAR(numbers.Ascender(20.f), ink.bottom + 1, 1.0);
    EXPECT_LE(ink.right, (int)std::ceil(numbers.Width("lllll lllll", 20.f)));
}

TEST_F(TextBitmapTest, InkMatchesImageMagicksRenderingOfTheSameFont)
{
    ASSERT_TRUE(HaveConvert()) << "ImageMagick's convert is needed (tools/setup.sh installs it)";
    // No kerning pairs or ligatures here: ImageMagick's label has neither, the host's
    // text layout does.
    const char* texts[] = {"Hello", "Wavy Text", "gjpqy", "1234 mnop"};
    for (const char* text : texts)
    {
        // ImageMagick's label has its first baseline one ascender below the
        // top too. Its glyphs are hinted, ours are not, so the faint edges
        // differ: compare where coverage is above one half.
        std::string box = Text(Output(std::string("convert -background black -fill white -font ") + kDejaVuSans +
                                      " -pointsize 20 label:'" + text + "' -fuzz 50% -format '%@' info:"));
        int w = 0, h = 0, x = 0, y = 0;
        ASSERT_EQ(4, sscanf(box.c_str(), "%dx%d+%d+%d", &w, &h, &x, &y)) << box;

        float baseline = 0;
        AppleTextRenderBitmap bitmap(text, font, nullptr, baseline, 0.f, 0.f);
        // A threshold of 127 matches -fuzz 50%: both keep only pixels with more than half
        // coverage.
        Ink ink = InkOf(bitmap, 127);
        EXPECT_NEAR(x, ink.left, 1.0) << text;
        EXPECT_NEAR(y, ink.top, 1.0) << text;
        EXPECT_NEAR(w, ink.right - ink.left + 1, 1.0) << text;
        EXPECT_NEAR(h, ink.bottom - ink.top + 1, 1.0) << text;
    }
}

TEST_F(TextBitmapTest, AlignmentMovesTheInkAcrossTheWidth)
{
    const float width = 200.f;
    float baseline = 0;
    AppleTextRenderBitmap left("Hi", font, "left", baseline, width, 0.f);
    AppleTextRenderBitmap center("Hi", font, "center", baseline, width, 0.f);
    AppleTextRenderBitmap right("Hi", font, "right", baseline, width, 0.f);
    // An unknown alignment name falls back to left.
    AppleTextRenderBitmap unknown("Hi", font, "justified", baseline, width, 0.f);
    EXPECT_EQ(AppleTextRenderBitmap::kAlignLeft, unknown.GetAlignment());

    Ink l = InkOf(left), c = InkOf(center), r = InkOf(right);
    const float textWidth = numbers.Width("Hi", 20.f);
    EXPECT_LE(l.left, 3);
    EXPECT_NEAR(width / 2, c.CenterX(), 1.5);
    // Right alignment shifts the ink by the spare width, width minus text width; centring shifts
    // it by half of that.
    EXPECT_NEAR(width - textWidth, r.left - l.left, 1.0);
    EXPECT_NEAR((width - textWidth) / 2, c.left - l.left, 1.0);
    EXPECT_GE(r.right, width - 4);
    EXPECT_LT(r.right, width);
    EXPECT_EQ(l.top, r.top);

    // Alignment indices map 1 to center and 2 to right; any other index, and a null string, give
    // left.
    EXPECT_STREQ("center", AppleTextRenderBitmap::StringForAlignment(1));
    EXPECT_STREQ("right", AppleTextRenderBitmap::StringForAlignment(2));
    EXPECT_STREQ("left", AppleTextRenderBitmap::StringForAlignment(7));
    EXPECT_EQ(AppleTextRenderBitmap::kAlignLeft, AppleTextRenderBitmap::AlignmentForString(nullptr));
}

TEST_F(TextBitmapTest, WrappingAtAWidthGivesMoreLinesAndTheirHeight)
{
    const char* text = "The quick brown fox jumps over the lazy dog";
    float baseline = 0;
    AppleTextRenderBitmap oneLine(text, font, "left", baseline, 0.f, 0.f);
    EXPECT_EQ(1, InkOf(oneLine).bands);

    // Each narrower width must give more lines than the one before, counted as ink bands.
    const float widths[] = {150.f, 100.f, 60.f};
    int previousLines = 1;
    for (float width : widths)
    {
        AppleTextRenderBitmap wrapped(text, font, "left", baseline, width, 0.f);
        EXPECT_TRUE(wrapped.IsMultiline());
        // A wrapped layout is as wide as the given width rounded by RoundUpToMultipleOf4, not as
        // wide as its longest line.
        EXPECT_FLOAT_EQ(RoundUpToMultipleOf4(width), wrapped.GetLayoutWidth());
        Ink ink = InkOf(wrapped);
        EXPECT_GT(ink.bands, previousLines) << width;
        EXPECT_LE(ink.right, (int)width) << width;
        // The measured height: whole lines, rounded up, then to a multiple of 4.
        EXPECT_FLOAT_EQ(RoundUpToMultipleOf4(std::ceil(ink.bands * numbers.LineHeight(20.f))),
                        wrapped.GetLayoutHeight())
            << width;
        EXPECT_NEAR(wrapped.GetLayoutHeight() * 0.5f - numbers.Ascender(20.f), baseline, 1e-4);
        previousLines = ink.bands;
    }

    // A word wider than the line breaks between its letters.
    AppleTextRenderBitmap narrow("Wonderful", font, "left", baseline, 40.f, 0.f);
    Ink ink = InkOf(narrow);
    EXPECT_GE(ink.bands, 3);
    EXPECT_LE(ink.right, 40);
}

TEST_F(TextBitmapTest, AGivenHeightClipsTheLines)
{
    float baseline = 0;
    AppleTextRenderBitmap clipped("one two three four five six", font, "left", baseline, 60.f, 30.f);
    EXPECT_FLOAT_EQ(60.f, clipped.GetLayoutWidth());
    // The given height of 30 rounds up to 32. Only one 20-point line fits in it, so only one band
    // is drawn.
    EXPECT_FLOAT_EQ(32.f, clipped.GetLayoutHeight());
    EXPECT_EQ(1, InkOf(clipped).bands);
}

TEST_F(TextBitmapTest, ALineFeedMakesASingleLineTextMultiline)
{
    float baseline = 0;
    AppleTextRenderBitmap bitmap("Hi\nthere", font, "left", baseline, 0.f, 50.f);
    EXPECT_TRUE(bitmap.IsMultiline());
    // Width 0 keeps the layout measured: two lines high and as wide as "there", the longer line.
    // The 50 passed as height does not set the height.
    EXPECT_FLOAT_EQ(RoundUpToMultipleOf4(std::ceil(2 * numbers.LineHeight(20.f))), bitmap.GetLayoutHeight());
    EXPECT_FLOAT_EQ(RoundUpToMultipleOf4(std::ceil(numbers.Width("there", 20.f))), bitmap.GetLayoutWidth());
    EXPECT_EQ(2, InkOf(bitmap).bands);
}

TEST_F(TextBitmapTest, WidthsRoundUpToMultiplesOfFourPastTheirIntegerPart)
{
    // Each pair gives the width passed and the expected layout width, following
    // RoundUpToMultipleOf4. The bitmap's pixel width is that value truncated.
    const std::pair<float, float> cases[] = {{13.5f, 16.f}, {12.5f, 12.5f}, {12.f, 12.f}, {1.f, 4.f}};
    for (const auto& c : cases)
    {
        float baseline = 0;
        AppleTextRenderBitmap bitmap("x", font, "left", baseline, c.first, 0.f);
        EXPECT_FLOAT_EQ(c.second, bitmap.GetLayoutWidth()) << c.first;
        EXPECT_EQ((uint32_t)c.second, bitmap.Width()) << c.first;
        EXPECT_NE(nullptr, bitmap.GetBits(nullptr));
    }
}

TEST_F(TextBitmapTest, TextsLargerThanTheTextureLimitAreClippedWithAWarning)
{
    HostStandIn::SetMaxTextureSize(64);
    // Warnings go to standard output only while this sink is set, so the capture can see them. The
    // sink is reset before any expectation can fail.
    Kel_LogSetSink(kKel_LogSinkStandardOutput);
    CaptureStdout capture;
    float baseline = 0;
    AppleTextRenderBitmap wide("far too wide for the limit", font, "left", baseline, 0.f, 0.f);
    // A measured height stays within the limit by itself; a given one may not.
    AppleTextRenderBitmap measured("a\nb\nc\nd", font, "left", baseline, 0.f, 0.f);
    AppleTextRenderBitmap tall("abc", font, "left", baseline, 32.f, 100.f);
    std::string log = capture.Finish();
    Kel_LogSetSink(kKel_LogSinkUndecided);

    EXPECT_EQ(64u, wide.Width());
    // A given height of 100 is clipped to the 64 limit. The measured four lines need no clipping
    // and stop at the two that fit.
    EXPECT_EQ(64u, tall.Height());
    EXPECT_EQ(48u, measured.Height()); // the two lines that fit in 64
    EXPECT_NE(nullptr, wide.GetBits(nullptr));
    EXPECT_NE(std::string::npos, log.find("WARNING: The text object containing the following text will not render "
                                          "correctly because the width ("))
        << log;
    EXPECT_NE(std::string::npos, log.find("exceeds max texture dimensions (64): far too wide for the limit")) << log;
    EXPECT_NE(std::string::npos, log.find("because the height (")) << log;
}

TEST_F(TextBitmapTest, OddInputRendersSafely)
{
    float baseline = 0;
    // Covers empty text, invalid UTF-8, lines with only line feeds, a tab and a null string; each
    // must survive freeing and rebuilding its bits.
    const char* texts[] = {"", "\xff\xfe broken \xc3", "\n\n", "tab\there", nullptr};
    for (const char* text : texts)
    {
        AppleTextRenderBitmap bitmap(text, font, "center", baseline, 0.f, 0.f);
        bitmap.GetBits(nullptr);
        bitmap.FreeBits();
        bitmap.GetBits(nullptr);
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A NaN width and a negative height still give a single line with a nonzero width.
    AppleTextRenderBitmap odd("abc", font, "right", baseline, nan, -5.f);
    EXPECT_FALSE(odd.IsMultiline());
    EXPECT_GT(odd.Width(), 0u);
    AppleTextRenderBitmap huge("abc", font, "right", baseline, 1e30f, 0.f);
    // The huge width is clipped to the 4096 limit set in SetUp.
    EXPECT_EQ(4096u, huge.Width());
}

TEST_F(TextBitmapTest, AGameFontRendersItsOwnGlyphs)
{
    // The bold face under another name, so its ink differs from the
    // regular system font's.
    ScratchFolder game;
    std::vector<uint8_t> bytes = ReadFile("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
    ASSERT_FALSE(bytes.empty());
    // Overwrites "DejaVu" in both ASCII and UTF-16BE name records, so the copy's PostScript name
    // becomes KelGamSans-Bold, which the system does not know.
    for (size_t i = 0; i + 6 <= bytes.size(); i++)
    {
        if (0 == memcmp(&bytes[i], "DejaVu", 6))
        {
            memcpy(&bytes[i], "KelGam", 6);
        }
        if (i + 12 <= bytes.size() && 0 == memcmp(&bytes[i], "\0D\0e\0j\0a\0V\0u", 12))
        {
            memcpy(&bytes[i], "\0K\0e\0l\0G\0a\0m", 12);
        }
    }
    ASSERT_TRUE(WriteFile(game.File("Chunky.ttf"), bytes));

    AppleUIFont chunky("Chunky", game.Path().c_str(), 20.f);
    EXPECT_STREQ("KelGamSans-Bold", chunky.Name());
    float baseline = 0;
    AppleTextRenderBitmap bold("Hello", chunky, "left", baseline, 0.f, 0.f);
    AppleTextRenderBitmap regular("Hello", font, "left", baseline, 0.f, 0.f);
    Ink boldInk = InkOf(bold), regularInk = InkOf(regular);
    ASSERT_TRUE(boldInk.Any());
    // The bold face draws wider ink for the same text, which shows that the game's file rather
    // than the regular font was used.
    EXPECT_GT(boldInk.right - boldInk.left, regularInk.right - regularInk.left);
}

} // namespace
