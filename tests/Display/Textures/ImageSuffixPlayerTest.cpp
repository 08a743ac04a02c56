// Image files made for the screen's density, drawn by a game in the zolvin
// player. A game made for 320 x 480 content ships "name.png" and
// "name@2x.png"; on a screen of two pixels a unit every road that asks for
// the variant (image rectangles, image sheets, image fills, textures of
// graphics.newTexture) draws "@2x", the plain display.newImage keeps the
// plain file, and a name without a variant (in its own base directory)
// falls back to the plain file. Objects keep their content sizes whatever
// file was chosen. The same game runs from its folder and as a bundle.
#include "tests/Support/GameFolder.h"
#include "tests/Support/PngPixels.h"
#include "tests/Support/RunZolvin.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

using Kel::Test::GameFolder;
using Kel::Test::PngPixels;
using Kel::Test::RunResult;
using Kel::Test::RunZolvin;

namespace {

// Colours of the files (0xRRGGBBAA): the plain file, its "@2x" and its
// "@4x" variant. Image sheets hold a second frame (the one drawn) of these
// colours beside a first frame that must never show.
const uint32_t kPlain = 0xd02010ffu;
const uint32_t kDouble = 0x1040e0ffu;
const uint32_t kQuadruple = 0x20c040ffu;
const uint32_t kPlainFrame1 = 0xe0e000ffu;
const uint32_t kDoubleFrame1 = 0xe000e0ffu;

uint32_t Rgb(uint32_t rgba)
{
    return rgba >> 8;
}

// The background: display.setDefault("background", 0.5).
const uint32_t kBackground = 0x7f7f7fu;

// A road from a file name to an object. make is the Lua expression of the
// object; width and height its content size; variant whether it draws the
// "@2x" file on a screen of two pixels a unit.
struct Road
{
    const char* name;
    const char* make;
    int width;
    int height;
    bool variant;
};

const Road kRoads[] = {
    {"image rectangle", "display.newImageRect('rect.png', 40, 40)", 40, 40, true},
    {"image fill", "filled({ type = 'image', filename = 'fill.png' })", 40, 40, true},
    {"texture rectangle", "display.newImageRect(texture.filename, texture.baseDir, 40, 40)", 40, 40, true},
    {"texture fill", "filled({ type = 'image', filename = texture.filename, baseDir = texture.baseDir })", 40, 40,
     true},
    {"sheet rectangle", "display.newImageRect(sheet, 2, 40, 40)", 40, 40, true},
    {"sheet sprite", "display.newSprite(sheet, { name = 'two', start = 2, count = 1 })", 20, 20, true},
    {"sheet image", "display.newImage(sheet, 2)", 20, 20, true},
    {"sheet fill", "filled({ type = 'image', sheet = sheet, frame = 2 })", 40, 40, true},
    {"no variant", "display.newImageRect('only.png', 40, 40)", 40, 40, false},
    {"plain newImage", "display.newImage('plain.png')", 20, 20, false},
    {"documents", "display.newImageRect('docv.png', system.DocumentsDirectory, 40, 40)", 40, 40, true},
    // The variant lies in the resource directory, the file in the documents.
    {"documents, variant elsewhere", "display.newImageRect('doc.png', system.DocumentsDirectory, 40, 40)", 40, 40,
     false},
    {"temporary", "display.newImageRect('tmpv.png', system.TemporaryDirectory, 40, 40)", 40, 40, true},
};

const int kColumns = 5;

// Top-left corner of a road's cell, in content units.
int CellX(int i)
{
    return 10 + i % kColumns * 60;
}

int CellY(int i)
{
    return 10 + i / kColumns * 60;
}

void WriteGame(const GameFolder& game)
{
    for (const char* name : {"rect", "fill", "tex", "plain"})
    {
        game.WritePNG(std::string(name) + ".png", 20, 20, kPlain);
        game.WritePNG(std::string(name) + "@2x.png", 40, 40, kDouble);
    }
    game.WritePNG("only.png", 20, 20, kPlain);
    game.WritePNG("doc@2x.png", 40, 40, kQuadruple);
    game.WritePNG("src-plain.png", 20, 20, kPlain);
    game.WritePNG("src-double.png", 40, 40, kDouble);
    // Two frames side by side; the sheet is 40 x 20 content units.
    game.WritePNG("sheet.png", 40, 20, [](int x, int) { return x < 20 ? kPlainFrame1 : kPlain; });
    game.WritePNG("sheet@2x.png", 80, 40, [](int x, int) { return x < 40 ? kDoubleFrame1 : kDouble; });

    game.Write("config.lua", "application = { content = { width = 320, height = 480, "
                             "imageSuffix = { ['@2x'] = 1.5, ['@4x'] = 3 } } }\n");
    std::string roads;
    for (const Road& road : kRoads)
    {
        roads += std::string("    { '") + road.name + "', function() return " + road.make + " end },\n";
    }
    game.Write("main.lua", R"(
display.setDefault('background', 0.5)
display.setDefault('magTextureFilter', 'nearest')
display.setDefault('minTextureFilter', 'nearest')
print('suffix', tostring(display.imageSuffix))

-- The game puts its own files into its documents and temporary folders.
local function copy(from, to, directory)
    local source = assert(io.open(system.pathForFile(from, system.ResourceDirectory), 'rb'))
    local bytes = source:read('*a')
    source:close()
    local target = assert(io.open(system.pathForFile(to, directory), 'wb'))
    target:write(bytes)
    target:close()
end
copy('src-plain.png', 'docv.png', system.DocumentsDirectory)
copy('src-double.png', 'docv@2x.png', system.DocumentsDirectory)
copy('src-plain.png', 'doc.png', system.DocumentsDirectory)
copy('src-plain.png', 'tmpv.png', system.TemporaryDirectory)
copy('src-double.png', 'tmpv@2x.png', system.TemporaryDirectory)

sheet = graphics.newImageSheet('sheet.png', { width = 20, height = 20, numFrames = 2,
                                              sheetContentWidth = 40, sheetContentHeight = 20 })
texture = graphics.newTexture({ type = 'image', filename = 'tex.png' })
function filled(paint)
    local r = display.newRect(0, 0, 40, 40)
    r.fill = paint
    return r
end

local roads = {
)" + roads + R"(}
for i, road in ipairs(roads) do
    local object = road[2]()
    object.anchorX, object.anchorY = 0, 0
    object.x = 10 + (i - 1) % )" + std::to_string(kColumns) + R"( * 60
    object.y = 10 + math.floor((i - 1) / )" + std::to_string(kColumns) + R"() * 60
    print('size', road[1], object.width, object.height)
end
)");
}

// Runs the game (a folder or a bundle) at width x height pixels.
RunResult RunGame(const std::string& game, int width, int height, const std::string& shot)
{
    return RunZolvin("--headless --frames 2 --size " + std::to_string(width) + "x" + std::to_string(height) +
                     " --screenshot '" + shot + "' '" + game + "'");
}

// The player's user data goes into a folder of the test.
class ImageSuffixPlayer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* saved = getenv("XDG_DATA_HOME");
        fHadData = nullptr != saved;
        fSavedData = saved ? saved : "";
        setenv("XDG_DATA_HOME", fData.Path().c_str(), 1);
    }
    void TearDown() override
    {
        fHadData ? setenv("XDG_DATA_HOME", fSavedData.c_str(), 1) : unsetenv("XDG_DATA_HOME");
    }

    GameFolder fData;
    bool fHadData = false;
    std::string fSavedData;
};

TEST_F(ImageSuffixPlayer, EveryRoadThatAsksForTheVariantDrawsItAtItsContentSize)
{
    GameFolder game;
    WriteGame(game);
    GameFolder out;
    const std::string bundle = out.Path() + "/Suffixes.app";
    const std::string tool = std::string(KEL_BINARY_DIR) + "/bin/zolvin-archive";
    ASSERT_EQ(0, system((tool + " bundle '" + game.Path() + "' '" + bundle + "' >/dev/null").c_str()));

    struct Screen
    {
        const std::string* game;
        int width;
        int height;
        const char* suffix; // display.imageSuffix
    } screens[] = {
        {&game.Path(), 320, 480, "nil"},
        {&game.Path(), 640, 960, "@2x"},
        {&bundle, 320, 480, "nil"},
        {&bundle, 640, 960, "@2x"},
    };
    for (const Screen& screen : screens)
    {
        const int s = screen.width / 320; // pixels a content unit
        SCOPED_TRACE(*screen.game + " at " + std::to_string(screen.width) + "x" + std::to_string(screen.height));
        const std::string shot = out.Path() + "/shot.png";
        const RunResult r = RunGame(*screen.game, screen.width, screen.height, shot);
        ASSERT_EQ(0, r.status) << r.output;
        EXPECT_NE(std::string::npos, r.output.find(std::string("suffix\t") + screen.suffix + "\n")) << r.output;
        EXPECT_EQ(std::string::npos, r.output.find("WARNING")) << r.output;
        EXPECT_EQ(std::string::npos, r.output.find("ERROR")) << r.output;
        PngPixels pixels;
        ASSERT_TRUE(pixels.Read(shot)) << r.output;
        ASSERT_EQ(screen.width, pixels.width);

        for (const Road& road : kRoads)
        {
            SCOPED_TRACE(road.name);
            const int i = (int)(&road - kRoads);
            EXPECT_NE(std::string::npos, r.output.find(std::string("size\t") + road.name + "\t" +
                                                       std::to_string(road.width) + "\t" +
                                                       std::to_string(road.height) + "\n"))
                << r.output;
            const uint32_t expected = Rgb(road.variant && 2 == s ? kDouble : kPlain);
            // The object's corners, centre and the background just outside.
            const int x0 = CellX(i) * s, y0 = CellY(i) * s;
            const int x1 = x0 + road.width * s, y1 = y0 + road.height * s;
            EXPECT_EQ(expected, pixels.At(x0, y0));
            EXPECT_EQ(expected, pixels.At(x1 - 1, y1 - 1));
            EXPECT_EQ(expected, pixels.At(x1 - 1, y0));
            EXPECT_EQ(expected, pixels.At((x0 + x1) / 2, (y0 + y1) / 2));
            EXPECT_EQ(kBackground, pixels.At(x0 - 1, y0));
            EXPECT_EQ(kBackground, pixels.At(x1, y1 - 1));
            EXPECT_EQ(kBackground, pixels.At(x0, y1));
        }
    }
}

// Each screen density takes the largest suffix whose scale it reaches and
// whose file exists, trying smaller ones before the plain file.
TEST_F(ImageSuffixPlayer, TheLargestSuffixWithAFileIsChosen)
{
    GameFolder game;
    struct File
    {
        const char* name;
        int size;
        uint32_t rgba;
    } files[] = {
        {"all.png", 10, kPlain},  {"all@2x.png", 20, kDouble}, {"all@4x.png", 40, kQuadruple},
        {"two.png", 10, kPlain},  {"two@2x.png", 20, kDouble}, {"four.png", 10, kPlain},
        {"four@4x.png", 40, kQuadruple}, {"one.png", 10, kPlain},
    };
    for (const File& f : files)
    {
        game.WritePNG(f.name, f.size, f.size, f.rgba);
    }
    game.Write("config.lua", "application = { content = { width = 320, height = 480, "
                             "imageSuffix = { ['@2x'] = 1.5, ['@4x'] = 3 } } }\n");
    game.Write("main.lua", R"(
display.setDefault('magTextureFilter', 'nearest')
for i, name in ipairs({ 'all', 'two', 'four', 'one' }) do
    local image = display.newImageRect(name .. '.png', 40, 40)
    image.x, image.y = 40 + (i - 1) * 60, 40
end
)");
    struct Case
    {
        int width, height;
        uint32_t all, two, four, one;
    } cases[] = {
        {320, 480, kPlain, kPlain, kPlain, kPlain},
        // 1.5 pixels a unit reaches "@2x" (scale 1.5) but not "@4x" (3).
        {480, 720, kDouble, kDouble, kPlain, kPlain},
        {640, 960, kDouble, kDouble, kPlain, kPlain},
        {1280, 1920, kQuadruple, kDouble, kQuadruple, kPlain},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const std::string shot = game.Path() + "/shot.png";
        const RunResult r = RunGame(game.Path(), c.width, c.height, shot);
        ASSERT_EQ(0, r.status) << r.output;
        PngPixels pixels;
        ASSERT_TRUE(pixels.Read(shot)) << r.output;
        const double s = c.width / 320.0;
        const uint32_t expected[] = {c.all, c.two, c.four, c.one};
        for (int i = 0; i < 4; i++)
        {
            SCOPED_TRACE(i);
            EXPECT_EQ(Rgb(expected[i]), pixels.At((int)((40 + i * 60) * s), (int)(40 * s)));
        }
    }
}

} // namespace
