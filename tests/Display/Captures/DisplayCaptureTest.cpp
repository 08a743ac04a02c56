// The display library's captures and services run from Lua on a headless
// display: captured images land where the game expects them and show the
// captured pixels, saved files decode to the screen's pixels in the format
// their name asks for, display.save stays inside its base folder, colour
// samples, statistics, draw modes, and every entry's argument errors.
#include "tests/Support/HeadlessGame.h"
#include "tests/Support/CaptureStdout.h"

#include "Display/Scene/Display.h"
#include "Display/Objects/DisplayDefaults.h"
#include "Display/Objects/DisplayObject.h"
#include "Display/Library/LuaLibDisplay.h"
#include "Display/Scene/Scene.h"
#include "Display/Objects/StageObject.h"
#include "Lua/LuaConstant.h"
#include "Lua/LuaProxy.h"
#include "PlatformInterface/MPlatform.h"
#include "Runtime/Runtime.h"
#include "Core/String.h"
#include "Platform/LuaLibSystem.h"
#include "platform/ios/IPhoneAppPlatform.h"
#include "platform/ios/kit/KitImage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

using Kel::Test::Color;
using Kel::Test::HeadlessGame;
using Kel::Test::Pixels;

namespace
{

// Opaque colours compared pixel by pixel; kBlack is also the clear colour Rect sets.
const Color kBlack(0, 0, 0, 255);
const Color kRed(255, 0, 0, 255);
const Color kBlue(0, 0, 255, 255);

// The directory and status bar constants the game names, where the
// libraries do not carry them yet.
void AddConstants(HeadlessGame& d)
{
    lua_State* L = d.Runtime().L();
    // Each entry names a library table, the field, and the base and index LuaConstant::Make turns
    // into a light userdata value.
    const struct { const char* table; const char* name; const void* base; int index; } kConstants[] = {
        { "system", "ResourceDirectory", Kel::LuaLibSystem::GetDirectoryTokenBase(), 0 },
        { "system", "DocumentsDirectory", Kel::LuaLibSystem::GetDirectoryTokenBase(), 1 },
        { "system", "TemporaryDirectory", Kel::LuaLibSystem::GetDirectoryTokenBase(), 2 },
        { "display", "HiddenStatusBar", Kel::LuaLibDisplay::StatusBarModeBase(), 0 },
        { "display", "DarkStatusBar", Kel::LuaLibDisplay::StatusBarModeBase(), 3 },
    };
    for (const auto& c : kConstants)
    {
        lua_getglobal(L, c.table);
        lua_getfield(L, -1, c.name);
        // Fields the libraries already set are left as they are; only missing ones are added.
        const bool missing = lua_isnil(L, -1);
        lua_pop(L, 1);
        if (missing)
        {
            lua_pushstring(L, c.name);
            lua_pushlightuserdata(L, Kel::LuaConstant::Make(c.base, c.index));
            // rawset stores into the library table below the name and value without metamethods;
            // the pop after it drops that table so the stack ends as it began.
            lua_rawset(L, -3);
        }
        lua_pop(L, 1);
    }
}

// A display of size x size pixels over 64 x 64 content.
struct Game
{
    // A height other than the width letterboxes the content.
    explicit Game(int size = 64, bool v1 = false, int height = 0)
    :   d(size, height > 0 ? height : size,
          std::string("content = { width = 64, height = 64, scale = 'letterbox'") + (v1 ? ", graphicsCompatibility = 1" : "") + " }")
    {
        // A display that failed to start gets no constants; each test stops early through
        // KEL_REQUIRE_HEADLESS_GAME.
        if (d.IsValid())
        {
            AddConstants(d);
        }
    }

    // The game's home (documents, photos) is made per game; it goes too.
    ~Game()
    {
        if (!d.IsValid())
        {
            return;
        }
        // PathFor with a null name gives the documents folder itself; its parent is the game's
        // home.
        const std::filesystem::path home =
            std::filesystem::path(PathFor(nullptr, Kel::MPlatform::kDocumentsDir)).parent_path();
        // Only a home whose path holds a "zolvin" folder is removed, so any other path the
        // platform returns stays; removal errors are ignored.
        if (std::string::npos != home.string().find("/zolvin/"))
        {
            std::error_code ignored;
            std::filesystem::remove_all(home, ignored);
        }
    }

    // display.newRect(args) of the colour, kept in the global name.
    void Rect(const char* name, const std::string& args, Color c)
    {
        // The Lua call passes no colour: it reaches newRect through the display defaults, with an
        // opaque black clear colour.
        d.Display().GetDefaults().clearColor = Kel::RGBA{ 0, 0, 0, 255 };
        d.Display().GetDefaults().fillColor = Kel::RGBA{ c.r, c.g, c.b, c.a };
        d.Run(std::string(name) + " = display.newRect(" + args + ")");
    }

    // The display object behind a global proxy table.
    Kel::DisplayObject* Object(const char* global)
    {
        lua_State* L = d.Runtime().L();
        lua_getglobal(L, global);
        // A global that is not a table, nil included, yields null.
        Kel::DisplayObject* object =
            lua_istable(L, -1) ? static_cast<Kel::DisplayObject*>(Kel::LuaProxy::GetProxyableObject(L, -1)) : nullptr;
        lua_pop(L, 1);
        return object;
    }

    // Runs the chunk; its results joined as text (errors as "error: ...").
    std::string Eval(const std::string& chunk)
    {
        lua_State* L = d.Runtime().L();
        const int top = lua_gettop(L);
        std::string out;
        // Load and run failures both leave their message on the stack.
        if (0 != luaL_loadstring(L, chunk.c_str()) || 0 != lua_pcall(L, 0, LUA_MULTRET, 0))
        {
            out = std::string("error: ") + (lua_isstring(L, -1) ? lua_tostring(L, -1) : "?");
        }
        else
        {
            // Results sit above the saved top; lua_isstring is also true for numbers, so they show
            // as text, and other types show as their type name, e.g. "table" or "nil".
            for (int i = top + 1; i <= lua_gettop(L); ++i)
            {
                out += (i > top + 1 ? "," : "");
                out += lua_isstring(L, i) ? lua_tostring(L, i)
                     : lua_isboolean(L, i) ? (lua_toboolean(L, i) ? "true" : "false")
                                           : luaL_typename(L, i);
            }
        }
        // Restoring the top drops results or the error, so repeated Eval calls leave the stack as
        // it was.
        lua_settop(L, top);
        return out;
    }

    std::string PathFor(const char* name, int directory)
    {
        Kel::String path(d.Runtime().GetAllocator());
        d.Runtime().GetPlatform().PathForFile(name, directory, 0, path);
        // An empty String means the platform gave no path.
        return path.IsEmpty() ? std::string() : std::string(path.GetString());
    }

    std::string PhotoFolder()
    {
        return static_cast<const Kel::IPhoneAppPlatform&>(d.Runtime().GetPlatform()).GetPhotoLibraryFolder();
    }

    HeadlessGame d;
};

// A decoded image file (straight RGBA, top row first).
Pixels Decode(const std::string& path)
{
    Pixels px;
    auto image = Kel::KitImage::CreateWithContentsOfFile(path.c_str());
    // A missing or undecodable file gives an empty Pixels, which MatchesScreen reports as "no
    // image".
    if (image)
    {
        px.width = int(image->Width());
        px.height = int(image->Height());
        px.bytes.resize(size_t(px.width) * px.height * 4);
        if (!image->DecodeRGBA(px.bytes.data()))
        {
            return Pixels();
        }
    }
    return px;
}

std::string Magic(const std::string& path, size_t n)
{
    std::ifstream in(path, std::ios::binary);
    std::string bytes(n, '\0');
    in.read(&bytes[0], std::streamsize(n));
    // A short or missing file fails the stream and gives an empty string, which matches no
    // signature.
    return in ? bytes : std::string();
}

long FileSize(const std::string& path)
{
    // Opened at the end, tellg gives the file's size; -1 means it could not be opened.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    return in ? long(in.tellg()) : -1;
}

// Every pixel of the file equals the screen's at (x0 + x, y0 + y).
::testing::AssertionResult MatchesScreen(const Pixels& file, const Pixels& screen, int x0, int y0, int tolerance = 0)
{
    if (file.width <= 0 || file.height <= 0)
    {
        return ::testing::AssertionFailure() << "no image";
    }
    for (int y = 0; y < file.height; ++y)
    {
        for (int x = 0; x < file.width; ++x)
        {
            // The first differing pixel ends the check and is named in the failure.
            if (!file.At(x, y).Near(screen.At(x0 + x, y0 + y), tolerance))
            {
                return ::testing::AssertionFailure() << "at (" << x << ", " << y << ") the file has " << file.At(x, y)
                                                     << ", the screen " << screen.At(x0 + x, y0 + y);
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// A group: red over 10..30 x 10..20, blue over 10..30 x 20..30.
void MakeTwoColourGroup(Game& g)
{
    // newRect takes a centre, width and height, so (20, 15, 20, 10) covers 10..30 x 10..20.
    g.d.Run("group = display.newGroup()");
    g.Rect("top", "group, 20, 15, 20, 10", kRed);
    g.Rect("bottom", "group, 20, 25, 20, 10", kBlue);
    // Frames run so that pixel reads and captures see both rects.
    g.d.RunFrames();
}

TEST(DisplayCapture, ImageObjectsLandWhereTheGameExpectsThem)
{
    // Stage bounds of the image each call makes, at content scale 1 and 0.5
    // (a 128-pixel screen), with centred and top-left (graphicsCompatibility
    // 1) placement. The rect `edge` lies over 55..65 x 40..50, partly off
    // the 64-unit screen.
    struct Case
    {
        int pixels;
        bool v1;
        const char* call;
        // Expected stage bounds of the new image: centred images lie around 0, top-left (v1) ones
        // start at 0, all in content units at either pixel size.
        float xMin, yMin, xMax, yMax;
        int height = 0; // pixels; 0: square
    };
    // edge spans 55..65; clipped to the 64-unit screen it is 9 wide (-4.5..4.5), while
    // captureOffscreenArea keeps all 10. captureBounds swaps reversed limits, so 30..10 gives 20
    // units, and 50..90 clips to 50..64, 14 units.
    const Case cases[] = {
        { 64, false, "display.capture(group)", -10, -10, 10, 10 },
        { 128, false, "display.capture(group)", -10, -10, 10, 10 },
        { 64, true, "display.capture(group)", 0, 0, 20, 20 },
        { 128, true, "display.capture(group)", 0, 0, 20, 20 },
        { 64, false, "display.capture(edge)", -4.5f, -5, 4.5f, 5 },
        { 64, false, "display.capture(edge, { captureOffscreenArea = true })", -5, -5, 5, 5 },
        { 64, false, "display.capture(edge, { isFullResolution = true, captureOffscreenArea = false })", -4.5f, -5, 4.5f, 5 },
        { 64, false, "display.capture(edge, { captureOffscreenArea = true, isFullResolution = false })", -5, -5, 5, 5 },
        { 64, false, "display.capture(edge, true)", -4.5f, -5, 4.5f, 5 },
        { 64, false, "display.captureBounds({ xMin = 30, xMax = 10, yMin = 10, yMax = 30 })", -10, -10, 10, 10 },
        { 128, false, "display.captureBounds({ xMin = 30, xMax = 10, yMin = 10, yMax = 30 })", -20, -20, 0, 0 },
        { 128, true, "display.captureBounds({ xMin = 10, xMax = 30, yMin = 10, yMax = 30 })", 0, 0, 20, 20 },
        { 64, false, "display.captureBounds({ xMin = 50, xMax = 90, yMin = 0, yMax = 10 })", -7, -5, 7, 5 },
        { 64, false, "display.captureScreen()", -32, -32, 32, 32 },
        { 128, false, "display.captureScreen()", -32, -32, 32, 32 },
        { 128, true, "display.captureScreen()", 0, 0, 64, 64 },
        // Bars of 16 units above and below the content: the screen's image
        // covers them too.
        { 64, false, "display.captureScreen()", -32, -48, 32, 48, 96 },
        { 64, true, "display.captureScreen()", 0, -16, 64, 80, 96 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.call) + " on " + std::to_string(c.pixels) + (c.v1 ? " pixels, v1" : " pixels"));
        Game g(c.pixels, c.v1, c.height);
        KEL_REQUIRE_HEADLESS_GAME(g.d);
        MakeTwoColourGroup(g);
        // v1 places rects by the top-left corner, so 55, 40 there and centre 60, 45 otherwise both
        // cover 55..65 x 40..50.
        g.Rect("edge", c.v1 ? "55, 40, 10, 10" : "60, 45, 10, 10", kRed);
        // The child count before the capture, where the new image must land as the next child.
        const int32_t before = g.d.Stage().NumChildren();
        ASSERT_EQ("table", g.Eval("image = " + std::string(c.call) + " return type(image)"));

        Kel::DisplayObject* image = g.Object("image");
        ASSERT_NE(nullptr, image);
        EXPECT_STREQ("ImageObject", image->GetClassName());
        EXPECT_EQ(before + 1, g.d.Stage().NumChildren());
        EXPECT_EQ(image, g.d.Stage().ChildAt(before)) << "appended to the current stage";
        const Kel::Rect& b = image->GetStageBounds();
        EXPECT_NEAR(c.xMin, b.xMin, 0.01f);
        EXPECT_NEAR(c.yMin, b.yMin, 0.01f);
        EXPECT_NEAR(c.xMax, b.xMax, 0.01f);
        EXPECT_NEAR(c.yMax, b.yMax, 0.01f);
    }
}

TEST(DisplayCapture, CapturedImagesShowTheCapturedPixelsUpright)
{
    for (int pixels : { 64, 128 })
    {
        SCOPED_TRACE(pixels);
        Game g(pixels);
        KEL_REQUIRE_HEADLESS_GAME(g.d);
        MakeTwoColourGroup(g);
        g.Rect("edge", "60, 45, 10, 10", kRed);
        ASSERT_EQ("table", g.Eval("a = display.capture(group) b = display.capture(edge, { captureOffscreenArea = true })"
                                  " return type(a) .. type(b)").substr(0, 5));

        // Away with the originals; the images go where they can be seen.
        g.Object("group")->Translate(1000, 0);
        g.Object("edge")->Translate(1000, 0);
        g.Object("a")->Translate(40, 40);  // over 30..50 x 30..50
        g.Object("b")->Translate(10, 50);  // over 5..15 x 45..55
        g.d.RunFrames();
        const Pixels px = g.d.ReadPixels();
        // k is screen pixels per content unit, so an area of A units covers A * k * k pixels: 200
        // for each 20 x 10 half, 100 for the 10 x 10 edge image.
        const int k = pixels / 64;
        EXPECT_EQ(200 * k * k, px.Count(30 * k, 30 * k, 50 * k, 40 * k, kRed)) << "red on top";
        EXPECT_EQ(200 * k * k, px.Count(30 * k, 40 * k, 50 * k, 50 * k, kBlue)) << "blue below";
        EXPECT_EQ(100 * k * k, px.Count(5 * k, 45 * k, 15 * k, 55 * k, kRed)) << "the off-screen part too";
        // A corner nothing covers keeps the clear colour.
        EXPECT_EQ(kBlack, px.At(2, 2));
    }
}

TEST(DisplayCapture, SavedFilesTakeTheirFormatFromTheNameAndHoldTheScreensPixels)
{
    Game g;
    KEL_REQUIRE_HEADLESS_GAME(g.d);
    MakeTwoColourGroup(g);
    const Pixels screen = g.d.ReadPixels();

    // display.save returns nothing; the upper-case extension still gives a PNG, as Magic checks
    // below.
    ASSERT_EQ("0", g.Eval("return select('#', display.save(group, 'shot.PNG'))"));
    ASSERT_EQ("", g.Eval("display.save(group, { filename = 'shot.jpg' })"
                         " display.save(group, { filename = 'low.jpg', jpegQuality = 0.05 })"
                         " display.save(group, 'res.png', system.ResourceDirectory)"
                         " display.save(group, { filename = 'tmp.png', baseDir = system.TemporaryDirectory })"));

    const std::string png = g.PathFor("shot.PNG", Kel::MPlatform::kDocumentsDir);
    const std::string jpg = g.PathFor("shot.jpg", Kel::MPlatform::kDocumentsDir);
    // PNG files start with 0x89 "PNG", JPEG files with FF D8 FF.
    EXPECT_EQ("\x89PNG", Magic(png, 4));
    EXPECT_EQ("\xFF\xD8\xFF", Magic(jpg, 3));
    // The group's 20 x 20 image must equal the screen from (10, 10) exactly.
    EXPECT_TRUE(MatchesScreen(Decode(png), screen, 10, 10));
    // JPEG blurs the red-blue edge a little; the rest keeps its colours.
    const Pixels decoded = Decode(jpg);
    ASSERT_EQ(20, decoded.width);
    ASSERT_EQ(20, decoded.height);
    // (10, 4) and (10, 15) lie well inside the red and blue halves, away from the boundary at row
    // 10.
    EXPECT_TRUE(decoded.At(10, 4).Near(kRed, 8)) << decoded.At(10, 4);
    EXPECT_TRUE(decoded.At(10, 15).Near(kBlue, 8)) << decoded.At(10, 15);
    EXPECT_LT(FileSize(g.PathFor("low.jpg", Kel::MPlatform::kDocumentsDir)), FileSize(jpg)) << "quality reaches the encoder";

    // Not writable: the documents folder instead; writable: that folder.
    EXPECT_GT(FileSize(g.PathFor("res.png", Kel::MPlatform::kDocumentsDir)), 0);
    EXPECT_EQ(-1, FileSize(g.PathFor("res.png", Kel::MPlatform::kResourceDir)));
    EXPECT_GT(FileSize(g.PathFor("tmp.png", Kel::MPlatform::kTmpDir)), 0);

    // An object alone: a PNG keeps the transparency around it, a JPEG
    // shows it over white.
    g.d.Display().GetDefaults().fillColor = Kel::RGBA{ 255, 0, 0, 255 };
    // A circle of radius 8 gives a 16 x 16 image whose corner lies outside the circle.
    g.d.Run("ball = display.newCircle(48, 48, 8) display.save(ball, 'ball.png') display.save(ball, 'ball.jpg')");
    const Pixels png16 = Decode(g.PathFor("ball.png", Kel::MPlatform::kDocumentsDir));
    const Pixels jpg16 = Decode(g.PathFor("ball.jpg", Kel::MPlatform::kDocumentsDir));
    ASSERT_EQ(16, png16.width);
    ASSERT_EQ(16, jpg16.width);
    EXPECT_EQ(kRed, png16.At(8, 8));
    EXPECT_EQ(0, png16.At(0, 0).a);
    EXPECT_TRUE(jpg16.At(8, 8).Near(kRed, 8)) << jpg16.At(8, 8);
    EXPECT_TRUE(jpg16.At(0, 0).Near(Color(255, 255, 255, 255), 8)) << jpg16.At(0, 0);
    // ... or over the background colour the game asks for (0..1 channels).
    g.d.Run("display.save(ball, { filename = 'green.png', backgroundColor = { 0, 1, 0 } })");
    const Pixels green = Decode(g.PathFor("green.png", Kel::MPlatform::kDocumentsDir));
    EXPECT_EQ(Color(0, 255, 0, 255), green.At(0, 0));
    EXPECT_EQ(kRed, green.At(8, 8));
}

TEST(DisplayCapture, SaveStaysInsideItsBaseFolder)
{
    Game g;
    KEL_REQUIRE_HEADLESS_GAME(g.d);
    MakeTwoColourGroup(g);
    const std::string documents = g.PathFor(nullptr, Kel::MPlatform::kDocumentsDir);
    ASSERT_FALSE(documents.empty());
    // A file beside the documents folder, removed first so one left by an earlier run cannot pass
    // the check below.
    const std::string outside = documents + "/../escaped.png";
    std::remove(outside.c_str());

    // Parent steps, a bare "..", an absolute path, an empty name and a folder name must all be
    // refused, in both the positional and table forms.
    const char* const names[] = { "../escaped.png", "a/../../escaped.png", "..", "/tmp/kel-escaped.png", "", "shots/" };
    for (const char* name : names)
    {
        SCOPED_TRACE(name);
        for (const std::string& call : { "display.save(group, '" + std::string(name) + "')",
                                         "display.save(group, { filename = '" + std::string(name) + "' })" })
        {
            const std::string result = g.Eval(call);
            EXPECT_NE(std::string::npos, result.find("display.save() file name '" + std::string(name)
                                                     + "' must name a file inside its base directory"))
                << result;
        }
    }
    // Neither outside path received a file.
    EXPECT_EQ(-1, FileSize(outside));
    EXPECT_EQ(-1, FileSize("/tmp/kel-escaped.png"));

    // Names inside the folder, subfolders and dots included, are fine.
    std::ofstream(documents + "/keep.txt") << "x";
    // A "./" step and a ".." inside a name both stay in the folder and are written.
    g.d.Run("display.save(group, './in.png') display.save(group, 'a..b.png')");
    EXPECT_GT(FileSize(documents + "/in.png"), 0);
    EXPECT_GT(FileSize(documents + "/a..b.png"), 0);
}

TEST(DisplayCapture, PhotoLibraryCopiesMatchTheScreen)
{
    Game g;
    KEL_REQUIRE_HEADLESS_GAME(g.d);
    MakeTwoColourGroup(g);
    const Pixels screen = g.d.ReadPixels();
    // Photo-library saves land here as IMG_0001.png, IMG_0002.png and so on, in the order they are
    // made.
    const std::string folder = g.PhotoFolder();

    // Each image goes out of sight before the next capture sees it.
    ASSERT_EQ("table", g.Eval("a = display.captureScreen(true) return type(a)"));
    g.Object("a")->Translate(1000, 0);
    EXPECT_TRUE(MatchesScreen(Decode(folder + "/IMG_0001.png"), screen, 0, 0));
    // The reversed y limits 35..5 are swapped, giving a 30 x 30 image from (5, 5).
    ASSERT_EQ("table", g.Eval("b = display.captureBounds({ xMin = 5, yMin = 35, xMax = 35, yMax = 5 }, true) return type(b)"));
    g.Object("b")->Translate(1000, 0);
    const Pixels bounds = Decode(folder + "/IMG_0002.png");
    EXPECT_EQ(30, bounds.width);
    EXPECT_TRUE(MatchesScreen(bounds, screen, 5, 5));
    g.Eval("display.capture(group, { saveToPhotoLibrary = true })");
    const Pixels object = Decode(folder + "/IMG_0003.png");
    EXPECT_EQ(20, object.width);
    EXPECT_TRUE(MatchesScreen(object, screen, 10, 10));
}

TEST(DisplayCapture, ColorSampleCallsItsListenerAtOnceWithTheScreenColour)
{
    // At 128 pixels the sample points stay in content units: (20, 12) lies in the red half, (20,
    // 28) in the blue.
    Game g(128);
    KEL_REQUIRE_HEADLESS_GAME(g.d);
    MakeTwoColourGroup(g);
    const std::string function = g.Eval(
        "local got display.colorSample(20, 12, function(e) got = e end)"
        " return got.name, got.x, got.y, got.r, got.g, got.b, got.a");
    // Channels come as 0..1, and got is already set when colorSample returns.
    EXPECT_EQ("colorSample,20,12,1,0,0,1", function);
    const std::string table = g.Eval(
        "local t = { colorSample = function(self, e) self.e = e end }"
        " display.colorSample(20, 28, t) local a = t.e"
        " display.colorSample(2, 2, t) local b = t.e"
        " display.colorSample(500, 2, t) local c = t.e"
        " return a.b, a.r, b.r, b.a, c.a");
    EXPECT_EQ("1,0,0,1,0", table) << "blue, the opaque background, and nothing off screen";
    const std::string coroutine = g.Eval(
        "local got local co = coroutine.create(function()"
        " display.colorSample(20, 12, function(e) got = e end) end)"
        " assert(coroutine.resume(co)) return got.r, got.b");
    EXPECT_EQ("1,0", coroutine) << "called from a coroutine";
}

TEST(DisplayCapture, StatisticsAndTimingsReportTheLastFrame)
{
    Game g;
    KEL_REQUIRE_HEADLESS_GAME(g.d);
    MakeTwoColourGroup(g);
    const char* const report =
        "local t = {} display.getStatistics(t)"
        " return t.drawCallCount, t.triangleCount, type(t.renderTimeCPU), type(t.resourceCreateTime),"
        " t.lineCount, t.geometryBindCount >= 0, t.programBindCount > 0 or t.drawCallCount == 0,"
        " t.textureBindCount >= 0, type(t.preparationTime), type(t.renderTimeGPU), type(t.resourceUpdateTime),"
        " type(t.resourceDestroyTime)";
    EXPECT_EQ("0,0,number,number,0,true,true,true,number,number,number,number", g.Eval(report)) << "off by default";

    g.d.Run("display.enableStatistics(true)");
    // Invalidate makes the next frames redraw, so the statistics cover a drawn frame.
    g.d.Invalidate();
    g.d.RunFrames();
    const std::string on = g.Eval("local t = {} display.getStatistics(t) return t.drawCallCount, t.triangleCount");
    const int draws = std::stoi(on.substr(0, on.find(',')));
    const int triangles = std::stoi(on.substr(on.find(',') + 1));
    EXPECT_GT(draws, 0);
    EXPECT_GE(triangles, 4) << "two rectangles";

    // getTimings fills t with a profile's entry names and returns their count; an unknown profile
    // gives 0.
    const std::string timings = g.Eval(
        "local t = {} local n = display.getTimings(t, 'render') local found = false"
        " for i = 1, #t do if t[i] == 'Scene: Begin Render' then found = true end end"
        " return n > 0, found, display.getTimings(t, 'no such profile'), type(display.getSums({}))");
    EXPECT_EQ("true,true,0,number", timings);

    g.d.Run("display.enableStatistics(false)");
    // With statistics off again, draws report zero.
    EXPECT_EQ("0", g.Eval("local t = {} display.getStatistics(t) return t.drawCallCount"));
}

TEST(DisplayCapture, DrawModesChangeWhatTheNextFrameShows)
{
    Game g;
    KEL_REQUIRE_HEADLESS_GAME(g.d);
    g.Rect("square", "32, 32, 48, 48", kRed);
    g.d.RunFrames();
    // Wireframe edges are drawn white.
    const Color white(255, 255, 255, 255);
    struct Case
    {
        const char* mode;
        bool filled;
        bool edges;
    };
    // Each mode follows the one before; 7 and an unknown name, each set after wireframe, both give
    // the default fill without edges.
    const Case cases[] = {
        { "'wireframe'", false, true },
        { "'hybrid'", true, false },
        { "'debug'", false, false },
        { "'default'", true, false },
        { "'wireframe'", false, true },
        { "7", true, false },
        { "'wireframe'", false, true },
        { "'no such mode'", true, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        g.d.Run(std::string("display.setDrawMode(") + c.mode + ")");
        g.d.RunFrames(); // no invalidation needed: the mode change asks for a frame
        const Pixels px = g.d.ReadPixels();
        // (20, 40) lies inside the square, which spans 8..56.
        EXPECT_EQ(c.filled ? kRed : kBlack, px.At(20, 40));
        const int edges = px.Count(0, 0, 64, 64, white);
        if (c.edges)
        {
            EXPECT_GT(edges, 48 * 3);
        }
        else
        {
            EXPECT_EQ(0, edges);
        }
    }

    // forceRender draws every frame even when nothing changed.
    CaptureStdout log;
    g.d.Run("display.setDrawMode('forceRender')");
    EXPECT_NE(std::string::npos, log.Finish().find("WARNING: [display.setDrawMode()] The 'forceRender' mode is deprecated, "
                                                   "as it is no longer necessary to force updates to time-based shader effects."));
    g.d.RunFrames();
    // With forceRender each RunFrames adds one drawn frame although nothing changed.
    const uint32_t drawn = g.d.Display().GetScene().GetDrawnFrameCount();
    g.d.RunFrames();
    g.d.RunFrames();
    EXPECT_EQ(drawn + 2, g.d.Display().GetScene().GetDrawnFrameCount());
}

TEST(DisplayCapture, StatusBarAndSafeArea)
{
    Game g;
    KEL_REQUIRE_HEADLESS_GAME(g.d);
    const auto& platform = static_cast<const Kel::IPhoneAppPlatform&>(g.d.Runtime().GetPlatform());
    g.d.Run("display.setStatusBar(display.HiddenStatusBar)");
    EXPECT_TRUE(platform.IsStatusBarHidden());
    g.d.Run("display.setStatusBar(display.DarkStatusBar)");
    EXPECT_FALSE(platform.IsStatusBarHidden());
    EXPECT_EQ(Kel::MPlatform::kDarkStatusBar, platform.GetStatusBarMode());
    g.d.Run("display.setStatusBar(display.HiddenStatusBar)");
    g.d.Run("display.setStatusBar(system.DocumentsDirectory)"); // not a status bar mode: the default
    EXPECT_EQ(Kel::MPlatform::kDefaultStatusBar, platform.GetStatusBarMode());
    // The headless platform reports no insets.
    EXPECT_EQ("0,0,0,0", g.Eval("return display.getSafeAreaInsets()"));
}

// Every entry's misuse: what it raises (a substring of the error) or
// returns (its result count, then its values), and the log line it writes.
TEST(DisplayCapture, ArgumentsAndMessages)
{
    Game g;
    KEL_REQUIRE_HEADLESS_GAME(g.d);
    MakeTwoColourGroup(g);
    // result holds an error substring for calls that raise, else the count then the values; log is
    // a prefix and message split at '|', and an empty log means no ERROR or WARNING may appear.
    struct Case
    {
        const char* call;
        const char* result;
        const char* log;
    };
    const Case cases[] = {
        { "display.capture(nil)", "0", "WARNING: |display.capture() first parameter was nil. Expected a display object" },
        { "display.capture(5)", "ERROR: table expected. If this is a function call, you might have used '.' instead of ':'", "" },
        { "display.capture({})", "0", "" },
        { "display.capture(group, 'yes')", "1,table", "" },
        { "display.capture(group, { saveToPhotoLibrary = 'yes', isFullResolution = 1 })", "1,table", "" },
        { "display.captureBounds()", "display.captureBounds() expects a bounds table", "" },
        { "display.captureBounds(nil)", "ERROR: display.captureBounds() given an invalid argument. Was expecting a bounds table but got a nil", "" },
        { "display.captureBounds(5)", "ERROR: display.captureBounds() given an invalid argument. Was expecting a bounds table but got a number", "" },
        { "display.captureBounds({ xMin = '0', yMin = 0, xMax = 10, yMax = 10 })", "ERROR: display.captureBounds() given a bounds table with an invalid or missing 'xMin' entry", "" },
        { "display.captureBounds({ xMin = 0, xMax = 10, yMax = 10 })", "ERROR: display.captureBounds() given a bounds table with an invalid or missing 'yMin' entry", "" },
        { "display.captureBounds({ xMin = 0, yMin = 0, yMax = 10 })", "ERROR: display.captureBounds() given a bounds table with an invalid or missing 'xMax' entry", "" },
        { "display.captureBounds({ xMin = 0, yMin = 0, xMax = 10 })", "ERROR: display.captureBounds() given a bounds table with an invalid or missing 'yMax' entry", "" },
        { "display.captureBounds({ xMin = 100, yMin = 0, xMax = 200, yMax = 10 })", "0", "ERROR: |display.CaptureBounds() unable to capture screen bounds. The platform or device might not be supported" },
        { "display.captureBounds({ xMin = 0, yMin = 0, xMax = 0, yMax = 10 })", "0", "ERROR: |display.CaptureBounds() unable to capture screen bounds. The platform or device might not be supported" },
        { "display.captureScreen('yes')", "1,table", "" },
        { "display.save(nil, 'x.png')", "0", "WARNING: |display.save() first parameter was nil. Expected a display object" },
        { "display.save(5, 'x.png')", "ERROR: table expected. If this is a function call, you might have used '.' instead of ':'", "" },
        { "display.save({}, 'x.png')", "0", "" },
        { "display.save(group)", "bad argument #2 to 'save' (string expected, got no value)", "" },
        { "display.save(group, { filename = true })", "bad argument #2 to 'save' (string expected for 'filename', got boolean)", "" },
        { "display.save(group, { filename = 'q.jpg', jpegQuality = 0/0, backgroundColor = 'red' })", "0", "" },
        { "display.colorSample(1, 2)", "bad argument #3 to 'colorSample' (ERROR: display.colorSample() requires a function, or an object able to respond to colorSample)", "" },
        { "display.colorSample(1, 2, { sample = function() end })", "ERROR: display.colorSample() requires a function, or an object able to respond to colorSample", "" },
        // the point's coordinates are plain number conversions ('a' reads
        // 0); a point that is nowhere (NaN) samples transparent black
        { "display.colorSample('a', 1, function() end)", "0", "" },
        { "display.colorSample(1, 0/0, function() end)", "0", "" },
        { "display.setStatusBar('hidden')", "0", "WARNING: |display.setStatusBar() parameter is a string.  Expected a status bar mode" },
        { "display.setStatusBar()", "0", "WARNING: |display.setStatusBar() parameter is a no value.  Expected a status bar mode" },
        { "display.setDrawMode()", "0", "" },
        { "display.getSafeAreaInsets()", "4,0,0,0,0", "" },
        { "display.enableStatistics()", "0", "" },
        { "display.getStatistics(5)", "0", "" },
        { "display.getSums(5)", "1,0", "" },
        { "display.getTimings({}, 'no such profile')", "1,0", "" },
        { "display.getTimings({})", "1,0", "" },
        { "display._allocateProfile(5)", "1,nil", "" },
        { "display._beginProfile('3')", "1,nil", "" },
        { "display._beginProfile(999)", "1,nil", "" },
        { "display._addProfileEntry(display.HiddenStatusBar, 5)", "0", "ERROR: |Profile entry expected to be function or table listener, got number" },
        { "display._endProfile(5)", "0", "" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.call);
        CaptureStdout log;
        // pack returns select('#', ...) then the values, so "0" means the call returned nothing
        // and "1,table" one table.
        const std::string result =
            g.Eval(std::string("local function pack(...) return select('#', ...), ... end return pack(") + c.call + ")");
        // Raised errors carry a position prefix, so only a substring is required.
        if (0 == result.find("error: "))
        {
            EXPECT_NE(std::string::npos, result.find(c.result)) << result;
        }
        else
        {
            EXPECT_EQ(std::string(c.result), result);
        }
        const std::string text = log.Finish();
        const std::string expected = c.log;
        if (!expected.empty())
        {
            // One line: the prefix, the caller's position, the message.
            const size_t bar = expected.find('|');
            const std::string prefix = expected.substr(0, bar);
            const std::string message = expected.substr(bar + 1);
            const size_t at = text.find(prefix);
            ASSERT_NE(std::string::npos, at) << text;
            // ":1: " is the call's position in the one-line chunk, and it must come after the
            // prefix.
            EXPECT_NE(std::string::npos, text.find(":1: " + message, at)) << text;
        }
        else
        {
            EXPECT_EQ(std::string::npos, text.find("ERROR")) << text;
            EXPECT_EQ(std::string::npos, text.find("WARNING")) << text;
        }
    }
}

} // namespace
