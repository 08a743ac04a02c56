// Text in right-to-left scripts, in Chinese and Korean and in emoji, as a
// game shows it through the zolvin player, read back from its screenshot:
// each line is found to hold the pieces of the text drawn alone, at the
// height of the line they belong on and in the order the Unicode
// bidirectional algorithm gives (a Hebrew word reads from the right, a
// number from the left, a right-to-left paragraph puts its first word at
// the right and its first line at the top); lines break where the Unicode
// line breaking rules allow (ideographs fill the line, closing marks never
// start one, opening marks never end one, Korean breaks at spaces); emoji
// draw as shapes. And the text's measures follow those lines: its height,
// its width, the alignment of each line within it, and the baseline. And
// control characters: tabs reach to their stops, every line break ends a
// line, other controls draw nothing, in text objects, boxes and fields.
// And the fonts: the system fonts set Latin text at a phone's widths, the
// phone's fonts answer to their names with their stand-ins unless the game
// ships them, a name gives one face whatever was drawn before, and the
// faces of one family share one line height.
#include "tests/Support/FontFiles.h"
#include "tests/Support/GameFolder.h"
#include "tests/Support/InkMask.h"
#include "tests/Support/LuaLiteral.h"
#include "tests/Support/PngPixels.h"
#include "tests/Support/RunZolvin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <stdlib.h>
#include <sys/stat.h>

using Kel::Test::CJKFallbackFont;
using Kel::Test::FontLineHeight;
using Kel::Test::GameFolder;
using Kel::Test::GlyphAdvance;
using Kel::Test::InkMask;
using Kel::Test::InkMaskIn;
using Kel::Test::InstalledFontFile;
using Kel::Test::kSystemFontFile;
using Kel::Test::LuaLiteral;
using Kel::Test::PngPixels;
using Kel::Test::RunResult;
using Kel::Test::RunZolvin;

namespace {

const int kSize = 24;
const int kWidth = 800, kHeight = 1400;

struct Box
{
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// The bounds the game printed for its objects: "BOUNDS name xMin yMin xMax
// yMax", and its other lines "name value".
std::map<std::string, Box> ReadBounds(const std::string& output)
{
    std::map<std::string, Box> bounds;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
    {
        std::istringstream words(line);
        std::string tag, name;
        double x0, y0, x1, y1;
        if (words >> tag >> name >> x0 >> y0 >> x1 >> y1 && "BOUNDS" == tag)
        {
            bounds[name] = {(int)std::floor(x0), (int)std::floor(y0), (int)std::ceil(x1), (int)std::ceil(y1)};
        }
    }
    return bounds;
}

std::map<std::string, double> ReadValues(const std::string& output)
{
    std::map<std::string, double> values;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
    {
        std::istringstream words(line);
        std::string tag, name;
        double value;
        if (words >> tag >> name >> value && "VALUE" == tag)
        {
            values[name] = value;
        }
    }
    return values;
}

int Red(const PngPixels& px, int x, int y)
{
    const uint32_t p = px.At(x, y);
    return 0xdeadbeef == p ? 0 : (int)((p >> 16) & 0xff);
}

// The ink's bounding box inside a box (red above 64); empty when none.
Box InkIn(const PngPixels& px, const Box& in)
{
    Box ink{in.x1, in.y1, in.x0 - 1, in.y0 - 1};
    for (int y = in.y0; y < in.y1; y++)
    {
        for (int x = in.x0; x < in.x1; x++)
        {
            if (Red(px, x, y) > 64)
            {
                ink.x0 = std::min(ink.x0, x);
                ink.y0 = std::min(ink.y0, y);
                ink.x1 = std::max(ink.x1, x + 1);
                ink.y1 = std::max(ink.y1, y + 1);
            }
        }
    }
    return ink;
}

// How many pixels two ink masks differ in, laid over each other the best
// way within a pixel (the same glyph in objects of other sizes or places is
// sampled a little differently); all of their ink when their sizes differ
// by more.
int Differing(const InkMask& a, const InkMask& b)
{
    if (std::abs(a.width - b.width) > 1 || std::abs(a.height - b.height) > 1)
    {
        return a.count + b.count;
    }
    auto inked = [](const InkMask& m, int x, int y) {
        return x >= 0 && y >= 0 && x < m.width && y < m.height && m.ink[(size_t)y * m.width + x];
    };
    int best = a.count + b.count;
    for (int dy = -1; dy <= 1; dy++)
    {
        for (int dx = -1; dx <= 1; dx++)
        {
            int differing = 0;
            for (int y = std::min(0, dy); y < std::max(a.height, b.height + dy); y++)
            {
                for (int x = std::min(0, dx); x < std::max(a.width, b.width + dx); x++)
                {
                    differing += inked(a, x, y) != inked(b, x - dx, y - dy);
                }
            }
            best = std::min(best, differing);
        }
    }
    return best;
}

struct Found
{
    int x = -1, y = -1;
    double mismatch = 1e9; // the difference over the ink of the piece
};

// Where a piece (the ink of its own object, of which its top is at
// pieceTop) is found in a text whose top is at top, on one of its lines:
// the position of least difference, a few pixels around each line's
// height.
Found FindPiece(const PngPixels& px, const Box& piece, int pieceTop, const Box& text, int lines, float lineHeight)
{
    Found best;
    const int w = piece.x1 - piece.x0, h = piece.y1 - piece.y0;
    long ink = 0;
    for (int y = piece.y0; y < piece.y1; y++)
    {
        for (int x = piece.x0; x < piece.x1; x++)
        {
            ink += Red(px, x, y);
        }
    }
    if (w <= 0 || h <= 0 || ink <= 0)
    {
        return best;
    }
    for (int line = 0; line < lines; line++)
    {
        const int y0 = text.y0 + (int)std::lround(line * lineHeight) + (piece.y0 - pieceTop);
        for (int y = y0 - 2; y <= y0 + 2; y++)
        {
            for (int x = text.x0 - 4; x + w <= text.x1 + 4; x++)
            {
                long difference = 0;
                for (int dy = 0; dy < h && difference < best.mismatch * ink; dy++)
                {
                    for (int dx = 0; dx < w; dx++)
                    {
                        difference += std::abs(Red(px, piece.x0 + dx, piece.y0 + dy) - Red(px, x + dx, y + dy));
                    }
                }
                const double mismatch = (double)difference / ink;
                if (mismatch < best.mismatch)
                {
                    best = {x, y, mismatch};
                }
            }
        }
    }
    return best;
}

// The ink (red above 127) within an object's bounds.
InkMask InkOf(const PngPixels& px, const Box& b)
{
    return InkMaskIn(b.x0, b.y0, b.x1, b.y1, [&](int x, int y) { return Red(px, x, y) > 127; });
}

// Each piece the game drew alone ("piece<id>_<j>") is found in the one-line
// text within text's bounds, each further right than the last.
template <typename Piece>
void ExpectPiecesInOrder(const PngPixels& px, const std::map<std::string, Box>& bounds, const std::string& id,
                         const Box& text, const std::vector<Piece>& pieces)
{
    int lastRight = -1000;
    for (size_t j = 0; j < pieces.size(); j++)
    {
        const Box object = bounds.at("piece" + id + "_" + std::to_string(j));
        const Box piece = InkIn(px, object);
        ASSERT_GT(piece.x1, piece.x0) << pieces[j] << " drew nothing";
        const Found found = FindPiece(px, piece, object.y0, text, 1, 0.f);
        EXPECT_LT(found.mismatch, 0.45) << pieces[j] << " is not in the line";
        EXPECT_GE(found.x, lastRight - 2) << pieces[j] << " is not right of the piece before";
        lastRight = found.x + (piece.x1 - piece.x0);
    }
}

RunResult RunGame(const GameFolder& game, const std::string& main, PngPixels& shot, int height = kHeight)
{
    game.Write("config.lua", "application = { content = { width = " + std::to_string(kWidth) + ", height = " +
                                 std::to_string(height) + " } }\n");
    game.Write("main.lua", R"(
display.setDefault( "background", 0, 0, 0 )
function place( name, o, x, y )
    o.anchorX, o.anchorY = 0, 0
    o.x, o.y = x, y
    local b = o.contentBounds
    print( string.format( "BOUNDS %s %.3f %.3f %.3f %.3f", name, b.xMin, b.yMin, b.xMax, b.yMax ) )
    return o
end
function value( name, v ) print( string.format( "VALUE %s %.4f", name, v ) ) end
-- The width of a text at 15 points, as its object measures it.
function width( text, font )
    local t = display.newText( text, 0, 0, font, 15 )
    local w = t.width
    t:removeSelf()
    return w
end
-- A width that fits the text on one line, and no more.
function fits( ... )
    local width = 0
    for _, text in ipairs{ ... } do
        local t = display.newText( text, 0, 0, native.systemFont, )" + std::to_string(kSize) + R"( )
        width = math.max( width, t.width + 1 )
        t:removeSelf()
    end
    return width
end
)" + main);
    const std::string path = game.Path() + "/shot.png";
    const RunResult r = RunZolvin("--headless --frames 2 --size " + std::to_string(kWidth) + "x" +
                                  std::to_string(height) + " --screenshot " + path + " " + game.Path());
    EXPECT_TRUE(shot.Read(path)) << r.output;
    return r;
}

} // namespace

// Each case's text and, drawn alone, the pieces it should show, listed
// line by line from the top and from left to right within a line; each
// piece is found on its line, the next one further right.
TEST(TextLayout, EachLineShowsItsPiecesInTheirVisualOrder)
{
    const float ideograph = GlyphAdvance(CJKFallbackFont("file"), 0x4E00, kSize);
    ASSERT_GT(ideograph, 0) << "a CJK font is needed (tools/setup.sh installs one)";
    ASSERT_GT(GlyphAdvance(InstalledFontFile("Symbola"), 0x1F33F, kSize), 0)
        << "an emoji font is needed (tools/setup.sh installs one)";
    // Widths: a Lua expression; in ideographs a little over 9.5 of them.
    const std::string nineAndAHalf = std::to_string(ideograph * 9.5f + 0.5f);
    struct Piece
    {
        const char* text;
        int line;
    };
    struct Case
    {
        const char* name;
        const char* text;
        std::string width; // Lua; "0": one line
        std::vector<Piece> pieces;
        // The emoji's thin outlines, drawn in the line at other fractions
        // of a pixel than alone, differ more from their pieces; the checks
        // after the table tell them from the box and from each other.
        double mismatch = 0.45;
    };
    const std::vector<Case> kCases = {
        {"Latin text with typographic marks breaks at spaces alone", "“Well-known” re-entry",
         "fits( '“Well-known” re-' )", {{"“Well-known”", 0}, {"re-entry", 1}}},
        {"Hebrew and a number in Latin text", "abc שלום 123 def", "0", {{"abc", 0}, {"123", 0}, {"שלום", 0}, {"def", 0}}},
        {"Latin in Hebrew text", "שלום abc עולם", "0", {{"עולם", 0}, {"abc", 0}, {"שלום", 0}}},
        {"Arabic with digits", "النتيجة: 1234", "0", {{"1234", 0}, {"النتيجة", 0}}},
        {"brackets in Hebrew text", "שלום (abc)", "0", {{"(abc)", 0}, {"שלום", 0}}},
        {"a wrapped Hebrew paragraph", "אחת שתיים שלוש ארבע", "fits( 'אחת שתיים', 'שלוש ארבע' )",
         {{"שתיים", 0}, {"אחת", 0}, {"ארבע", 1}, {"שלוש", 1}}},
        {"a wrapped Arabic paragraph", "واحد اثنان ثلاثة أربعة", "fits( 'واحد اثنان', 'ثلاثة أربعة' )",
         {{"اثنان", 0}, {"واحد", 0}, {"أربعة", 1}, {"ثلاثة", 1}}},
        {"Chinese with a space", "我们 今天去公园玩然后回家吃饭睡觉", "300", {{"我们", 0}, {"今天去", 0}, {"睡觉", 1}}},
        {"a comma never starts a line", "一二三四五六七八九，十一", nineAndAHalf, {{"六七八", 0}, {"九，十一", 1}}},
        {"an enumeration comma never starts a line", "一二三四五六七八九、十一", nineAndAHalf,
         {{"六七八", 0}, {"九、十一", 1}}},
        {"a full stop never starts a line", "一二三四五六七八九。十一", nineAndAHalf, {{"六七八", 0}, {"九。十一", 1}}},
        {"an opening bracket never ends a line", "一二三四五六七八（九十）", nineAndAHalf,
         {{"六七八", 0}, {"（九十）", 1}}},
        {"Korean breaks at spaces", "한국어를 공부합니다", "fits( '한국어를 공부' )", {{"한국어를", 0}, {"공부합니다", 1}}},
        {"a line of emoji", "🌿🔒📅🔥💡", "0", {{"🌿", 0}, {"🔒", 0}, {"📅", 0}, {"🔥", 0}, {"💡", 0}}, 0.6},
    };

    // The cases down the left, their pieces down the right; the box a
    // character no font has draws, for the emoji to differ from.
    std::string main = "local y = 8\n";
    for (size_t i = 0; i < kCases.size(); i++)
    {
        const Case& c = kCases[i];
        const std::string id = std::to_string(i);
        main += "local t = display.newText{ text = " + LuaLiteral(c.text) + ", width = " + c.width +
                ", font = native.systemFont, fontSize = " + std::to_string(kSize) + " }\n"
                "place( 'case" + id + "', t, 8, y )\n"
                "local py = y\n";
        for (size_t j = 0; j < c.pieces.size(); j++)
        {
            main += "local p = place( 'piece" + id + "_" + std::to_string(j) + "', display.newText( " +
                    LuaLiteral(c.pieces[j].text) + ", 0, 0, native.systemFont, " + std::to_string(kSize) +
                    " ), 420 + " + std::to_string(j % 3) + " * 125, py )\n";
            if (j % 3 == 2 || j + 1 == c.pieces.size())
            {
                main += "py = py + p.height + 4\n";
            }
        }
        main += "y = math.max( y + t.height, py ) + 12\n";
    }
    main += "place( 'box', display.newText( " + LuaLiteral("\xCD\xB8") + ", 0, 0, native.systemFont, " +
            std::to_string(kSize) + " ), 420, y )\n";
    GameFolder game;
    PngPixels px;
    const RunResult r = RunGame(game, main, px);
    ASSERT_EQ(0, r.status) << r.output;
    const std::map<std::string, Box> bounds = ReadBounds(r.output);
    const float lineHeight = FontLineHeight(kSystemFontFile, kSize);

    for (size_t i = 0; i < kCases.size(); i++)
    {
        const Case& c = kCases[i];
        SCOPED_TRACE(c.name);
        const std::string id = std::to_string(i);
        ASSERT_EQ(1u, bounds.count("case" + id)) << r.output;
        const Box text = bounds.at("case" + id);
        int lines = 0;
        for (const Piece& p : c.pieces)
        {
            lines = std::max(lines, p.line + 1);
        }
        Found last;
        int lastLine = -1, lastRight = 0;
        for (size_t j = 0; j < c.pieces.size(); j++)
        {
            const Box object = bounds.at("piece" + id + "_" + std::to_string(j));
            const Box piece = InkIn(px, object);
            ASSERT_GT(piece.x1, piece.x0) << c.pieces[j].text << " drew nothing";
            const Found found = FindPiece(px, piece, object.y0, text, lines + 1, lineHeight);
            EXPECT_LT(found.mismatch, c.mismatch) << c.pieces[j].text << " is not in the text";
            const int line = (int)std::lround((found.y - (piece.y0 - object.y0) - text.y0) / lineHeight);
            EXPECT_EQ(c.pieces[j].line, line) << c.pieces[j].text << " found at y " << found.y;
            if (line == lastLine)
            {
                EXPECT_GE(found.x, lastRight - 2) << c.pieces[j].text << " is not right of " << c.pieces[j - 1].text;
            }
            lastLine = line;
            lastRight = found.x + (piece.x1 - piece.x0);
        }
    }

    // The emoji are shapes: none is the box, none is another's.
    const size_t emoji = kCases.size() - 1;
    const Box box = InkIn(px, bounds.at("box"));
    std::vector<std::vector<int>> shapes;
    for (size_t j = 0; j < kCases[emoji].pieces.size(); j++)
    {
        const Box ink = InkIn(px, bounds.at("piece" + std::to_string(emoji) + "_" + std::to_string(j)));
        std::vector<int> shape = {ink.x1 - ink.x0, ink.y1 - ink.y0};
        for (int y = ink.y0; y < ink.y1; y++)
        {
            for (int x = ink.x0; x < ink.x1; x++)
            {
                shape.push_back(Red(px, x, y) > 127);
            }
        }
        shapes.push_back(shape);
    }
    std::vector<int> boxShape = {box.x1 - box.x0, box.y1 - box.y0};
    for (int y = box.y0; y < box.y1; y++)
    {
        for (int x = box.x0; x < box.x1; x++)
        {
            boxShape.push_back(Red(px, x, y) > 127);
        }
    }
    for (size_t j = 0; j < shapes.size(); j++)
    {
        EXPECT_NE(boxShape, shapes[j]) << kCases[emoji].pieces[j].text << " drew the box";
        for (size_t k = 0; k < j; k++)
        {
            EXPECT_NE(shapes[k], shapes[j]) << kCases[emoji].pieces[k].text << " and " << kCases[emoji].pieces[j].text;
        }
    }
}

// A line of Latin and then another script, in a game's own font that has
// both (shaped in one face) and in the system font (each script in the
// font it falls back to): the other script's word is shaped by its own
// rules, as drawn alone (the Devanagari and Bengali vowel signs before
// their consonant, the conjuncts joined, Tamil's two-part vowel sign
// around its consonant), not as Latin.
TEST(TextLayout, EachScriptOfALineIsShapedByItsOwnRules)
{
    const std::string mixed = std::string(KEL_THIRD_PARTY) + "/freefont/FreeSerif.ttf";
    for (uint32_t c : {(uint32_t)'H', 0x0939u, 0x09B6u, 0x0B95u})
    {
        ASSERT_GT(GlyphAdvance(mixed, c, kSize), 0) << "FreeSerif is needed (tools/setup.sh fetches it)";
    }
    std::ifstream in(mixed, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    struct Case
    {
        const char* text;
        std::vector<const char*> pieces; // left to right
    };
    const std::vector<Case> kCases = {
        {"Hi हिन्दी", {"Hi", "हिन्दी"}},
        {"Hi শিক্ষা", {"Hi", "শিক্ষা"}},
        {"Hi கொடி", {"Hi", "கொடி"}},
    };
    const char* const kFonts[] = {"'Mixed'", "native.systemFont"};

    std::string main = "local y = 8\n";
    for (size_t f = 0; f < 2; f++)
    {
        for (size_t i = 0; i < kCases.size(); i++)
        {
            const std::string id = std::to_string(f) + "_" + std::to_string(i);
            const std::string font = std::string(", 0, 0, ") + kFonts[f] + ", " + std::to_string(kSize) + " )";
            main += "local t = place( 'case" + id + "', display.newText( " + LuaLiteral(kCases[i].text) + font +
                    ", 8, y )\n";
            for (size_t j = 0; j < kCases[i].pieces.size(); j++)
            {
                main += "place( 'piece" + id + "_" + std::to_string(j) + "', display.newText( " +
                        LuaLiteral(kCases[i].pieces[j]) + font + ", " + std::to_string(300 + 160 * j) + ", y )\n";
            }
            main += "y = y + t.height + 16\n";
        }
    }
    GameFolder game;
    game.Write("Mixed.ttf", bytes);
    PngPixels px;
    const RunResult r = RunGame(game, main, px);
    ASSERT_EQ(0, r.status) << r.output;
    const std::map<std::string, Box> bounds = ReadBounds(r.output);

    for (size_t f = 0; f < 2; f++)
    {
        for (size_t i = 0; i < kCases.size(); i++)
        {
            SCOPED_TRACE(std::string(kCases[i].text) + " in " + kFonts[f]);
            const std::string id = std::to_string(f) + "_" + std::to_string(i);
            ASSERT_EQ(1u, bounds.count("case" + id)) << r.output;
            ExpectPiecesInOrder(px, bounds, id, bounds.at("case" + id), kCases[i].pieces);
        }
    }
}

// A letter of each script a phone draws, and emoji newer than the emoji
// outline font, in the system font: each is drawn by an installed font,
// none as the missing-glyph box, none as another's shape. The colour emoji
// font's pictures are drawn as the grey of their colours: the white heart
// bright, the same heart in brown dim. An emoji the outline font has keeps
// that font's picture.
TEST(TextLayout, EveryScriptAndNewerEmojiDrawWithAnInstalledFont)
{
    struct Row
    {
        const char* name;
        const char* text;
    };
    const Row kRows[] = {
        {"Devanagari", "क"}, {"Bengali", "ক"}, {"Tamil", "க"}, {"Telugu", "క"}, {"Kannada", "ಕ"},
        {"Malayalam", "ക"}, {"Gujarati", "ક"}, {"Gurmukhi", "ਕ"}, {"Thai", "ก"}, {"Lao", "ກ"},
        {"Khmer", "ក"}, {"Myanmar", "က"}, {"Sinhala", "ක"}, {"Armenian", "Ա"}, {"Georgian", "ა"},
        {"Ethiopic", "ሀ"}, {"white heart", "🤍"}, {"smiling face with tear", "🥲"}, {"melting face", "🫠"},
    };
    const size_t rows = sizeof(kRows) / sizeof(kRows[0]);
    std::string main;
    for (size_t i = 0; i < rows; i++)
    {
        main += "place( 'row" + std::to_string(i) + "', display.newText( " + LuaLiteral(kRows[i].text) +
                ", 0, 0, native.systemFont, " + std::to_string(kSize) + " ), " + std::to_string(8 + (i % 8) * 60) +
                ", " + std::to_string(8 + (i / 8) * 60) + " )\n";
    }
    main += "place( 'box', display.newText( " + LuaLiteral("\xCD\xB8") + ", 0, 0, native.systemFont, " +
            std::to_string(kSize) + " ), 8, 200 )\n"
            "place( 'brown', display.newText( " + LuaLiteral("🤎") + ", 0, 0, native.systemFont, " +
            std::to_string(kSize) + " ), 68, 200 )\n"
            "place( 'herb', display.newText( " + LuaLiteral("🌿") + ", 0, 0, native.systemFont, " +
            std::to_string(kSize) + " ), 128, 200 )\n"
            "place( 'herbOwn', display.newText( " + LuaLiteral("🌿") + ", 0, 0, 'Symbola', " +
            std::to_string(kSize) + " ), 188, 200 )\n";
    GameFolder game;
    PngPixels px;
    const RunResult r = RunGame(game, main, px);
    ASSERT_EQ(0, r.status) << r.output;
    const std::map<std::string, Box> bounds = ReadBounds(r.output);
    auto mask = [&](const std::string& name) { return InkOf(px, bounds.at(name)); };

    const InkMask box = mask("box");
    ASSERT_GT(box.count, 0) << "the box drew";
    std::vector<InkMask> masks;
    for (size_t i = 0; i < rows; i++)
    {
        SCOPED_TRACE(kRows[i].name);
        masks.push_back(mask("row" + std::to_string(i)));
        EXPECT_GT(masks[i].count, 20);
        EXPECT_GT(Differing(box, masks[i]), box.count / 5) << kRows[i].text << " drew the box";
        for (size_t j = 0; j < i; j++)
        {
            EXPECT_GT(Differing(masks[j], masks[i]), 8) << kRows[j].text << " and " << kRows[i].text;
        }
    }

    // The white and the brown heart: one shape, in the grey of each colour.
    auto brightness = [&](const std::string& name) {
        const Box b = bounds.at(name);
        long sum = 0;
        for (int y = b.y0; y < b.y1; y++)
        {
            for (int x = b.x0; x < b.x1; x++)
            {
                sum += Red(px, x, y);
            }
        }
        return sum;
    };
    const long white = brightness("row16"), brown = brightness("brown");
    EXPECT_GT(brown, 0) << "the brown heart drew nothing";
    EXPECT_GT(white, brown * 3 / 2) << "the white heart is not brighter than the brown one";

    const InkMask own = mask("herbOwn");
    EXPECT_LE(Differing(own, mask("herb")), own.count / 20) << "🌿 is not the emoji outline font's";
}

// Keycaps and enclosing marks on characters the system font has, the marks
// it lacks: each such cluster is drawn whole by a font that has its mark,
// neither as the font's base with the box after it nor as its base alone;
// alone, in a line, and in a right-to-left line.
TEST(TextLayout, AMarkFallsBackWithItsBase)
{
    struct Cluster
    {
        const char* text;
        const char* base;
    };
    const Cluster kClusters[] = {
        {"1\xEF\xB8\x8F\xE2\x83\xA3", "1"}, // 1, emoji presentation, combining keycap
        {"#\xEF\xB8\x8F\xE2\x83\xA3", "#"},
        {"x\xE2\x83\x9D", "x"}, // combining enclosing circle
        {"o\xE2\x83\x9F", "o"}, // combining enclosing diamond
    };
    struct Line
    {
        std::string text;
        std::vector<std::string> pieces; // left to right
    };
    std::vector<Line> lines = {{"", {}}, {"שלום x\xE2\x83\x9D", {"x\xE2\x83\x9D", "שלום"}}};
    for (const Cluster& c : kClusters)
    {
        lines[0].text += (lines[0].text.empty() ? "" : " ") + std::string(c.text);
        lines[0].pieces.push_back(c.text);
    }

    const std::string size = std::to_string(kSize);
    std::string main;
    int i = 0;
    for (const Cluster& c : kClusters)
    {
        const std::string id = std::to_string(i), y = std::to_string(8 + 50 * i++);
        main += "place( 'cluster" + id + "', display.newText( " + LuaLiteral(c.text) + ", 0, 0, native.systemFont, " +
                size + " ), 8, " + y + " )\n"
                "place( 'base" + id + "', display.newText( " + LuaLiteral(c.base) + ", 0, 0, native.systemFont, " +
                size + " ), 108, " + y + " )\n"
                "place( 'boxed" + id + "', display.newText( " + LuaLiteral(c.base + std::string("\xCD\xB8")) +
                ", 0, 0, native.systemFont, " + size + " ), 208, " + y + " )\n";
    }
    for (size_t l = 0; l < lines.size(); l++)
    {
        const std::string id = std::to_string(l), y = std::to_string(300 + 100 * l);
        main += "place( 'line" + id + "', display.newText( " + LuaLiteral(lines[l].text) +
                ", 0, 0, native.systemFont, " + size + " ), 8, " + y + " )\n";
        for (size_t j = 0; j < lines[l].pieces.size(); j++)
        {
            main += "place( 'piece" + id + "_" + std::to_string(j) + "', display.newText( " +
                    LuaLiteral(lines[l].pieces[j]) + ", 0, 0, native.systemFont, " + size + " ), " +
                    std::to_string(300 + 100 * j) + ", " + y + " )\n";
        }
    }
    GameFolder game;
    PngPixels px;
    const RunResult r = RunGame(game, main, px);
    ASSERT_EQ(0, r.status) << r.output;
    const std::map<std::string, Box> bounds = ReadBounds(r.output);
    auto mask = [&](const std::string& name) { return InkOf(px, bounds.at(name)); };

    i = 0;
    for (const Cluster& c : kClusters)
    {
        SCOPED_TRACE(c.text);
        const std::string id = std::to_string(i++);
        const InkMask cluster = mask("cluster" + id), boxed = mask("boxed" + id), base = mask("base" + id);
        EXPECT_GT(Differing(boxed, cluster), boxed.count / 5) << "the base with the box after it";
        EXPECT_GT(Differing(base, cluster), base.count / 5) << "the font's base without its mark";
    }
    for (size_t l = 0; l < lines.size(); l++)
    {
        SCOPED_TRACE(lines[l].text);
        const std::string id = std::to_string(l);
        ExpectPiecesInOrder(px, bounds, id, bounds.at("line" + id), lines[l].pieces);
    }
}

// Emoji sequences a phone draws as one picture: a flag's two letters, a
// person with a skin tone, a family joined by zero-width joiners. Each is
// one picture as wide as a single emoji, not its parts side by side (the
// emoji outline font has the letters and the people, but draws them
// apart), and none is the missing-glyph box; in a line of Latin text too.
TEST(TextLayout, AnEmojiSequenceIsDrawnAsOnePicture)
{
    struct Row
    {
        const char* name;
        const char* text;
        const char* first; // its first part alone
    };
    const Row kRows[] = {
        {"flag", "🇫🇷", "🇫"},
        {"skin tone", "👍🏽", "👍"},
        {"family", "👩‍👩‍👧", "👩"},
    };
    const std::string size = std::to_string(kSize);
    auto text = [&](const std::string& s) {
        return "display.newText( " + LuaLiteral(s) + ", 0, 0, native.systemFont, " + size + " )";
    };
    std::string main = "place( 'one', " + text("🥲") + ", 8, 8 )\n"
                       "place( 'box', " + text("\xCD\xB8") + ", 108, 8 )\n";
    int i = 0;
    for (const Row& row : kRows)
    {
        const std::string id = std::to_string(i), y = std::to_string(80 + 60 * i++);
        main += "place( 'seq" + id + "', " + text(row.text) + ", 8, " + y + " )\n"
                "place( 'first" + id + "', " + text(row.first) + ", 108, " + y + " )\n"
                "place( 'line" + id + "', " + text(std::string("a") + row.text + "b") + ", 208, " + y + " )\n";
    }
    GameFolder game;
    PngPixels px;
    const RunResult r = RunGame(game, main, px);
    ASSERT_EQ(0, r.status) << r.output;
    const std::map<std::string, Box> bounds = ReadBounds(r.output);
    auto width = [&](const std::string& name) { return bounds.at(name).x1 - bounds.at(name).x0; };
    auto mask = [&](const std::string& name) { return InkOf(px, bounds.at(name)); };
    const int one = width("one");
    ASSERT_GT(one, kSize / 2);
    const InkMask box = mask("box");
    for (size_t k = 0; k < sizeof(kRows) / sizeof(kRows[0]); k++)
    {
        const std::string id = std::to_string(k);
        SCOPED_TRACE(kRows[k].name);
        EXPECT_NEAR(one, width("seq" + id), 2) << "not one picture";
        const InkMask seq = mask("seq" + id);
        EXPECT_GT(seq.count, 40);
        EXPECT_GT(Differing(box, seq), box.count / 5) << "drew the box";
        EXPECT_GT(Differing(mask("first" + id), seq), seq.count / 5) << "drew its first part";
        // The letters by their advances; the objects' bounds are rounded
        // out to whole pixels.
        const float letters = GlyphAdvance(kSystemFontFile, 'a', kSize) + GlyphAdvance(kSystemFontFile, 'b', kSize);
        EXPECT_NEAR(letters + one, width("line" + id), 5) << "not one picture in a line";
    }
}

// Wrapped right-to-left and Chinese text, aligned each way, and embossed:
// the text is as high as its lines (rounded up to 4), as wide as asked,
// each line's ink starts at the left, ends at the right or sits in the
// middle as aligned ("left" is left whatever the direction), and the
// baseline offset is that of the first line's baseline.
TEST(TextLayout, MeasuresFollowTheLaidOutLines)
{
    struct Case
    {
        const char* name;
        const char* make; // Lua: a text object
        int lines;
        int width;
        const char* align;
    };
    const Case kCases[] = {
        {"Hebrew left", "display.newText{ text = 'אחת שתיים שלוש ארבע חמש שש שבע שמונה תשע', width = 200, fontSize = 24, align = 'left' }",
         3, 200, "left"},
        {"Hebrew right", "display.newText{ text = 'אחת שתיים שלוש ארבע חמש שש שבע שמונה תשע', width = 200, fontSize = 24, align = 'right' }",
         3, 200, "right"},
        {"Arabic centre", "display.newText{ text = 'واحد اثنان ثلاثة أربعة خمسة ستة سبعة ثمانية', width = 200, fontSize = 24, align = 'center' }",
         3, 200, "center"},
        {"Chinese", "display.newText{ text = '我们 今天去公园玩然后回家吃饭睡觉', width = 300, fontSize = 24 }", 2, 300, "left"},
        {"embossed Hebrew", "display.newEmbossedText{ text = 'אחת שתיים שלוש ארבע חמש שש שבע שמונה תשע', width = 200, fontSize = 24 }",
         3, 200, "left"},
    };
    std::string main = "local y = 10\n";
    int i = 0;
    for (const Case& c : kCases)
    {
        const std::string id = std::to_string(i++);
        main += std::string("local t = ") + c.make + "\nplace( 'case" + id + "', t, 20, y )\n"
                "value( 'width" + id + "', t.width )\nvalue( 'height" + id + "', t.height )\n"
                "value( 'contentWidth" + id + "', t.contentWidth )\nvalue( 'baseline" + id + "', t.baselineOffset )\n"
                "y = y + t.height + 30\n";
    }
    GameFolder game;
    PngPixels px;
    const RunResult r = RunGame(game, main, px);
    ASSERT_EQ(0, r.status) << r.output;
    const std::map<std::string, Box> bounds = ReadBounds(r.output);
    const std::map<std::string, double> values = ReadValues(r.output);
    const float lineHeight = FontLineHeight(kSystemFontFile, kSize);
    auto roundUp4 = [](float v) {
        const long whole = (long)v;
        return whole % 4 ? (float)((whole / 4 + 1) * 4) : v;
    };

    i = 0;
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.name);
        const std::string id = std::to_string(i++);
        const Box object = bounds.at("case" + id);
        EXPECT_FLOAT_EQ(roundUp4(std::ceil(c.lines * lineHeight)), (float)values.at("height" + id));
        EXPECT_FLOAT_EQ((float)c.width, (float)values.at("width" + id));
        EXPECT_FLOAT_EQ((float)c.width, (float)values.at("contentWidth" + id));
        // Each line's ink, in its band.
        for (int line = 0; line < c.lines; line++)
        {
            SCOPED_TRACE("line " + std::to_string(line));
            const int top = object.y0 + (int)std::lround(line * lineHeight);
            // The band of the letters' bodies: marks above and below
            // may reach into the next line's.
            const Box ink = InkIn(px, {object.x0 - 2, top + (int)(lineHeight * 0.3f), object.x1 + 2,
                                       top + (int)(lineHeight * 0.75f)});
            ASSERT_GT(ink.x1, ink.x0) << "no ink";
            if (0 == strcmp("left", c.align))
            {
                EXPECT_NEAR(object.x0, ink.x0, 3);
            }
            else if (0 == strcmp("right", c.align))
            {
                EXPECT_NEAR(object.x1, ink.x1, 3);
            }
            else
            {
                EXPECT_NEAR((object.x0 + object.x1) * 0.5, (ink.x0 + ink.x1) * 0.5, 3);
            }
            EXPECT_GE(ink.x0, object.x0 - 2);
            EXPECT_LE(ink.x1, object.x1 + 2);
        }
        const Box below = InkIn(px, {object.x0 - 2, object.y0 + (int)std::ceil(c.lines * lineHeight) + 2,
                                     object.x1 + 2, object.y1 + 20});
        EXPECT_LE(below.x1, below.x0) << "ink below the last line at " << below.x0 << "," << below.y0;
        // The baseline: the offset above the object's middle; the first
        // line's letters sit on it.
        const double baseline = (object.y0 + object.y1) * 0.5 - values.at("baseline" + id);
        EXPECT_NEAR(object.y0 + Kel::Test::SystemFontBaseline(kSize), baseline, 1.0);
    }
}

// Control characters in text objects (with and without a width, on the fast
// path and on the Unicode one), boxes and fields, each drawn beside what it
// must look like without them: a tab as the space to the next stop, 28
// points apart from the line's start (its right end in Hebrew); every
// character that ends a line as a line feed, a carriage return and line
// feed as one, also read from a file written with them; in a field each
// line break as a space; any other control as nothing, never a box.
TEST(TextLayout, ControlCharactersDrawAsTheTextWithoutThem)
{
    struct Case
    {
        const char* name;
        const char* subject; // Lua, drawn at x, y into S
        const char* reference; // Lua, drawn at x + 400, y into R (when one object)
        int height; // of the band
        int shift; // how much further right the subject's ink lies
    };
    const Case kCases[] = {
        {"a tab", "S = T( 'a\\tb', x, y )", "T( 'a', x + 400, y ); T( 'b', x + 428, y )", 40, 0},
        {"two tabs", "S = T( 'a\\t\\tb', x, y )", "T( 'a', x + 400, y ); T( 'b', x + 456, y )", 40, 0},
        {"a tab on a wrapped line", "S = T( 'aaaaaaaa b\\tc', x, y, 115 )",
         "T( 'aaaaaaaa\\nb', x + 400, y ); T( '\\nc', x + 428, y )", 70, 0},
        {"a tab in Hebrew", "S = T( 'א\\tב', x, y, 200, 'right' )",
         "T( 'א', x + 400, y, 200, 'right' ); T( 'ב', x + 400, y, 172, 'right' )", 40, 0},
        {"other controls", "S = T( 'a\\1b\\127c\\194\\128d\\194\\159e', x, y )", "R = T( 'abcde', x + 400, y )", 40,
         0},
        {"line breaks", "S = T( BREAKS, x, y )", "R = T( FEEDS, x + 400, y )", 230, 0},
        {"line breaks, wrapped", "S = T( BREAKS, x, y, 200 )", "R = T( FEEDS, x + 400, y, 200 )", 230, 0},
        {"line breaks in Hebrew", "S = T( HEBREW_BREAKS, x, y )", "R = T( HEBREW_FEEDS, x + 400, y )", 230, 0},
        {"Windows line ends from a file", "S = T( FILE, x, y )", "R = T( FILE_FEEDS, x + 400, y )", 150, 0},
        {"line breaks in a box", "B( BREAKS, x, y, 240 )", "B( FEEDS, x + 400, y, 240 )", 240, 0},
        {"Windows line ends from a file in a box", "B( FILE, x, y, 150 )", "B( FILE_FEEDS, x + 400, y, 150 )", 150,
         0},
        {"a tab in a box", "B( '\\tb', x, y, 40 )", "B( 'b', x + 400, y, 40 )", 40, 28},
        {"line breaks in a field", "F( BREAKS, x, y )", "F( 'a b c d e f g h', x + 400, y )", 40, 0},
        {"Windows line ends from a file in a field", "F( FILE, x, y )", "F( 'one two  three ', x + 400, y )", 40,
         0},
        {"other controls in a field", "F( 'a\\1b\\2\\3c\\127d\\194\\128e\\194\\159f', x, y )",
         "F( 'abcdef', x + 400, y )", 40, 0},
        {"a tab in a field, selected", "TAB = F( '\\tb', x, y )", "F( 'b', x + 400, y )", 40, 28},
    };
    std::string main = R"(
display.setDefault( "background", 0, 0, 0 )
BREAKS = "a\rb\r\nc\vd\fe\194\133f\226\128\168g\226\128\169h"
FEEDS = "a\nb\nc\nd\ne\nf\ng\nh"
HEBREW_BREAKS = "א\rב\r\nג\vד\fה\194\133ו\226\128\168ז\226\128\169ח"
HEBREW_FEEDS = "א\nב\nג\nד\nה\nו\nז\nח"
local f = assert( io.open( system.pathForFile( "lines.txt", system.ResourceDirectory ), "r" ) )
FILE = f:read( "*a" )
f:close()
FILE_FEEDS = "one\ntwo\n\nthree\n"
function T( text, x, y, width, align )
    local o = display.newText{ text = text, width = width, align = align, font = native.systemFont, fontSize = 24 }
    o.anchorX, o.anchorY = 0, 0
    o.x, o.y = x, y
    return o
end
local function makeNative( make, text, x, y, width, height )
    local o = make( x + width / 2, y + height / 2, width, height )
    o.hasBackground = false
    o:setTextColor( 1, 1, 1 )
    o.size = 24
    o.text = text
    return o
end
function F( text, x, y ) return makeNative( native.newTextField, text, x, y, 360, 40 ) end
function B( text, x, y, height ) return makeNative( native.newTextBox, text, x, y, 360, height ) end
local y = 10
)";
    for (const Case& c : kCases)
    {
        main += "do\nlocal x = 20\nS, R = nil, nil\n" + std::string(c.subject) + "\n" + c.reference +
                "\nprint( string.format( 'BAND %d %d', y, y + " + std::to_string(c.height) +
                " ) )\n"
                "if S and R then print( string.format( 'HEIGHTS %g %g', S.height, R.height ) ) end\n"
                "y = y + " +
                std::to_string(c.height + 10) + "\nend\n";
    }
    main += "native.setKeyboardFocus( TAB )\nTAB:setSelection( 0, 1 )\n";
    GameFolder game;
    game.Write("lines.txt", "one\r\ntwo\r\n\r\nthree\r\n");
    PngPixels px;
    const int kTall = 1900;
    const RunResult r = RunGame(game, main, px, kTall);
    ASSERT_EQ(0, r.status) << r.output;

    std::vector<std::pair<int, int>> bands;
    std::map<size_t, std::pair<double, double>> heights;
    std::istringstream in(r.output);
    for (std::string line; std::getline(in, line);)
    {
        int y0, y1;
        double s, h;
        if (2 == sscanf(line.c_str(), "BAND %d %d", &y0, &y1))
        {
            bands.push_back({y0, y1});
        }
        else if (2 == sscanf(line.c_str(), "HEIGHTS %lf %lf", &s, &h))
        {
            heights[bands.size() - 1] = {s, h};
        }
    }
    ASSERT_EQ(sizeof(kCases) / sizeof(kCases[0]), bands.size()) << r.output;
    ASSERT_LE(bands.back().second, kTall);
    // White text, grey at its edges; the selection's light blue is no ink.
    auto value = [&](int x, int y) {
        const uint32_t p = px.At(x, y);
        const int red = (p >> 16) & 0xff, blue = p & 0xff;
        return std::abs(blue - red) < 40 ? red : 0;
    };
    for (size_t i = 0; i < bands.size(); i++)
    {
        const Case& c = kCases[i];
        SCOPED_TRACE(c.name);
        const int y0 = bands[i].first, y1 = bands[i].second;
        auto inkIn = [&](int x0, int x1) {
            Box ink{x1, y1, x0 - 1, y0 - 1};
            for (int y = y0; y < y1; y++)
            {
                for (int x = x0; x < x1; x++)
                {
                    if (value(x, y) > 64)
                    {
                        ink = {std::min(ink.x0, x), std::min(ink.y0, y), std::max(ink.x1, x + 1),
                               std::max(ink.y1, y + 1)};
                    }
                }
            }
            return ink;
        };
        const Box subject = inkIn(0, 400), reference = inkIn(400, 800);
        ASSERT_GT(reference.x1, reference.x0) << "the reference drew nothing";
        EXPECT_NEAR(reference.x0 - 400 + c.shift, subject.x0, 1);
        EXPECT_NEAR(reference.x1 - 400 + c.shift, subject.x1, 1);
        EXPECT_NEAR(reference.y0, subject.y0, 1);
        EXPECT_NEAR(reference.y1, subject.y1, 1);
        // The pictures, one laid on the other: what differs beyond what
        // drawing a text in another place changes (a few hundredths).
        long difference = 0, ink = 0;
        for (int y = y0; y < y1; y++)
        {
            for (int x = 0; x + c.shift < 400; x++)
            {
                difference += std::abs(value(x + c.shift, y) - value(x + 400, y));
                ink += value(x + 400, y);
            }
        }
        EXPECT_LT((double)difference / ink, 0.15) << "the subject differs from the reference";
        if (heights.count(i))
        {
            EXPECT_EQ(heights[i].second, heights[i].first) << "the height of the lines";
        }
    }

    // The selected tab: its highlight from the field's text start (4 points
    // in) to the first stop, where the b's ink begins.
    const int row = bands.back().first + 20;
    int from = -1, to = -1;
    for (int x = 0; x < 400; x++)
    {
        const uint32_t p = px.At(x, row);
        if ((p & 0xff) > 230 && ((p >> 16) & 0xff) > 150 && ((p >> 16) & 0xff) < 200)
        {
            from = from < 0 ? x : from;
            to = x + 1;
        }
    }
    EXPECT_EQ(24, from);
    EXPECT_EQ(24 + 28, to);
}

// The system fonts set Latin text as wide as a phone's system font does
// (Helvetica's widths: at 15 points the pangram is 295.6 wide, 320.0 in
// bold, and a bold "Height : " 59.8), so that a label placed by a phone's
// widths does not run into what the game placed after it. What they lack
// (Hebrew, Arabic, Chinese, Devanagari, emoji) is drawn as it always was,
// by the fonts DejaVu Sans falls back on: the same picture as the same
// text in DejaVu Sans by name, drawn in the same place by another run; and
// a character that no font has draws DejaVu Sans's box, not the blank that
// is Nimbus Sans's own.
TEST(TextLayout, TheSystemFontsSetLatinAtThePhonesWidthsAndTheRestAsBefore)
{
    const char* const kLacking[] = {"שלום", "مرحبا", "中文字", "नमस्ते", "🌿🔥", "\xCD\xB8"};
    std::string lacking = "LACKING = {";
    for (const char* text : kLacking)
    {
        lacking += " " + LuaLiteral(text) + ",";
    }
    lacking += " }\n";
    const std::string main = lacking + R"(
local P = "The quick brown fox jumps over the lazy dog"
value( "regular", width( P, native.systemFont ) )
value( "bold", width( P, native.systemFontBold ) )
value( "label", width( "Height : ", native.systemFontBold ) )
-- Of one size whatever the font's line, so that both runs sample alike.
local function box( text, font )
    return display.newText{ text = text, width = 300, height = 40, font = font, fontSize = 28 }
end
for i, text in ipairs( LACKING ) do
    place( "regular" .. i, box( text, REGULAR ), 10, i * 50 )
    place( "bold" .. i, box( text, BOLD ), 400, i * 50 )
end
)";
    const std::string fonts[] = {"REGULAR, BOLD = native.systemFont, native.systemFontBold\n",
                                 "REGULAR, BOLD = 'DejaVu Sans', 'DejaVu Sans Bold'\n"};
    GameFolder systemGame, dejavuGame;
    PngPixels system, dejavu;
    const RunResult r = RunGame(systemGame, fonts[0] + main, system);
    ASSERT_EQ(0, r.status) << r.output;
    const RunResult before = RunGame(dejavuGame, fonts[1] + main, dejavu);
    ASSERT_EQ(0, before.status) << before.output;
    EXPECT_EQ(std::string::npos, r.output.find("WARNING")) << r.output;
    const std::map<std::string, double> values = ReadValues(r.output);
    EXPECT_GE(values.at("regular"), 284);
    EXPECT_LE(values.at("regular"), 312);
    EXPECT_GE(values.at("bold"), 308);
    EXPECT_LE(values.at("bold"), 336);
    EXPECT_LE(values.at("label"), 60) << "a bold label at x 20 runs into its value at x 80";

    const std::map<std::string, Box> bounds = ReadBounds(r.output);
    for (int i = 1; i <= (int)(sizeof(kLacking) / sizeof(kLacking[0])); i++)
    {
        for (const char* weight : {"regular", "bold"})
        {
            SCOPED_TRACE(std::string(kLacking[i - 1]) + ", " + weight);
            const std::string id = weight + std::to_string(i);
            const InkMask drawn = InkOf(system, bounds.at(id));
            EXPECT_GT(drawn.count, 20) << "drew nothing";
            EXPECT_EQ(InkOf(dejavu, bounds.at(id)), drawn) << "drawn otherwise than in DejaVu Sans";
        }
    }
}

namespace {

// The stem of a tall "l" in the middle of its height (clear of serifs and
// tails): how wide it is, and how far right it leans per row upwards.
struct Stem
{
    double width = 0;
    double lean = 0;
};

Stem StemOf(const InkMask& l)
{
    const int top = l.height * 2 / 5, bottom = l.height * 3 / 5;
    auto row = [&](int y, double& left, int& count) {
        left = -1;
        count = 0;
        for (int x = 0; x < l.width; x++)
        {
            if (l.ink[(size_t)y * l.width + x])
            {
                left = left < 0 ? x : left;
                count++;
            }
        }
    };
    Stem stem;
    double upper = 0, lower = 0;
    int count = 0;
    for (int y = top; y <= bottom; y++)
    {
        double left;
        row(y, left, count);
        stem.width += count;
        upper = y == top ? left : upper;
        lower = left;
    }
    stem.width /= bottom - top + 1;
    stem.lean = (upper - lower) / (bottom - top);
    return stem;
}

} // namespace

// The phone's fonts answer to their names, PostScript or family, as on a
// phone: without the warning of a missing font, each drawn by its stand-in
// with the phone font's widths (Helvetica's, Times's, Courier's), its bold
// and italic faces bold and italic, the monospaced ones monospaced. A name
// no phone has still warns and takes the system font; native.getFontNames
// lists every name that answers, each of which answers without a warning.
TEST(TextLayout, ThePhonesFontsAnswerByNameWithTheirStandIns)
{
    struct Case
    {
        const char* name;
        int narrowest, widest; // the pangram at 15 points; 0 0 for any
        const char* plain; // the family's plain face, when this one is not
        bool bold, italic, mono;
    };
    const Case kCases[] = {
        {"Helvetica", 288, 304, nullptr, false, false, false},
        {"HelveticaNeue", 288, 304, nullptr, false, false, false},
        {"Arial", 288, 304, nullptr, false, false, false},
        {"ArialMT", 288, 304, nullptr, false, false, false},
        {"Helvetica-Bold", 312, 328, "Helvetica", true, false, false},
        {"Arial-BoldMT", 312, 328, "ArialMT", true, false, false},
        {"Helvetica-Oblique", 288, 304, "Helvetica", false, true, false},
        {"HelveticaNeue-BoldItalic", 312, 328, "HelveticaNeue", true, true, false},
        {"Arial-ItalicMT", 288, 304, "ArialMT", false, true, false},
        {"Arial-BoldItalicMT", 312, 328, "ArialMT", true, true, false},
        {"Times New Roman", 264, 280, nullptr, false, false, false},
        {"TimesNewRomanPSMT", 264, 280, nullptr, false, false, false},
        {"TimesNewRomanPS-BoldMT", 0, 0, "TimesNewRomanPSMT", true, false, false},
        {"TimesNewRomanPS-ItalicMT", 0, 0, "TimesNewRomanPSMT", false, true, false},
        {"Courier New", 380, 392, nullptr, false, false, true},
        {"Courier", 380, 392, nullptr, false, false, true},
        {"CourierNewPS-BoldMT", 380, 392, "Courier New", true, false, true},
        {"Courier-Oblique", 380, 392, "Courier", false, true, true},
        {"Menlo-Regular", 380, 392, nullptr, false, false, true},
        {"Georgia-Italic", 0, 0, "Georgia", false, true, false},
        {"Palatino-Bold", 0, 0, "Palatino-Roman", true, false, false},
        {"AvenirNext-Bold", 0, 0, "AvenirNext-Regular", true, false, false},
        {"GillSans-Italic", 0, 0, "GillSans", false, true, false},
    };
    // Names of every kind that a phone has, and two that it has not.
    const char* const kListed[] = {"Apple Color Emoji", "AppleColorEmoji", "PingFangTC-Semibold", "GeezaPro-Bold",
                                   "Kohinoor Devanagari", "ZapfDingbatsITC", "Symbol", "Zapfino", "MarkerFelt-Wide",
                                   "Avenir Next Condensed", "HiraMinProN-W6", "ArialHebrew-Light"};
    const char* const kUnknown[] = {"Helvetica Nueue", "Comic Sans MS"};

    std::string main = R"(
local P = "The quick brown fox jumps over the lazy dog"
value( "system", width( P, native.systemFont ) )
-- Printed names have _ for their spaces.
function key( name ) return ( name:gsub( " ", "_" ) ) end
local placed, count = {}, 0
function measure( name )
    if placed[name] then return end
    placed[name] = true
    count = count + 1
    local x, y = 10 + ( count - 1 ) % 8 * 95, 10 + math.floor( ( count - 1 ) / 8 ) * 110
    value( "pangram_" .. key( name ), width( P, name ) )
    value( "i_" .. key( name ), width( "iiiiiiiiii", name ) )
    value( "M_" .. key( name ), width( "MMMMMMMMMM", name ) )
    place( "l_" .. key( name ), display.newText( "l", 0, 0, name, 80 ), x, y )
end
)";
    for (const Case& c : kCases)
    {
        main += "measure( " + LuaLiteral(c.name) + " )\n";
        if (c.plain)
        {
            main += "measure( " + LuaLiteral(c.plain) + " )\n";
        }
    }
    for (const char* name : kUnknown)
    {
        main += "value( 'pangram_' .. key( " + LuaLiteral(name) + " ), width( P, " + LuaLiteral(name) + " ) )\n";
    }
    main += R"(
print( "ANSWERED" )
for _, name in ipairs( native.getFontNames() ) do
    native.newFont( name, 15 )
    value( "listed_" .. key( name ), 1 )
end
print( "LISTED" )
)";
    GameFolder game;
    PngPixels px;
    const RunResult r = RunGame(game, main, px);
    ASSERT_EQ(0, r.status) << r.output;
    const std::map<std::string, Box> bounds = ReadBounds(r.output);
    const std::map<std::string, double> values = ReadValues(r.output);
    auto key = [](std::string name) {
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    };
    const size_t answered = r.output.find("ANSWERED"), listed = r.output.find("LISTED");
    ASSERT_NE(std::string::npos, listed) << r.output;

    // Only the names no phone has warn, each once, when first asked for.
    const std::string warning = "WARNING: The font (";
    for (const char* name : kUnknown)
    {
        EXPECT_EQ(1u, Kel::Test::Count(r.output, warning + name + ")")) << name;
        EXPECT_EQ(values.at("system"), values.at("pangram_" + key(name))) << name << " is the system font";
        EXPECT_EQ(0u, values.count("listed_" + key(name))) << name;
    }
    EXPECT_EQ(sizeof(kUnknown) / sizeof(kUnknown[0]), Kel::Test::Count(r.output.substr(0, answered), warning))
        << r.output.substr(0, answered);
    EXPECT_EQ(0u, Kel::Test::Count(r.output.substr(answered), warning)) << "a listed name warned";
    for (const char* name : kListed)
    {
        EXPECT_EQ(1u, values.count("listed_" + key(name))) << name;
    }

    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.name);
        const std::string name = key(c.name);
        EXPECT_EQ(1u, values.count("listed_" + name)) << "listed";
        const double pangram = values.at("pangram_" + name);
        if (c.widest > 0)
        {
            EXPECT_GE(pangram, c.narrowest);
            EXPECT_LE(pangram, c.widest);
        }
        if (c.mono)
        {
            EXPECT_EQ(values.at("i_" + name), values.at("M_" + name)) << "monospaced";
        }
        else
        {
            EXPECT_LT(values.at("i_" + name), values.at("M_" + name) * 0.6) << "proportional";
        }
        const Stem stem = StemOf(InkOf(px, bounds.at("l_" + name)));
        if (c.italic)
        {
            EXPECT_GT(stem.lean, 0.1) << "italic";
        }
        else
        {
            EXPECT_NEAR(0, stem.lean, 0.05) << "upright";
        }
        if (c.plain)
        {
            const Stem plain = StemOf(InkOf(px, bounds.at("l_" + key(c.plain))));
            if (c.bold)
            {
                EXPECT_GT(stem.width, plain.width * 1.3) << "bold: " << stem.width << " against " << plain.width;
            }
            else
            {
                EXPECT_LT(stem.width, plain.width * 1.25) << "not bold: " << stem.width << " against " << plain.width;
            }
        }
    }
}

// A game's own font files answer before the phone's stand-ins, as the
// phone's fonts that games ship under the phone's names for the systems
// that lack them: each file by its name with and without its extension, its
// PostScript name and its family name, in text objects, in native.newFont
// and in the fonts of text fields and text boxes, set at the file's own
// widths (those of the installed face it was made from). A phone font the
// game does not ship keeps its stand-in, as in a game without the files,
// and a name neither knows still warns. Asked again once the files are
// gone, every name answers as before: from memory, not from the folder.
TEST(TextLayout, AGamesOwnFontFilesWinOverThePhonesStandIns)
{
    struct File
    {
        const char* file;
        const char* source; // the installed face it is made from
        const char* family;
        const char* postScriptName;
    };
    const File kFiles[] = {
        {"PAPYRUS.TTF", "DejaVu Sans", "Papyrus", "Papyrus-Regular"},
        {"Chalkduster.ttf", "DejaVu Sans Mono", "Chalkduster", "Chalkduster"},
        {"MarkerFelt.ttf", "DejaVu Serif", "Marker Felt", "MarkerFelt-Thin"},
        {"georgia_r.ttf", "Liberation Mono", "Georgia", "Georgia"},
    };
    struct Request
    {
        const char* name;
        int file; // into kFiles; -1: a phone font the game does not ship
    };
    const Request kRequests[] = {
        {"Papyrus", 0}, {"Papyrus-Regular", 0}, {"PAPYRUS.TTF", 0}, {"PAPYRUS", 0},
        {"Chalkduster", 1}, {"Chalkduster.ttf", 1},
        {"MarkerFelt", 2}, {"MarkerFelt-Thin", 2}, {"Marker Felt", 2}, {"MarkerFelt.ttf", 2},
        {"Georgia", 3}, {"georgia_r", 3}, {"georgia_r.ttf", 3},
        {"Georgia-Bold", -1}, {"MarkerFelt-Wide", -1}, {"Papyrus-Condensed", -1}, {"Zapfino", -1},
    };
    const char kUnknown[] = "Comic Sans MS";

    std::string names = "NAMES = {", sources = "SOURCES = {", files = "FILES = {";
    for (const Request& r : kRequests)
    {
        names += " " + LuaLiteral(r.name) + ",";
    }
    for (const File& f : kFiles)
    {
        sources += " " + LuaLiteral(f.source) + ",";
        files += " " + LuaLiteral(f.file) + ",";
    }
    const std::string main = names + " }\n" + sources + " }\n" + files + " }\n" + R"(
local TEXT = "Papyrus 123 The quick"
local function key( name ) return ( name:gsub( " ", "_" ) ) end
local function measure( font )
    local t = display.newText( TEXT, 0, 0, font, 28 )
    local w = t.width
    t:removeSelf()
    return w
end
-- The font a text field or a text box holds, set to the font of the name.
local function held( make, name )
    local field = make( 200, 300, 300, 60 )
    field.font = native.newFont( name, 28 )
    local w = measure( field.font )
    field:removeSelf()
    return w
end
local function round( tag )
    for _, name in ipairs( NAMES ) do
        value( tag .. "_object_" .. key( name ), measure( name ) )
        value( tag .. "_font_" .. key( name ), measure( native.newFont( name, 28 ) ) )
        value( tag .. "_field_" .. key( name ), held( native.newTextField, name ) )
        value( tag .. "_box_" .. key( name ), held( native.newTextBox, name ) )
    end
end
for _, name in ipairs( SOURCES ) do value( "source_" .. key( name ), measure( name ) ) end
value( "unknown", measure( "Comic Sans MS" ) )
value( "system", measure( native.systemFont ) )
round( "first" )
for _, file in ipairs( FILES ) do
    local path = system.pathForFile( file, system.ResourceDirectory )
    if path and os.remove( path ) then value( "removed_" .. key( file ), 1 ) end
end
round( "again" )
)";
    GameFolder game, plain;
    for (const File& f : kFiles)
    {
        const std::string source = InstalledFontFile(f.source);
        ASSERT_FALSE(source.empty()) << f.source << " is needed (tools/setup.sh installs it)";
        ASSERT_TRUE(Kel::Test::WriteFontNamed(source, game.Path() + "/" + f.file, f.family, f.postScriptName));
    }
    PngPixels px, plainPx;
    const RunResult r = RunGame(game, main, px);
    ASSERT_EQ(0, r.status) << r.output;
    const RunResult without = RunGame(plain, main, plainPx);
    ASSERT_EQ(0, without.status) << without.output;
    const std::map<std::string, double> values = ReadValues(r.output), stand = ReadValues(without.output);
    auto key = [](std::string name) {
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    };

    // Only the unknown name warns.
    std::istringstream lines(r.output);
    for (std::string line; std::getline(lines, line);)
    {
        if (std::string::npos != line.find("WARNING"))
        {
            EXPECT_NE(std::string::npos, line.find(kUnknown)) << line;
        }
    }
    EXPECT_LE(1u, Kel::Test::Count(r.output, std::string("WARNING: The font (") + kUnknown + ")"));
    EXPECT_EQ(values.at("system"), values.at("unknown")) << "an unknown name is the system font";
    for (const File& f : kFiles)
    {
        EXPECT_EQ(1u, values.count("removed_" + key(f.file))) << f.file << " was not removed";
    }

    for (const Request& q : kRequests)
    {
        SCOPED_TRACE(q.name);
        const std::string name = key(q.name);
        // The stand-in, as a game without the files has it.
        const double standIn = stand.at("first_object_" + name);
        const double expected = q.file < 0 ? standIn : values.at("source_" + key(kFiles[q.file].source));
        if (q.file >= 0)
        {
            EXPECT_GT(std::abs(expected - standIn), expected * 0.05) << "the file must set other widths than the "
                                                                         "stand-in, for the test to tell them apart";
        }
        for (const char* round : {"first", "again"})
        {
            for (const char* way : {"object", "font", "field", "box"})
            {
                EXPECT_EQ(expected, values.at(std::string(round) + "_" + way + "_" + name)) << round << " " << way;
            }
        }
    }
}

// A font name gives one face, whatever the game drew before and wherever
// its folder lies, as a phone gives it from the game's fonts: a family its
// regular face, though its bold face was drawn first; a phone font's name
// its stand-in unless a file of the game carries that name itself (a bold
// face of the phone's family does not); a file's name without its
// extension the ".ttf" before the ".otf"; a file in a folder of the game's
// folder its family at once; and a file named as a font this machine has
// (a phone has none of them) the game's file, from a folder whose path
// sorts before the machine's fonts or after them. Each game's file is
// made from an installed face and told by its widths, the same as that
// face's in a game without files; what the name must not give sets other
// widths.
TEST(TextLayout, AFontNameGivesOneFaceWhateverWasDrawnBeforeAndWhereverTheGameLies)
{
    struct File
    {
        const char* path; // in the game's folder
        const char* source; // the installed face it is made from
        const char* family;
        const char* postScriptName;
        const char* style;
    };
    struct Draw
    {
        const char* name;
        const char* as; // the name whose widths it must have in a game without files
        const char* unlike; // the name whose widths it must not have, or null
    };
    struct Case
    {
        const char* what;
        const char* parent; // the folder the game's folder is made in; null for the usual one
        std::vector<File> files;
        std::vector<Draw> draws; // in this order
    };
    const Case kCases[] = {
        {"a family's regular face, though its bold one was drawn first", nullptr,
         {{"FamRegular.ttf", "DejaVuSans", "Rev Family", "RevFamily-Regular", "Regular"},
          {"FamBold.ttf", "DejaVuSans-Bold", "Rev Family", "RevFamily-Bold", "Bold"}},
         {{"FamBold", "DejaVuSans-Bold", nullptr},
          {"Rev Family", "DejaVuSans", "DejaVuSans-Bold"},
          {"RevFamily-Regular", "DejaVuSans", nullptr}}},
        {"a phone font's bold file answers its own name only", nullptr,
         {{"HelveticaNeue-Bold.ttf", "DejaVuSans-Bold", "Helvetica Neue", "HelveticaNeue-Bold", "Bold"}},
         {{"HelveticaNeue-Bold", "DejaVuSans-Bold", "Helvetica-Bold"},
          {"Helvetica Neue", "Helvetica Neue", "DejaVuSans-Bold"},
          {"HelveticaNeue", "HelveticaNeue", "DejaVuSans-Bold"}}},
        {"the suffixes in their order", nullptr,
         {{"Title.otf", "LiberationSerif", "Rev Title Serif", "RevTitleSerif", "Regular"},
          {"Title.ttf", "DejaVuSansMono", "Rev Title Mono", "RevTitleMono", "Regular"}},
         {{"Title.otf", "LiberationSerif", nullptr},
          {"Title", "DejaVuSansMono", "LiberationSerif"},
          {"RevTitleSerif", "LiberationSerif", nullptr}}},
        {"a file in a folder of the game's", nullptr,
         {{"fonts/Sub.ttf", "LiberationMono", "Rev Sub", "RevSub-Regular", "Regular"}},
         {{"Rev Sub", "LiberationMono", "Helvetica"},
          {"fonts/Sub", "LiberationMono", nullptr},
          {"fonts/Sub.ttf", "LiberationMono", nullptr},
          {"RevSub-Regular", "LiberationMono", nullptr}}},
        {"a font this machine has, from a folder before its fonts", nullptr,
         {{"DejaVuSerif.ttf", "LiberationMono", "DejaVu Serif", "DejaVuSerif", "Regular"}},
         {{"DejaVuSerif", "LiberationMono", "DejaVuSerif"},
          {"DejaVuSerif.ttf", "LiberationMono", nullptr},
          {"DejaVu Serif", "LiberationMono", "DejaVu Serif"}}},
        {"a font this machine has, from a folder after its fonts", "/var/tmp",
         {{"DejaVuSerif.ttf", "LiberationMono", "DejaVu Serif", "DejaVuSerif", "Regular"}},
         {{"DejaVuSerif", "LiberationMono", "DejaVuSerif"},
          {"DejaVuSerif.ttf", "LiberationMono", nullptr},
          {"DejaVu Serif", "LiberationMono", "DejaVu Serif"}}},
    };
    const std::string kMeasure = R"(
for i, name in ipairs( NAMES ) do
    local t = display.newText( "The quick brown fox 123", 0, 0, name, 28 )
    value( "drawn_" .. i, t.width )
    t:removeSelf()
end
)";
    auto namesOf = [](const std::vector<std::string>& names) {
        std::string list = "NAMES = {";
        for (const std::string& name : names)
        {
            list += " " + LuaLiteral(name) + ",";
        }
        return list + " }\n";
    };

    // Every name's widths in a game without files.
    std::vector<std::string> references;
    for (const Case& c : kCases)
    {
        for (const Draw& d : c.draws)
        {
            for (const char* name : {d.as, d.unlike})
            {
                if (name && references.end() == std::find(references.begin(), references.end(), name))
                {
                    references.push_back(name);
                }
            }
        }
    }
    GameFolder plain;
    PngPixels plainPx;
    const RunResult without = RunGame(plain, namesOf(references) + kMeasure, plainPx);
    ASSERT_EQ(0, without.status) << without.output;
    const std::map<std::string, double> measured = ReadValues(without.output);
    auto widthOf = [&](const char* name) {
        const size_t i = std::find(references.begin(), references.end(), name) - references.begin();
        return measured.at("drawn_" + std::to_string(i + 1));
    };

    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.what);
        // The game's folder, made in the case's parent folder when it names
        // one: the temporary folder is the one GameFolder makes it in.
        const char* tmp = getenv("TMPDIR");
        const std::string savedTmp = tmp ? tmp : "";
        if (c.parent)
        {
            setenv("TMPDIR", c.parent, 1);
        }
        GameFolder game;
        if (c.parent)
        {
            if (tmp)
            {
                setenv("TMPDIR", savedTmp.c_str(), 1);
            }
            else
            {
                unsetenv("TMPDIR");
            }
            ASSERT_EQ(0u, game.Path().find(c.parent)) << game.Path();
        }
        std::vector<std::string> names;
        for (const File& f : c.files)
        {
            const std::string source = InstalledFontFile(f.source);
            ASSERT_FALSE(source.empty()) << f.source << " is needed (tools/setup.sh installs it)";
            const std::string path = game.Path() + "/" + f.path;
            mkdir(path.substr(0, path.rfind('/')).c_str(), 0755);
            ASSERT_TRUE(Kel::Test::WriteFontNamed(source, path, f.family, f.postScriptName, f.style)) << f.path;
        }
        for (const Draw& d : c.draws)
        {
            names.push_back(d.name);
        }
        PngPixels px;
        const RunResult r = RunGame(game, namesOf(names) + kMeasure, px);
        ASSERT_EQ(0, r.status) << r.output;
        EXPECT_EQ(std::string::npos, r.output.find("WARNING")) << r.output;
        const std::map<std::string, double> values = ReadValues(r.output);
        for (size_t i = 0; i < c.draws.size(); i++)
        {
            const Draw& d = c.draws[i];
            const double expected = widthOf(d.as);
            if (d.unlike)
            {
                EXPECT_GT(std::abs(expected - widthOf(d.unlike)), expected * 0.05)
                    << d.as << " and " << d.unlike << " must set other widths, for the test to tell them apart";
            }
            EXPECT_EQ(expected, values.at("drawn_" + std::to_string(i + 1)))
                << d.name << " (drawn " << i + 1 << ") is not " << d.as;
        }
    }
}

// The faces of one family share one line height, as the phone's do: a
// stand-in's italic faces are as high as its upright ones, their lines as
// far apart and their baselines as far from the middle (Nimbus Sans's
// italic faces carry line metrics of their own, an eighth higher), at the
// phone's measures for Helvetica at 100 points: a line 120 high, lines
// 120 apart, the baseline 32.9 below the middle. A game's own italic font
// keeps its own metrics, whatever face it was made from.
TEST(TextLayout, TheFacesOfOneFamilyShareOneLineHeight)
{
    const std::pair<const char*, const char*> kFamilies[] = {
        {"Helvetica", "Helvetica-Oblique"},
        {"Helvetica-Bold", "Helvetica-BoldOblique"},
        {"Helvetica-Light", "Helvetica-LightOblique"},
        {"HelveticaNeue", "HelveticaNeue-Italic"},
        {"HelveticaNeue-Bold", "HelveticaNeue-BoldItalic"},
        {"Avenir-Book", "Avenir-BookOblique"},
        {"GillSans", "GillSans-Italic"},
        {"AvenirNextCondensed-Regular", "AvenirNextCondensed-Italic"},
        {"ArialMT", "Arial-ItalicMT"},
        {"TimesNewRomanPSMT", "TimesNewRomanPS-ItalicMT"},
        {"Georgia-Bold", "Georgia-BoldItalic"},
        {"Palatino-Roman", "Palatino-Italic"},
        {"Courier-Bold", "Courier-BoldOblique"},
        {"CourierNewPSMT", "CourierNewPS-ItalicMT"},
        {"Menlo-Regular", "Menlo-Italic"},
        {"Verdana", "Verdana-Italic"},
        {"Futura-Medium", "Futura-MediumItalic"},
    };
    std::string main = R"(
local function key( name ) return ( name:gsub( " ", "_" ) ) end
function lines( name )
    local one = display.newText( "Hg", 0, 0, name, 100 )
    local two = display.newText( "Hg\nHg", 0, 0, name, 100 )
    value( "height_" .. key( name ), one.height )
    value( "spacing_" .. key( name ), two.height - one.height )
    value( "baseline_" .. key( name ), one.baselineOffset )
    one:removeSelf()
    two:removeSelf()
end
lines( "Slanted" )
)";
    for (const auto& family : kFamilies)
    {
        main += "lines( " + LuaLiteral(family.first) + " )\nlines( " + LuaLiteral(family.second) + " )\n";
    }
    // The game's italic: Nimbus Sans Italic under a name of the game's,
    // with its own lines, 1.35 em apart.
    const std::string italic = InstalledFontFile("NimbusSans-Italic");
    ASSERT_FALSE(italic.empty()) << "fonts-urw-base35 is needed (tools/setup.sh installs it)";
    GameFolder game;
    ASSERT_TRUE(Kel::Test::WriteFontNamed(italic, game.Path() + "/Slanted.otf", "Kel Slanted", "KelSlanted-Italic",
                                          "Italic"));
    PngPixels px;
    const RunResult r = RunGame(game, main, px);
    ASSERT_EQ(0, r.status) << r.output;
    EXPECT_EQ(std::string::npos, r.output.find("WARNING")) << r.output;
    const std::map<std::string, double> values = ReadValues(r.output);

    EXPECT_NEAR(120, values.at("height_Helvetica"), 0.05);
    EXPECT_NEAR(120, values.at("spacing_Helvetica"), 0.05);
    EXPECT_NEAR(-32.9, values.at("baseline_Helvetica"), 0.05);
    for (const auto& family : kFamilies)
    {
        SCOPED_TRACE(std::string(family.second) + " against " + family.first);
        for (const char* measure : {"height_", "spacing_", "baseline_"})
        {
            EXPECT_NEAR(values.at(measure + std::string(family.first)), values.at(measure + std::string(family.second)),
                        0.01)
                << measure;
        }
    }
    const float ownSpacing = FontLineHeight(italic, 100);
    EXPECT_NEAR(135, ownSpacing, 1) << "Nimbus Sans Italic's own lines";
    // Its lines as far apart as its face says, to the whole pixel a line's
    // height is rounded up to; not the stand-in's.
    EXPECT_NEAR(ownSpacing, values.at("spacing_Slanted"), 1.5) << "the game's italic keeps its own lines";
    EXPECT_GT(values.at("spacing_Slanted"), values.at("spacing_Helvetica-Oblique") + 10);
}
