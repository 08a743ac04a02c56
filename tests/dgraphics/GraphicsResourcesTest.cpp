// graphics.newMask, newGradient, newImageSheet, newOutline, newTexture,
// releaseTextures and getFontMetrics run from Lua on a real display.
//
// Setting a paint or a mask on an object is the object's own Lua business
// (fill, setMask); where a test needs it, it hands what Lua made to the
// object from C++.
#include "GraphicsFixture.h"

#include "Display/BitmapMask.h"
#include "Display/BitmapPaint.h"
#include "Display/CaptureEventObject.h"
#include "Display/Display.h"
#include "Display/GradientPaint.h"
#include "Display/GroupObject.h"
#include "Display/ImageSheet.h"
#include "Display/ImageSheetPaint.h"
#include "Display/RectObject.h"
#include "Display/StageObject.h"
#include "Display/TextureFactory.h"
#include "Display/TextureResourceCanvas.h"
#include "Display/TextureResourceCapture.h"
#include "FilePath.h"
#include "Renderer/RGBA.h"
#include "Renderer/Renderer.h"

#include <cstdio>

using namespace KelGraphicsTest;

namespace
{

// The number at the end of a generated texture name ("...FBOgo_7" -> 7).
unsigned NameNumber(const Kel::TextureResource* texture, const char* prefix)
{
    // Builds a scanf format from the prefix and "%u" and returns 0 when the texture is null or the
    // conversion fails. A texture that is missing or differently named therefore reads as 0 rather
    // than crashing. For example, prefix "p_" with name "p_7" gives 7, while name "q_7" gives 0.
    unsigned n = 0;
    // The prefix becomes part of the format string, so it must not contain a '%' that scanf would
    // read as a conversion.
    const std::string format = std::string(prefix) + "%u";
    return texture && 1 == sscanf(texture->GetName(), format.c_str(), &n) ? n : 0;
}

// Evaluates a Lua expression that yields an array of three channels in 0..1 and packs it as an
// opaque colour. For example, {1, 0, 0} becomes RGBA 255, 0, 0, 255.
Kel::Color ArrayColor(lua_State* L, const char* expression)
{
    // The chunk leaves c[1], c[2] and c[3] as the top three stack slots, read below at -3, -2 and
    // -1.
    const std::string chunk = std::string("local c = ") + expression + " return c[1], c[2], c[3]";
    EXPECT_EQ(0, luaL_dostring(L, chunk.c_str()));
    // Each channel is scaled by 255 and truncated, not rounded: 0.5 becomes 127.
    Kel::RGBA c = {uint8_t(255 * lua_tonumber(L, -3)), uint8_t(255 * lua_tonumber(L, -2)),
                   uint8_t(255 * lua_tonumber(L, -1)), 255};
    // Empties the whole stack, so a caller must not be holding values on it across this call.
    lua_settop(L, 0);
    return c.Pack();
}

// graphics.newMask gives a FilePath userdata, not a mask; the mask is built here in C++ from the
// path's file name and base directory.
TEST_F(GraphicsTest, AMaskPathFromLuaCutsTheObjectItIsSetOn)
{
    // The mask's left and right halves differ; the rect spans content x 16 to 48 around its centre
    // 32, so the left half of the mask covers x 16 to 32.
    WriteImage("mask.png", 32, 32, [](int x, int) { return x < 16 ? 0xffffffffu : 0x000000ffu; });
    ASSERT_TRUE(d.Run("m = graphics.newMask('mask.png'); r = display.newRect(32, 32, 32, 32)"));
    lua_getglobal(L(), "m");
    // The value is popped at once, leaving the stack empty; the pointer is used after the pop
    // while global m still refers to the userdata.
    const Kel::FilePath* path = Kel::FilePath::ToFilePath(L(), -1);
    lua_pop(L(), 1);
    ASSERT_NE(nullptr, path);
    EXPECT_STREQ("mask.png", path->GetFileName());
    EXPECT_EQ(0, path->GetBaseDirectory()) << "the resource directory";

    Kel::BitmapMask* mask = Kel::BitmapMask::Create(d.Runtime(), path->GetFileName(), path->GetBaseDirectory());
    ASSERT_NE(nullptr, mask);
    Object("r")->SetMask(d.Runtime().GetAllocator(), mask);
    // Sample x 22 falls under the mask's left half and x 42 under its right half; the masked-out
    // half shows the black clear colour.
    d.RenderFrame();
    Pixels px = d.ReadPixels();
    EXPECT_EQ(kWhite, px.At(22, 32));
    EXPECT_EQ(kBlack, px.At(42, 32));
}

// The table checks compare by identity: g.color1 must be the very table c1, not a copy.
TEST_F(GraphicsTest, AGradientIsAPaintTableThatDrawsFromColor1ToColor2)
{
    ASSERT_TRUE(d.Run(R"(
        c1, c2 = { 1, 0, 0 }, { 0, 0, 1 }
        g = graphics.newGradient(c1, c2, 'down')
        assert(g.type == 'gradient' and g.color1 == c1 and g.color2 == c2 and g.direction == 'down')
        assert(g.graphicsCompatibility == nil)
        r = display.newRect(32, 32, 64, 64)
    )"));
    Kel::Display& display = d.Display();
    // Rebuilds the paint from the table's own fields: both colour arrays go through ArrayColor and
    // the direction string through DirectionForString.
    Object<Kel::ShapeObject>("r")->SetFill(Kel::GradientPaint::New(
        display.GetTextureFactory(), ArrayColor(L(), "g.color1"), ArrayColor(L(), "g.color2"),
        Kel::GradientPaint::DirectionForString(String("g.direction").c_str()), 0));
    d.RenderFrame();
    Pixels px = d.ReadPixels();
    // The 64-unit rect spans rows 0 to 64. Rows 1 and 62 sit near its ends, so the thresholds
    // leave room for a small share of the other colour.
    const Color top = px.At(32, 1), bottom = px.At(32, 62);
    EXPECT_TRUE(top.r > 230 && top.b < 25) << top;
    EXPECT_TRUE(bottom.b > 230 && bottom.r < 25) << bottom;
}

TEST_F(GraphicsTest, ImageSheetFramesDrawAndTraceTheirOwnPixels)
{
    // Frame 1 solid red; frame 2 green only in its top-left 2 x 2 corner.
    WriteImage("sheet.png", 8, 4, [](int x, int y) {
        // Columns 0 to 3 form frame 1.
        if (x < 4) return 0xff0000ffu;
        // Within frame 2 (columns 4 to 7), only columns 4 and 5 of rows 0 and 1 are opaque.
        return (x < 6 && y < 2) ? 0x00ff00ffu : 0x00000000u;
    });
    ASSERT_TRUE(d.Run(R"(
        s = graphics.newImageSheet('sheet.png', { width = 4, height = 4, numFrames = 2 })
        r = display.newRect(32, 32, 32, 32)
        o2 = graphics.newOutline(1, s, 2)
        o1 = graphics.newOutline(1, s, 0)
        whole = graphics.newOutline(0.5, 'sheet.png')
    )"));
    lua_getglobal(L(), "s");
    // Gives null when the value is not an image sheet, which the ASSERT below catches; the stack
    // is popped first so the failure path leaves it empty.
    const Kel::ImageSheet::Ref* sheet = Kel::ImageSheet::TestUserdata(L(), -1);
    lua_pop(L(), 1);
    ASSERT_NE(nullptr, sheet);
    ASSERT_EQ(2, (*sheet)->GetNumFrames());
    // Frame index 1 here draws frame 2, so this C++ index counts from zero while Lua frame numbers
    // count from one.
    Object<Kel::ShapeObject>("r")->SetFill(Kel::ImageSheetPaint::NewBitmap(*sheet, 1));
    d.RenderFrame();
    Pixels px = d.ReadPixels();
    // The 2 x 2 corner stretched over the 32-unit rect covers content 16 to 32 on both axes, so
    // (20, 20) lands in it and (44, 44) does not.
    EXPECT_EQ(kGreen, px.At(20, 20)) << "frame 2's opaque corner";
    EXPECT_EQ(kBlack, px.At(44, 44)) << "frame 2's clear part";

    // Outlines: flat {x1, y1, x2, y2, ...} in the frame's pixels. Frame 2's
    // blob is the 2 x 2 corner (four corners); frame 0 counts as frame 1
    // (all 4 x 4); the file form traces the whole sheet, where frame 1's
    // square and frame 2's corner touch.
    const char* bounds = R"(
        local function box(o)
            local x0, y0, x1, y1 = math.huge, math.huge, -math.huge, -math.huge
            for i = 1, #o, 2 do
                x0, x1 = math.min(x0, o[i]), math.max(x1, o[i])
                y0, y1 = math.min(y0, o[i + 1]), math.max(y1, o[i + 1])
            end
            return x0 .. ',' .. y0 .. ',' .. x1 .. ',' .. y1
        end
        return #o2 .. ' ' .. box(o2) .. ' ' .. box(o1) .. ' ' .. box(whole)
    )";
    ASSERT_EQ(0, luaL_dostring(L(), bounds)) << lua_tostring(L(), -1);
    // "8" is #o2: four corners as eight numbers. The whole-sheet box is 6 wide because frame 1's
    // columns 0 to 3 join frame 2's columns 4 and 5.
    EXPECT_STREQ("8 0,0,2,2 0,0,4,4 0,0,6,4", lua_tostring(L(), -1));
    lua_settop(L(), 0);

    // A frame past the sheet is an argument error, never a read past the
    // frame list.
    const Outcome past = Try("graphics.newOutline(1, s, 3)");
    // Try runs the call and returns its result type, error text and logged text separately.
    EXPECT_NE(std::string::npos, past.error.find("bad argument #3 to 'newOutline' (frame 3 is past the sheet's 2 frames)"))
        << past.error;
}

TEST_F(GraphicsTest, NewTexturesLiveWithoutLuaReferencesAndDraw)
{
    WriteImage("red.png", 4, 4, [](int, int) { return 0xff0000ffu; });
    // The mask canvas gets pixel sizes only, and big asks for a width far past any texture limit;
    // both cases are checked below.
    ASSERT_TRUE(d.Run(R"(
        img = graphics.newTexture{ type = 'image', filename = 'red.png' }
        canvas = graphics.newTexture{ type = 'canvas', width = 16, height = 16 }
        mask = graphics.newTexture{ type = 'maskCanvas', pixelWidth = 256, pixelHeight = 128 }
        cap = graphics.newTexture{ type = 'capture', width = 16, height = 16 }
        big = graphics.newTexture{ type = 'canvas', width = 100000, height = 8 }
        cap2 = graphics.newTexture{ type = 'capture', width = 8, height = 8 }
        assert(type(img) == 'userdata' and type(canvas) == 'userdata' and type(cap) == 'userdata')
        shownImage = display.newRect(8, 8, 16, 16)
        shownCanvas = display.newRect(24, 8, 16, 16)
    )"));
    Kel::TextureResource* image = Texture("img");
    // These casts rely on the creation types; the GetType checks below confirm the types for
    // canvas and mask.
    auto* canvas = static_cast<Kel::TextureResourceCanvas*>(Texture("canvas"));
    auto* mask = static_cast<Kel::TextureResourceCanvas*>(Texture("mask"));
    auto* big = static_cast<Kel::TextureResourceCanvas*>(Texture("big"));
    Kel::TextureResource* capture = Texture("cap");
    Kel::TextureResource* capture2 = Texture("cap2");
    ASSERT_TRUE(image && canvas && mask && big && capture && capture2);
    EXPECT_EQ(Kel::TextureResource::kTextureBitmap, image->GetType());
    EXPECT_EQ(Kel::TextureResource::kTextureCanvas, canvas->GetType());
    EXPECT_EQ(Kel::TextureResource::kTextureCanvas, mask->GetType());
    EXPECT_EQ(Kel::TextureResource::kTextureCapture, capture->GetType());

    // Each kind counts its own names.
    const unsigned first = NameNumber(canvas, "zolvin://FBOgo_");
    EXPECT_GE(first, 1u);
    EXPECT_EQ(first + 1, NameNumber(mask, "zolvin://FBOgo_"));
    EXPECT_EQ(first + 2, NameNumber(big, "zolvin://FBOgo_"));
    // big is made between cap and cap2, yet cap2 is still cap + 1, because captures count under
    // their own prefix.
    EXPECT_EQ(NameNumber(capture, "zolvin://FBOcap_") + 1, NameNumber(capture2, "zolvin://FBOcap_"));

    // Sizes: pixel sizes alone give the content size; a size past the
    // largest texture is clamped in pixels only.
    EXPECT_EQ(256, mask->GetPixelWidth());
    EXPECT_EQ(128, mask->GetPixelHeight());
    EXPECT_FLOAT_EQ(256, mask->GetContentWidth());
    EXPECT_FLOAT_EQ(128, mask->GetContentHeight());
    EXPECT_EQ(16, canvas->GetPixelWidth());
    // Only the pixel width is clamped to the renderer's limit; the content width keeps the asked
    // 100000.
    EXPECT_EQ(d.Display().GetRenderer()->GetMaxTextureSize(), big->GetPixelWidth());
    EXPECT_FLOAT_EQ(100000, big->GetContentWidth());

    // Lua lets go of every reference: the retained textures stay.
    Kel::TextureFactory& factory = d.Display().GetTextureFactory();
    // Names are copied into strings before Lua lets go, because the lookups below go by name.
    const std::string imageName = image->GetName(), canvasName = canvas->GetName(), captureName = capture->GetName();
    // Two full collections: userdata with finalizers are freed only in the cycle after their
    // finalizer runs.
    ASSERT_TRUE(d.Run("img, canvas, mask, cap, big, cap2 = nil; collectgarbage(); collectgarbage()"));
    d.RenderFrame();
    Kel::TextureFactory::Reference imageRef = factory.Find(imageName.c_str());
    Kel::TextureFactory::Reference canvasRef = factory.Find(canvasName.c_str());
    Kel::TextureFactory::Reference captureRef = factory.Find(captureName.c_str());
    ASSERT_TRUE(imageRef.NotNull() && canvasRef.NotNull() && captureRef.NotNull());

    // Draw: the image as it is, a green square rendered into the canvas,
    // and the screen under a capture marker (red over green).
    Kel_Allocator* allocator = d.Runtime().GetAllocator();
    // The green square is built in C++ and added to the canvas's own children group, then the
    // canvas is invalidated so it renders them.
    Kel::RectObject* inCanvas = Kel::RectObject::NewRect(allocator, 16, 16);
    inCanvas->SetFill(Kel::Paint::NewColor(factory.GetDefault(), Kel::RGBA{0, 255, 0, 255}.Pack()));
    canvas->GetChildrenGroup().Insert(-1, inCanvas, false);
    canvas->Invalidate(false, true);
    // top spans y 40 to 48 and bottom spans y 48 to 56, both over x 8 to 24; red sits over green.
    ASSERT_TRUE(d.Run(R"(
        top = display.newRect(16, 44, 16, 8); bottom = display.newRect(16, 52, 16, 8)
    )"));
    Object<Kel::ShapeObject>("top")->SetFill(Kel::Paint::NewColor(factory.GetDefault(), Kel::RGBA{255, 0, 0, 255}.Pack()));
    Object<Kel::ShapeObject>("bottom")->SetFill(Kel::Paint::NewColor(factory.GetDefault(), Kel::RGBA{0, 255, 0, 255}.Pack()));
    // The marker at (16, 48) centres a 16 x 16 capture on the pair, so the capture holds red over
    // green.
    auto* marker = new Kel::CaptureEventObject(allocator, static_cast<Kel::TextureResourceCapture*>(capture)->GetSelf());
    marker->Translate(16, 48);
    d.Stage().Insert(-1, marker, false);
    // shownCapture spans x 40 to 56 and y 40 to 56, so (48, 44) reads the captured red and (48,
    // 53) the green.
    ASSERT_TRUE(d.Run("shownCapture = display.newRect(48, 48, 16, 16)")); // drawn after the marker
    Object<Kel::ShapeObject>("shownImage")->SetFill(new Kel::BitmapPaint(imageRef));
    Object<Kel::ShapeObject>("shownCanvas")->SetFill(new Kel::BitmapPaint(canvasRef));
    Object<Kel::ShapeObject>("shownCapture")->SetFill(new Kel::BitmapPaint(captureRef));
    d.RenderFrame();
    Pixels px = d.ReadPixels();
    // (8, 8) and (24, 8) are the centres of shownImage and shownCanvas.
    EXPECT_EQ(kRed, px.At(8, 8));
    EXPECT_EQ(kGreen, px.At(24, 8));
    EXPECT_EQ(kRed, px.At(48, 44));
    EXPECT_EQ(kGreen, px.At(48, 53));
}

TEST_F(GraphicsTest, ReleaseTexturesDropsOnlyTheNamedTypeAndShownTexturesKeepDrawing)
{
    WriteImage("red.png", 4, 4, [](int, int) { return 0xff0000ffu; });
    ASSERT_TRUE(d.Run(R"(
        img = graphics.newTexture{ type = 'image', filename = 'red.png' }
        canvas = graphics.newTexture{ type = 'canvas', width = 8, height = 8 }
        cap = graphics.newTexture{ type = 'capture', width = 8, height = 8 }
        cap2 = graphics.newTexture{ type = 'capture', width = 8, height = 8 }
        shown = display.newRect(32, 32, 16, 16)
    )"));
    Kel::TextureFactory& factory = d.Display().GetTextureFactory();
    const std::string image = Texture("img")->GetName(), canvas = Texture("canvas")->GetName(),
                      cap = Texture("cap")->GetName(), cap2 = Texture("cap2")->GetName();
    // The paint holds a factory reference of its own to the image, apart from the factory's
    // retained flag tested below.
    Object<Kel::ShapeObject>("shown")->SetFill(new Kel::BitmapPaint(factory.Find(image.c_str())));
    // Returns one character per texture in the order image, canvas, cap, cap2. For example, "1100"
    // means the image and canvas are retained and both captures are released.
    auto retained = [&] {
        std::string text;
        for (const std::string& name : {image, canvas, cap, cap2})
        {
            text += factory.IsRetained(name.c_str()) ? "1" : "0";
        }
        return text;
    };
    EXPECT_EQ("1111", retained());
    ASSERT_TRUE(d.Run("graphics.releaseTextures('capture')"));
    EXPECT_EQ("1100", retained());
    ASSERT_TRUE(d.Run("graphics.releaseTextures({ type = 'canvas' })"));
    EXPECT_EQ("1000", retained());
    // A type that is not a string releases every kind.
    ASSERT_TRUE(d.Run("graphics.releaseTextures({ type = 42 })")) << "no string type: everything";
    EXPECT_EQ("0000", retained());

    ASSERT_TRUE(d.Run("img, canvas, cap, cap2 = nil; collectgarbage(); collectgarbage()"));
    // Forces a full redraw so the paint's texture is drawn again after release and collection.
    d.Invalidate();
    d.RenderFrame();
    EXPECT_EQ(kRed, d.ReadPixels().At(32, 32)) << "the shown image lives on in its paint";
}

TEST_F(GraphicsTest, FontMetricsAreInContentUnits)
{
    // An unknown font name and a nil font both still give metrics.
    ASSERT_TRUE(d.Run(R"(
        m = graphics.getFontMetrics('no such font', 20)
        big = graphics.getFontMetrics(nil, 40)
        names = {}
        for k in pairs(m) do names[#names + 1] = k end
        table.sort(names)
        names = table.concat(names, ' ')
    )"));
    // The sorted names show the table has exactly these four fields.
    EXPECT_EQ("ascent descent height leading", String("names"));
    // descent is negative, so height is ascent plus the size of descent, within 1e-3.
    EXPECT_EQ("true", String("m.ascent > 0 and m.descent < 0 and math.abs(m.height - (m.ascent - m.descent)) < 1e-3"));
    EXPECT_EQ("true", String("math.abs(big.ascent / m.ascent - 2) < 0.15")) << "twice the size, twice as tall";
}

class HalfScaleGraphicsTest : public GraphicsTest
{
protected:
    // Two pixels a content unit: content scale 0.5.
    HalfScaleGraphicsTest() : GraphicsTest(128, "content = { width = 64, height = 64 }") {}
};

TEST_F(HalfScaleGraphicsTest, TextureSizesInContentUnitsBecomePixels)
{
    ASSERT_TRUE(d.Run(R"(
        canvas = graphics.newTexture{ type = 'canvas', width = 100, height = 100 }
        wide = graphics.newTexture{ type = 'canvas', width = 10, height = 10, pixelWidth = 64 }
        cap = graphics.newTexture{ type = 'capture', width = 16, height = 8 }
        m = graphics.getFontMetrics(nil, 20)
    )"));
    auto* canvas = static_cast<Kel::TextureResourceCanvas*>(Texture("canvas"));
    auto* wide = static_cast<Kel::TextureResourceCanvas*>(Texture("wide"));
    auto* capture = static_cast<Kel::TextureResourceCapture*>(Texture("cap"));
    ASSERT_TRUE(canvas && wide && capture);
    // 100 content units become 200 pixels; wide keeps its given 64-pixel width, while its height
    // of 10 becomes 20.
    EXPECT_EQ(200, canvas->GetPixelWidth());
    EXPECT_EQ(200, canvas->GetPixelHeight());
    EXPECT_EQ(64, wide->GetPixelWidth()) << "a given pixel width wins";
    EXPECT_EQ(20, wide->GetPixelHeight());
    // The capture's 16 x 8 units become 32 x 16 pixels.
    EXPECT_EQ(32, capture->GetPixelWidth());
    EXPECT_EQ(16, capture->GetPixelHeight());
}

// Every function's arguments: results, raised errors and logged lines.
TEST_F(GraphicsTest, ArgumentsOfTheResourceFunctions)
{
    WriteImage("red.png", 4, 4, [](int, int) { return 0xff0000ffu; });
    // The 4 x 4 image cut into 2 x 2 frames gives the 4 frames that the newOutline cases with
    // frames 4 and 5 rely on.
    ASSERT_TRUE(d.Run("s = graphics.newImageSheet('red.png', { width = 2, height = 2, numFrames = 4 })"));
    struct Case
    {
        const char* call;
        const char* result; // type of the first result, "" when it raises
        const char* message; // part of the error or of the log, "" for none
    } cases[] = {
        {"graphics.newMask('a.png')", "userdata", ""},
        {"graphics.newMask(12)", "userdata", ""},
        {"graphics.newMask(nil)", "nil", ""},
        {"graphics.newMask({})", "nil", ""},
        {"graphics.newGradient('x', {}, 'down')", "", "bad argument #1 to 'newGradient' (table expected, got string)"},
        {"graphics.newGradient({}, nil, 'down')", "", "bad argument #2 to 'newGradient' (table expected, got nil)"},
        {"graphics.newGradient({}, {}, {})", "", "bad argument #3 to 'newGradient' (string expected, got table)"},
        {"graphics.newOutline('x', 'red.png')", "", "bad argument #1 to 'newOutline' (number expected, got string)"},
        {"graphics.newOutline(1, 'missing.png')", "nil", "Failed to find image"},
        {"graphics.newOutline(1, {}, 1)", "nil", ""},
        {"graphics.newOutline(1, s, 4)", "table", ""},
        {"graphics.newOutline(1, s, 5)", "", "bad argument #3 to 'newOutline' (frame 5 is past the sheet's 4 frames)"},
        {"graphics.newTexture(5)", "nil", "ERROR: [string \"return graphics.newTexture(5)\"]:1: display.newTexture() requires a table\n"},
        {"graphics.newTexture({})", "nil", "display.newTexture() requires type field in parameters table\n"},
        {"graphics.newTexture({ type = 'video' })", "nil", "display.newTexture() unrecognized type\n"},
        {"graphics.newTexture({ type = 'canvas' })", "nil", "display.newTexture() requires valid width and height\n"},
        {"graphics.newTexture({ type = 'maskCanvas', width = 8, height = -1 })", "nil", "requires valid width and height"},
        {"graphics.newTexture({ type = 'capture', width = 0, height = 8 })", "nil", "requires valid width and height"},
        {"graphics.newTexture({ type = 'capture', pixelWidth = 8, pixelHeight = 8 })", "nil", "requires valid width and height"},
        {"graphics.newTexture({ type = 'image' })", "", "bad 'filename' to 'newTexture' (string expected, got nil)"},
        {"graphics.newTexture({ type = 'image', filename = 'missing.png' })", "nil", "Failed to find image"},
        {"graphics.newTexture({ type = 'image', filename = 'red.png', isMask = 1 })", "userdata", ""},
        {"graphics.releaseTextures('nonsense')", "nil", ""},
        {"graphics.getFontMetrics({})", "table", ""},
    };
    for (const Case& c : cases)
    {
        const Outcome outcome = Try(c.call);
        // A case that raises (empty result) looks for its message in the error; any other case
        // looks in the log.
        const std::string& text = *c.result ? outcome.log : outcome.error;
        EXPECT_EQ(c.result, outcome.result) << c.call << ": " << outcome.error;
        // An empty message is found at position 0, so this check passes for such cases, and the
        // check below takes over.
        EXPECT_NE(std::string::npos, text.find(c.message)) << c.call << " gave: " << text;
        // When no message is expected, nothing may be logged at all, so quiet nil results are
        // checked too.
        if (!*c.message)
        {
            EXPECT_EQ("", outcome.log) << c.call;
        }
    }
}

} // namespace
