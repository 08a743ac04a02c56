// The image, text and sprite constructors of the `display` library: their
// argument forms and messages, placement in both positioning modes, and
// that images, image-sheet frames, text and sprites draw where expected.
#include "tests/Support/HeadlessGame.h"

#include "Display/Paints/BitmapPaint.h"
#include "Display/Scene/Display.h"
#include "Display/Objects/DisplayDefaults.h"
#include "Display/Objects/DisplayObject.h"
#include "Display/Objects/GroupObject.h"
#include "Display/Sprites/ImageSheetPaint.h"
#include "Display/Library/LuaLibDisplay.h"
#include "Display/Paints/Paint.h"
#include "Display/Paths/RectObject.h"
#include "Display/Sprites/SpriteObject.h"
#include "Display/Objects/StageObject.h"
#include "Display/Text/TextObject.h"
#include "Lua/LuaConstant.h"
#include "Lua/LuaProxy.h"
#include "Core/Point.h"
#include "Runtime/Runtime.h"
#include "Platform/LuaLibSystem.h"

#include <gtest/gtest.h>

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

#include <algorithm>

using Kel::Test::Color;
using Kel::Test::Contains;
using Kel::Test::HeadlessGame;
using Kel::Test::PixelContent;

namespace {

// A game on a 64 x 64 display whose content units are its pixels
// (graphicsCompatibility 1 with v1), with img.png (40 x 30, red), strip.png
// (four 8 x 8 frames: red, green, blue, white) as `sheet`, and the directory
// constant `ResourceDirectory`.
struct ImageGame : HeadlessGame
{
    // When v1 is set, the content config asks for graphicsCompatibility, which switches
    // constructors to top-left placement. Files and globals are made only after the base game has
    // started.
    explicit ImageGame(bool v1 = false)
    :   HeadlessGame(64, 64, PixelContent(64, 64, v1 ? "graphicsCompatibility = 1" : ""))
    {
        // If the headless game could not start, the files and Lua globals are skipped. Each test
        // then stops at KEL_REQUIRE_HEADLESS_GAME before using them.
        if (!IsValid())
        {
            return;
        }
        // The 40 x 30 size is what the bounds and placement tests rely on. Half of it, (20, 15),
        // is the shift from a top-left corner to the centre in compatibility mode.
        WritePNG("img.png", 40, 30, 0xff0000ffu);
        // One colour per sheet frame, in frame order from left to right.
        const uint8_t colours[4][3] = { { 255, 0, 0 }, { 0, 255, 0 }, { 0, 0, 255 }, { 255, 255, 255 } };
        // A 32 x 8 RGBA strip, 4 bytes per pixel, so 32 * 8 * 4 = 1024 bytes.
        std::vector<uint8_t> strip(32 * 8 * 4);
        for (int y = 0; y < 8; ++y)
        {
            for (int x = 0; x < 32; ++x)
            {
                // Row-major offset of pixel (x, y). For example, x = 17, y = 2 gives (2 * 32 + 17)
                // * 4 = 324.
                uint8_t* p = &strip[size_t(y * 32 + x) * 4];
                // x / 8 picks the 8-pixel-wide frame, so columns 8-15 take colours[1] and x = 17
                // takes colours[2].
                std::copy(colours[x / 8], colours[x / 8] + 3, p);
                // Every strip pixel is fully opaque, so drawn frames show their exact colour.
                p[3] = 255;
            }
        }
        WritePNG("strip.png", 32, 8, strip);
        // Binds ResourceDirectory to the directory token base with offset 0, as a light userdata
        // constant. The cases use it as the explicit base-directory argument of newImage and
        // newImageRect.
        lua_pushlightuserdata(L(), Kel::LuaConstant::Make(Kel::LuaLibSystem::GetDirectoryTokenBase(), 0));
        lua_setglobal(L(), "ResourceDirectory");
        // Cuts strip.png into four 8 x 8 frames left to right. Lua frames 1-4 map to the colours
        // above.
        EXPECT_EQ("", Try("sheet = graphics.newImageSheet('strip.png', { width = 8, height = 8, numFrames = 4 })"));
    }
};

// One constructor call and what it must raise, what it must log, and whether it leaves an object
// in `o`.
struct MessageCase
{
    const char* chunk;
    const char* raised; // part of the raised error, "" for none
    const char* logged; // part of the log, "" for a silent call
    bool returnsObject; // `o` holds an object afterwards
};

// Each entry is checked on its own. Some chunks appear twice so one entry can check the log prefix
// and another the message body. An empty string in raised or logged demands that nothing at all be
// raised or logged.
const MessageCase kMessages[] =
{
    // Error lines, nothing returned
    { "o = display.newImage({})", "", "ERROR: ", false },
    { "o = display.newImage({})", "", "display.newImage() bad argument #1: filename or image sheet expected, but got table", false },
    { "o = display.newImage(display.newGroup(), true)", "", "display.newImage() bad argument #2: filename or image sheet expected, but got boolean", false },
    { "o = display.newImageRect(5, 10, 10)", "", "display.newImageRect() bad argument #1: filename or image sheet expected, but got number", false },
    { "o = display.newImageRect('img.png', 10, 'x')", "", "display.newImageRect() bad argument #3: height expected, but got string", false },
    { "o = display.newImageRect('img.png', ResourceDirectory, nil, 10)", "", "display.newImageRect() bad argument #3: width expected, but got nil", false },
    { "o = display.newImageRect(sheet, 1, 10)", "", "display.newImageRect() bad argument #4: height expected, but got no value", false },
    { "o = display.newSprite('x', {})", "", "display.newSprite() requires argument #1 to be an imageSheet", false },
    { "o = display.newSprite(sheet, 5)", "", "display.newSprite() requires argument #2 to a table containing sequence data", false },
    { "o = display.newSprite(display.newGroup(), sheet)", "", "display.newSprite() requires argument #3 to a table containing sequence data", false },
    // Nothing to show: only the texture layer speaks
    { "o = display.newImage('missing.png')", "", "Failed to find image 'missing.png'", false },
    { "o = display.newImage(5)", "", "Failed to find image '5'", false },
    { "o = display.newImageRect('missing.png', 10, 10)", "", "Failed to find image 'missing.png'", false },
    { "o = display.newImage(io.stdout, 1)", "", "", false },
    // Frame corrections
    { "o = display.newImage(sheet, 0)", "", "WARNING: ", true },
    { "o = display.newImage(sheet, 0)", "", "display.newImage( imageGroup, frameIndex ) given an invalid frameIndex (0). Defaulting to 1", true },
    { "o = display.newImage(sheet, 99)", "", "display.newImage( imageGroup, frameIndex ) given an invalid frameIndex (99). Defaulting to max frame", true },
    { "o = display.newImageRect(sheet, -2, 10, 10)", "", "display.newImage( imageGroup, frameIndex ) given an invalid frameIndex (-2). Defaulting to 1", true },
    // Text: raised errors
    { "o = display.newText({ x = 1 })", "ERROR: display.newText() missing 'text' parameter (expected string but got nil)", "", false },
    { "o = display.newText({ text = {} })", "ERROR: display.newText() invalid 'text' parameter (expected string but got table)", "", false },
    { "o = display.newText('hi', 0, 0, 100, 'x')", "ERROR: display.newText() bad argument #5 (expected height to be number but got string instead)", "", false },
    { "o = display.newText('hi', 0)", "bad argument #3", "", false },
    { "o = display.newEmbossedText()", "bad argument #1", "", false },
    // Text: ignored options
    { "o = display.newText({ text = 'hi', x = 'a' })", "", "WARNING: ", true },
    { "o = display.newText({ text = 'hi', x = 'a' })", "", "display.newText() ignoring invalid 'x' parameter (expected number but got string)", true },
    { "o = display.newText({ text = 'hi', y = {} })", "", "display.newText() ignoring invalid 'y' parameter (expected number but got table)", true },
    { "o = display.newText({ text = 'hi', width = true })", "", "display.newText() ignoring invalid 'width' parameter (expected number but got boolean)", true },
    { "o = display.newText({ text = 'hi', height = 'x' })", "", "display.newText() ignoring invalid 'height' parameter (expected number but got string)", true },
    { "o = display.newText({ text = 'hi', fontSize = 'big' })", "", "display.newText() ignoring invalid 'fontSize' parameter (expected number but got string)", true },
    { "o = display.newText({ text = 'hi', align = 3 })", "", "display.newText() ignoring invalid 'align' parameter (expected string but got number)", true },
    { "o = display.newEmbossedText({ text = 'hi', parent = 3 })", "", "display.newText() ignoring invalid 'parent' parameter (expected table but got number)", true },
    // Text: accepted forms
    { "o = display.newText({ text = 5, font = 'no such font', fontSize = 12, align = 'center' })", "", "Using system font instead", true },
    { "o = display.newText({ text = 'hi' }, 3)", "", "", true },
    { "o = display.newText('hi', 1, 2, 'no such font', 14)", "", "Using system font instead", true },
    { "o = display.newText(display.newGroup(), 'hi', 1, 2, 30, 20, nil, 14)", "", "", true },
    { "o = display.newEmbossedText('hi', 1, 2)", "", "", true },
    // Sprites
    { "o = display.newSprite(sheet, { start = 1, count = 3 })", "", "", true },
};

TEST(DisplayImageTextSprite, ArgumentErrorsErrorLinesAndWarnings)
{
    ImageGame g;
    KEL_REQUIRE_HEADLESS_GAME(g);
    // The same game serves every case, so globals such as `sheet` persist and only `o` is reset
    // between cases.
    for (const MessageCase& c : kMessages)
    {
        SCOPED_TRACE(c.chunk);
        // Clearing `o` first means a call that returns nothing reads as null, not as the previous
        // case's object.
        ASSERT_EQ("", g.Try("o = nil"));
        std::string log;
        // log receives only what this call wrote, so an expected-silent case fails on any stray
        // line.
        const std::string error = g.Try(c.chunk, &log);
        // A non-empty raised needs only to be a substring of the error. An empty one requires no
        // error at all.
        if (*c.raised)
        {
            EXPECT_TRUE(Contains(error, c.raised)) << error;
        }
        else
        {
            EXPECT_EQ("", error);
        }
        // An empty logged requires a completely empty log, not just the absence of one message.
        if (*c.logged)
        {
            EXPECT_TRUE(Contains(log, c.logged)) << log;
        }
        else
        {
            EXPECT_EQ("", log);
        }
        // Object() gives null when `o` is nil or not a proxy table, which is what a failed or
        // refused call leaves.
        EXPECT_EQ(c.returnsObject, nullptr != g.Object("o"));
    }
}

TEST(DisplayImageTextSprite, WhatTheConstructorsMake)
{
    ImageGame g;
    KEL_REQUIRE_HEADLESS_GAME(g);
    ASSERT_EQ("", g.Try(R"(
        image = display.newImage('img.png')
        stretched = display.newImageRect('img.png', ResourceDirectory, 20, 10)
        first = display.newImage(sheet, 0)
        last = display.newImage(sheet, 99)
        group = display.newGroup()
        frame = display.newImageRect(group, sheet, 2, 16, 16)
        text = display.newText({ text = 12, parent = group, width = 50, height = 20, align = 'right' })
        one = display.newSprite(group, sheet, { name = 'run', start = 1, count = 3, time = 300 })
        two = display.newSprite(sheet, { { name = 'a', start = 1, count = 2 }, { name = 'b', frames = { 4, 2 } } })
    )"));
    // Self bounds are in content units, which equal pixels here. The plain image keeps its file
    // size of 40 x 30, while newImageRect takes the size it was given, 20 x 10.
    Kel::Rect bounds;
    g.Object("image")->GetSelfBounds(bounds);
    EXPECT_EQ(40, bounds.xMax - bounds.xMin);
    EXPECT_EQ(30, bounds.yMax - bounds.yMin);
    EXPECT_STREQ("ImageObject", g.Object("image")->GetClassName());
    g.Object("stretched")->GetSelfBounds(bounds);
    EXPECT_EQ(20, bounds.xMax - bounds.xMin);
    EXPECT_EQ(10, bounds.yMax - bounds.yMin);

    // Reads the zero-based frame of an image-sheet fill, or -1 when there is no fill or the fill
    // is another kind of paint. Lua frame 2 reads as 1. An invalid 0 is corrected to frame 1,
    // which reads as 0. An invalid 99 is corrected to the last frame, 4, which reads as 3.
    auto sheetFrame = [&](const char* name) {
        Kel::Paint* fill = g.As<Kel::RectObject>(name)->GetFill();
        Kel::Paint* paint = fill ? fill->AsPaint(Kel::Paint::kImageSheet) : nullptr;
        return paint ? static_cast<Kel::ImageSheetPaint*>(paint)->GetFrame() : -1;
    };
    EXPECT_EQ(0, sheetFrame("first"));
    EXPECT_EQ(3, sheetFrame("last"));
    EXPECT_EQ(1, sheetFrame("frame"));
    EXPECT_EQ(g.Object("group"), g.Object("frame")->GetParent());

    // The numeric text 12 is stored as the string "12".
    Kel::TextObject* text = g.As<Kel::TextObject>("text");
    EXPECT_STREQ("12", text->GetText());
    EXPECT_STREQ("right", text->GetAlignment());
    EXPECT_EQ(g.Object("group"), text->GetParent());

    Kel::SpriteObject* one = g.As<Kel::SpriteObject>("one");
    EXPECT_EQ(g.Object("group"), one->GetParent());
    // A single sequence table makes one sequence. Its count of 3 sets the frame count.
    EXPECT_EQ(1, one->GetNumSequences());
    EXPECT_EQ(3, one->GetNumFrames());
    Kel::SpriteObject* two = g.As<Kel::SpriteObject>("two");
    // A list of two sequence tables makes two sequences. The reported name is that of the first,
    // "a".
    EXPECT_EQ(2, two->GetNumSequences());
    EXPECT_STREQ("a", two->GetSequenceName());
}

TEST(DisplayImageTextSprite, TopLeftInCompatibilityModeCentreOtherwise)
{
    // x, y is the expected position in default mode and v1x, v1y in compatibility mode.
    struct Case
    {
        const char* chunk;
        float x, y, v1x, v1y;
    };
    // In compatibility mode the given point is the top-left corner, so the position moves by half
    // the size. img.png at (10, 20) ends at (10 + 20, 20 + 15) = (30, 35). With no point it ends
    // at (20, 15). An 8 x 8 frame at (10, 20) ends at (14, 24). newImageRect and newSprite with no
    // point stay at (0, 0) in both modes.
    const Case cases[] =
    {
        { "o = display.newImage('img.png', 10, 20)", 10, 20, 30, 35 },
        { "o = display.newImage('img.png', ResourceDirectory, 10, 20, true)", 10, 20, 30, 35 },
        { "o = display.newImage('img.png')", 0, 0, 20, 15 },
        { "o = display.newImage(sheet, 2, 10, 20)", 10, 20, 14, 24 },
        { "o = display.newImageRect('img.png', 40, 30)", 0, 0, 0, 0 },
        { "o = display.newImageRect(sheet, 1, 40, 30)", 0, 0, 0, 0 },
        { "o = display.newSprite(sheet, { start = 1, count = 1 })", 0, 0, 0, 0 },
    };
    // Each mode needs its own game, because compatibility is fixed by the config at construction.
    for (bool v1 : { false, true })
    {
        // g is constructed inside the loop, so the text checks at the end of each pass see the
        // same mode as the cases.
        ImageGame g(v1);
        KEL_REQUIRE_HEADLESS_GAME(g);
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.chunk) + (v1 ? " (V1)" : ""));
            ASSERT_EQ("", g.Try(c.chunk));
            Kel::DisplayObject* o = g.Object("o");
            ASSERT_NE(nullptr, o);
            EXPECT_FLOAT_EQ(v1 ? c.v1x : c.x, o->GetTransform().GetX());
            EXPECT_FLOAT_EQ(v1 ? c.v1y : c.y, o->GetTransform().GetY());
        }

        // Text goes by its own size; embossed text is black in
        // compatibility mode, plain text takes the fillColor default.
        g.Display().GetDefaults().fillColor = { 0, 0, 255, 255 };
        ASSERT_EQ("", g.Try("t = display.newText('Hi', 10, 20, nil, 12); e = display.newEmbossedText('Hi', 10, 20)"));
        Kel::TextObject* t = g.As<Kel::TextObject>("t");
        Kel::Rect bounds;
        t->GetSelfBounds(bounds);
        ASSERT_TRUE(bounds.NotEmpty());
        // In compatibility mode (10, 20) is the text's top-left corner, so the centre moves by
        // half its measured size. For example, text 20 wide ends at x = 20.
        EXPECT_FLOAT_EQ(v1 ? 10 + (bounds.xMax - bounds.xMin) / 2 : 10, t->GetTransform().GetX());
        EXPECT_FLOAT_EQ(v1 ? 20 + (bounds.yMax - bounds.yMin) / 2 : 20, t->GetTransform().GetY());
        const Kel::RGBA blue = { 0, 0, 255, 255 }, black = { 0, 0, 0, 255 };
        EXPECT_EQ(blue.Pack(), t->GetFill()->GetColor());
        EXPECT_EQ(v1 ? black.Pack() : blue.Pack(), g.As<Kel::TextObject>("e")->GetFill()->GetColor());
    }
}

TEST(DisplayImageTextSprite, PushImagePlacesAPlatformImage)
{
    ImageGame g(true);
    KEL_REQUIRE_HEADLESS_GAME(g);
    Kel::Display& display = g.Display();
    // Builds the paint directly, without Lua, to drive PushImage the way platform code would.
    Kel::Paint* paint = Kel::BitmapPaint::NewBitmap(g.Runtime(), "img.png", 0, 0);
    ASSERT_NE(nullptr, paint);
    // The game is in compatibility mode, so (2, 4) is the top-left corner of the 40 x 30 image.
    // Its centre lands at (2 + 20, 4 + 15) = (22, 19).
    const Kel::Point corner(2, 4);
    // The stack top is recorded so the test can check that exactly one value, the proxy, is
    // pushed.
    const int top = lua_gettop(g.L());
    // With no parent given, the image is placed on the stage, as the parent check below shows.
    Kel::DisplayObject* o = Kel::LuaLibDisplay::PushImage(g.L(), &corner, paint, display, nullptr, nullptr);
    ASSERT_NE(nullptr, o);
    EXPECT_EQ(top + 1, lua_gettop(g.L())) << "its proxy is pushed";
    EXPECT_EQ(o, Kel::LuaProxy::GetProxyableObject(g.L(), -1));
    // Pops the proxy so the Lua stack is back where it started.
    lua_pop(g.L(), 1);
    EXPECT_EQ(22, o->GetTransform().GetX());
    EXPECT_EQ(19, o->GetTransform().GetY());
    EXPECT_STREQ("ImageObject", o->GetClassName());
    EXPECT_EQ(&g.Stage(), o->GetParent());
    // With no paint, PushImage makes no object and returns null.
    EXPECT_EQ(nullptr, Kel::LuaLibDisplay::PushImage(g.L(), &corner, nullptr, display, nullptr, nullptr));
}

TEST(DisplayImageTextSprite, ImagesFramesTextAndSpritesDrawWhereExpected)
{
    ImageGame g;
    KEL_REQUIRE_HEADLESS_GAME(g);
    // A left-red, right-blue 16 x 16 image centred at (12, 12); the sheet's
    // third frame (blue) as a 10 x 10 image rect moved to (40, 12); a sprite
    // of the green frame at (12, 40); white text centred at (44, 44).
    std::vector<uint8_t> halves(16 * 16 * 4);
    // i % 16 is the column. Columns 0-7 are red and 8-15 are blue. Green stays 0, as set when the
    // vector was made.
    for (int i = 0; i < 16 * 16; ++i)
    {
        const bool left = (i % 16) < 8;
        halves[size_t(i) * 4 + 0] = left ? 255 : 0;
        halves[size_t(i) * 4 + 2] = left ? 0 : 255;
        halves[size_t(i) * 4 + 3] = 255;
    }
    // Centred at (12, 12), the 16-pixel image spans x 4 to 19. So x = 6 is red, x = 17 is blue,
    // and x = 3 and x = 21 fall outside it on the black background.
    g.WritePNG("halves.png", 16, 16, halves);
    ASSERT_EQ("", g.Try(R"(
        display.newImage('halves.png', 12, 12)
        rect = display.newImageRect(sheet, 3, 10, 10)
        sprite = display.newSprite(sheet, { start = 2, count = 1 })
        text = display.newText('HH', 44, 44, nil, 14)
    )"));
    // The rect was created centred at the origin, so translating by (40, 12) centres it there. The
    // 10 x 10 rect then spans x 35 to 44, and x = 46 is outside.
    g.Object("rect")->Translate(40, 12);
    // The 8 x 8 sprite is centred at (12, 40), so it spans y 36 to 43, and y = 46 is outside.
    g.Object("sprite")->Translate(12, 40);

    Kel::Test::Pixels px = g.Redraw();
    const Color red(255, 0, 0, 255), blue(0, 0, 255, 255), green(0, 255, 0, 255), black(0, 0, 0, 255);
    EXPECT_EQ(red, px.At(6, 12));
    EXPECT_EQ(blue, px.At(17, 12));
    EXPECT_EQ(black, px.At(3, 12));
    EXPECT_EQ(black, px.At(21, 12));
    EXPECT_EQ(blue, px.At(40, 12));
    EXPECT_EQ(black, px.At(46, 12));
    EXPECT_EQ(green, px.At(12, 40));
    EXPECT_EQ(black, px.At(12, 46));

    // The text's ink lies around its centre.
    int xMin = 64, xMax = -1, yMin = 64, yMax = -1;
    // The scan covers x and y from 30 to 63, which keeps out the image, rect and sprite. Any red
    // channel above 128 in that area can only be white text.
    for (int y = 30; y < 64; ++y)
    {
        for (int x = 30; x < 64; ++x)
        {
            if (px.At(x, y).r > 128)
            {
                xMin = std::min(xMin, x);
                xMax = std::max(xMax, x);
                yMin = std::min(yMin, y);
                yMax = std::max(yMax, y);
            }
        }
    }
    // If no text pixel was found, xMax stays at -1.
    ASSERT_GE(xMax, 0) << "the text drew";
    // Compares the midpoint of the ink's extent with the requested centre. The tolerance allows
    // for glyph shapes that do not fill their box evenly.
    EXPECT_NEAR(44, (xMin + xMax) / 2.0, 3);
    EXPECT_NEAR(44, (yMin + yMax) / 2.0, 4);
}

} // namespace
