// Pictures of every format read, drawn by a game in the zolvin player
// (headless, on Mesa's GL) wherever a game names an image file: each beside
// the PNG it was made from, and the screenshot's pixels of the two equal
// within a level per channel (three for lossy coding). Files that are no
// picture, or cut inside their header, give an empty image (0 x 0) with the
// warning that the file holds no valid image.
// A game of PNGs opens none of the other formats' libraries.
#include "tests/Support/BitmapTestSupport.h"
#include "tests/Support/GameFolder.h"
#include "tests/Support/PngPixels.h"
#include "tests/Support/RunZolvin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using Kel::Test::GameFolder;
using Kel::Test::PngPixels;
using Kel::Test::RunZolvin;

namespace {

// 16 x 12, its columns opaque, half transparent and transparent over a
// plasma; and grey blocks of 8 x 8 in the same three kinds, whose flat
// luma and neutral chroma survive lossy coding within a few levels.
const char* const kPattern = "-seed 7 -size 16x12 plasma: -alpha set -channel A -fx 'i<6?1:(i<11?0.5:0)' +channel";
// GIF's: at most 32 colours, so that the writer keeps every one exactly.
const char* const kBinaryPattern =
    "-seed 7 -size 16x12 plasma: -colors 32 -alpha set -channel A -fx 'i<10?1:0' +channel";
const char* const kGreyBlocks = "-size 8x8 xc:'gray(40)' xc:'gray(120)' xc:'gray(200)' xc:none +append "
                                "\\( -size 8x8 xc:'graya(250,0.5)' xc:'graya(90,0.5)' xc:'gray(10)' "
                                "xc:'graya(160,0.5)' +append \\) -append";
const char* const kOpaqueGreyBlocks = "-size 8x8 xc:'gray(40)' xc:'gray(120)' xc:'gray(200)' xc:'gray(250)' "
                                      "+append";

struct DrawCase
{
    const char* how;     // the game's way of drawing a named file
    const char* file;    // made from twin.png
    const char* picture; // convert's arguments for the picture
    const char* options; // convert's options writing file, or the heif-enc command
    int tolerance;
};

const DrawCase kCases[] = {
    {"image", "named-as.jpg", kPattern, "PNG32:", 0},
    {"image", "pattern.gif", kBinaryPattern, "GIF:", 0},
    {"image", "mask32.bmp", kPattern, "BMP:", 0},
    {"image", "rgb32.bmp", kPattern, "-define bmp3:alpha=true BMP3:", 0},
    {"image", "rgb24.bmp", "-seed 7 -size 16x12 plasma: -alpha off", "BMP3:", 0},
    {"image", "pattern.tif", kPattern, "-compress LZW TIFF:", 1},
    {"image", "lossless.webp", kPattern, "-define webp:lossless=true WEBP:", 0},
    {"image", "lossy.webp", kGreyBlocks, "-quality 95 -define webp:alpha-quality=100 WEBP:", 3},
    {"image", "lossless.heic", kPattern, "heif-enc -L -p chroma=444 --matrix_coefficients=0", 1},
    {"image", "lossy.heic", kOpaqueGreyBlocks, "-quality 95 HEIC:", 3},
    {"image", "lossy.avif", kOpaqueGreyBlocks, "-quality 95 AVIF:", 3},
    {"rect", "rect.tiff", kPattern, "TIFF:", 1},
    {"fill", "fill.webp", kPattern, "-define webp:lossless=true WEBP:", 0},
    {"texture", "texture.gif", kBinaryPattern, "GIF:", 0},
    // Frame 3 of four 8 x 8 frames side by side.
    {"sheet", "sheet.gif", "-size 8x8 xc:red xc:lime xc:blue xc:yellow +append -alpha off", "GIF:", 0},
    // A grey mask inside its black border: a white rectangle through it.
    {"mask", "mask.bmp", "-size 24x24 gradient:white-'gray(40)' -bordercolor black -border 4 -alpha off", "BMP3:", 0},
};

// A file that says it is one format and is none.
struct BadFile
{
    const char* name;
    const char* magic;
    size_t magicLength;
};

const BadFile kBadFiles[] = {
    {"fake.gif", "GIF89a", 6},
    {"fake.bmp", "BM", 2},
    {"fake.tif", "II*\0", 4},
    {"fake.webp", "RIFF\x40\0\0\0WEBP", 12},
    {"fake.heic", "\0\0\0\x18" "ftypheic", 12},
};

TEST(ImageFormatsPlayer, EveryFormatDrawsAsThePngItWasMadeFrom)
{
    ASSERT_TRUE(BitmapTest::HaveConvert()) << "ImageMagick's convert is needed (tools/setup.sh installs it)";
    GameFolder game;
    std::string cases;
    for (const DrawCase& c : kCases)
    {
        const std::string twin = std::string("twin-") + std::to_string(&c - kCases) + ".png";
        ASSERT_TRUE(BitmapTest::RunShell("convert " + std::string(c.picture) + " -depth 8 PNG:'" + game.Path() + "/" +
                                         twin + "'"));
        const std::string file = game.Path() + "/" + c.file;
        const std::string source = "'" + game.Path() + "/" + twin + "'";
        if (0 == strncmp(c.options, "heif-enc", 8))
        {
            // The encoder takes the alpha of 8-bit RGBA PNGs only.
            const std::string rgba = "'" + game.Path() + "/rgba.png'";
            ASSERT_TRUE(BitmapTest::RunShell("convert " + source + " PNG32:" + rgba));
            ASSERT_TRUE(BitmapTest::RunShell(std::string(c.options) + " " + rgba + " -o '" + file + "' >/dev/null"));
        }
        else
        {
            ASSERT_TRUE(BitmapTest::RunShell("convert " + source + " " + c.options + "'" + file + "'")) << c.file;
        }
        cases += std::string("{ \"") + c.how + "\", \"" + c.file + "\", \"" + twin + "\" },\n";
    }
    // Bad files: a picture's first bytes then text, and real files cut
    // inside their header.
    std::string bad;
    for (const BadFile& b : kBadFiles)
    {
        game.Write(b.name, std::string(b.magic, b.magicLength) + "this is no picture\n");
        bad += std::string("\"") + b.name + "\", ";
        const std::string extension = strrchr(b.name, '.');
        const std::string whole = game.Path() + "/whole" + extension;
        ASSERT_TRUE(BitmapTest::RunShell("convert -size 20x20 xc:red '" + whole + "'"));
        std::vector<uint8_t> bytes = BitmapTest::ReadFile(whole);
        bytes.resize(b.magicLength + 4);
        ASSERT_TRUE(BitmapTest::WriteFile(game.Path() + "/cut" + extension, bytes));
        bad += "\"cut" + extension + "\", ";
    }

    game.Write("config.lua", "application = { content = { width = 480, height = 200 } }\n");
    game.Write("main.lua", R"(
display.setDefault("background", 0.25, 0.5, 0.75)
display.setDefault("magTextureFilter", "nearest")
display.setDefault("minTextureFilter", "nearest")
local draw = {
    image = function(name) return display.newImage(name) end,
    rect = function(name) return display.newImageRect(name, 16, 12) end,
    fill = function(name)
        local r = display.newRect(0, 0, 16, 12)
        r.fill = { type = "image", filename = name }
        return r
    end,
    texture = function(name)
        local t = graphics.newTexture({ type = "image", filename = name })
        local o = display.newImage(t.filename, t.baseDir)
        t:releaseSelf()
        return o
    end,
    sheet = function(name)
        return display.newImage(graphics.newImageSheet(name, { width = 8, height = 8, numFrames = 4 }), 3)
    end,
    mask = function(name)
        local r = display.newRect(0, 0, 32, 32)
        r:setMask(graphics.newMask(name))
        return r
    end,
}
-- Each case in a column: the PNG it was made from above, the file below.
local cases = {
)" + cases + R"(}
for i, case in ipairs(cases) do
    local x = 4 + (i - 1) % 12 * 40
    local y = 4 + math.floor((i - 1) / 12) * 100
    for row, name in ipairs({ case[3], case[2] }) do
        local object = draw[case[1]](name)
        print("drawn", name, object ~= nil)
        if object then
            object.anchorX, object.anchorY = 0, 0
            object.x, object.y = x, y + (row - 1) * 40
        end
    end
end
local outlines = {}
for _, name in ipairs({ "twin-0.png", "lossless.heic", "mask32.bmp" }) do
    outlines[#outlines + 1] = table.concat(graphics.newOutline(1, name), ",")
end
print("outlines", outlines[1] == outlines[2], outlines[1] == outlines[3], #outlines[1] > 0)
for _, name in ipairs({ )" + bad + R"( }) do
    local o = display.newImage(name)
    print("empty", name, o ~= nil and o.width == 0 and o.height == 0)
end
)");

    const std::string shot = game.Path() + "/shot.png";
    const Kel::Test::RunResult r =
        RunZolvin("--headless --frames 2 --size 480x200 --screenshot '" + shot + "' '" + game.Path() + "'");
    ASSERT_EQ(0, r.status) << r.output;
    PngPixels pixels;
    ASSERT_TRUE(pixels.Read(shot)) << r.output;

    for (const DrawCase& c : kCases)
    {
        SCOPED_TRACE(c.file);
        const int i = (int)(&c - kCases);
        EXPECT_NE(std::string::npos, r.output.find(std::string("drawn\t") + c.file + "\ttrue")) << r.output;
        const int x0 = 4 + i % 12 * 40;
        const int y0 = 4 + i / 12 * 100;
        int worst = 0;
        int shown = 0; // pixels of the PNG's cell that are not background
        for (int y = 0; y < 32; y++)
        {
            for (int x = 0; x < 32; x++)
            {
                const uint32_t twin = pixels.At(x0 + x, y0 + y);
                const uint32_t file = pixels.At(x0 + x, y0 + 40 + y);
                shown += twin != pixels.At(2, 2);
                for (int shift = 0; shift <= 16; shift += 8)
                {
                    worst = std::max(worst, std::abs((int)(twin >> shift & 0xFF) - (int)(file >> shift & 0xFF)));
                }
            }
        }
        EXPECT_GT(shown, 20);
        EXPECT_LE(worst, c.tolerance);
    }
    EXPECT_NE(std::string::npos, r.output.find("outlines\ttrue\ttrue\ttrue")) << r.output;
    for (const BadFile& b : kBadFiles)
    {
        const std::string cut = std::string("cut") + strrchr(b.name, '.');
        for (const std::string& name : {std::string(b.name), cut})
        {
            EXPECT_NE(std::string::npos, r.output.find("empty\t" + name + "\ttrue")) << r.output;
            const size_t warned = r.output.find("file '" + name + "' does not contain a valid image");
            ASSERT_NE(std::string::npos, warned) << r.output;
            // The player puts its own name before the engine's log line.
            const size_t line = r.output.rfind('\n', warned);
            const size_t start = line == std::string::npos ? 0 : line + 1;
            EXPECT_EQ(start, r.output.find("zolvin: WARNING: ", start)) << r.output;
        }
    }
}

TEST(ImageFormatsPlayer, AGameOfPngsLoadsNoOtherDecoder)
{
    ASSERT_TRUE(BitmapTest::HaveConvert()) << "ImageMagick's convert is needed (tools/setup.sh installs it)";
    GameFolder game;
    ASSERT_TRUE(BitmapTest::RunShell("convert -size 8x8 xc:red PNG:'" + game.Path() + "/red.png'"));
    game.Write("main.lua", "print('shown', display.newImage('red.png') ~= nil)\n");
    // The loader names every library it opens.
    setenv("LD_DEBUG", "files", 1);
    const Kel::Test::RunResult r = RunZolvin("--headless --frames 2 '" + game.Path() + "'");
    unsetenv("LD_DEBUG");
    ASSERT_EQ(0, r.status) << r.output;
    EXPECT_NE(std::string::npos, r.output.find("shown\ttrue")) << r.output;
    EXPECT_NE(std::string::npos, r.output.find("file=libpng16.so")) << r.output;
    for (const char* library : {"file=libgif.so", "file=libtiff.so", "file=libwebp", "file=libheif.so"})
    {
        EXPECT_EQ(std::string::npos, r.output.find(library)) << library;
    }
}

} // namespace
