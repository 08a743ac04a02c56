// display.getDefault / display.setDefault over every key, the one colour
// grammar of Lua colour arguments, and the paint values a fill takes
// (numbers, colour arrays, image, gradient, composite and camera tables),
// checked by what a game reads back and by the pixels drawn.
#include "PaintHelpers.h"
#include "tests/Support/BitmapTestSupport.h"

#include "Display/Objects/DisplayDefaults.h"
#include "Display/Paints/Paint.h"

namespace PaintTest
{

using Kel::Test::Color;
using Kel::Test::HeadlessGame;
using Kel::Test::LogCapture;
using Kel::Test::PixelContent;
using Kel::Test::Pixels;

namespace
{

// A game on a 64 x 64 display whose content units are its pixels, with the
// paint helpers.
class DefaultsTest : public ::testing::Test
{
protected:
    // The paint helpers must be installed before any chunk runs, because the Lua cases call
    // setFill, fillOf, byte, eq and errorOf.
    void SetUp() override
    {
        KEL_REQUIRE_HEADLESS_GAME(d);
        InstallPaintHelpers(d);
    }

    HeadlessGame d{64, 64, PixelContent(64, 64)};
};

// The colour of the arguments as four integers: color(...) with the float
// rule, colorBytes(...) with the byte rule, arrayColor(t, bytes).
int PushChannels(lua_State* L, Kel::Color color)
{
    // The Lua cases compare these four pushed values with integers from 0 to 255, one per channel.
    Kel::LuaLibDisplay::PushColor(L, color, true);
    return 4;
}
// Each function reads its colour from the first argument onward and always returns four values, so
// a case can wrap the call in a table and index channels 1 to 4.
int ColorFloat(lua_State* L) { return PushChannels(L, Kel::LuaLibDisplay::ToColorFloat(L, 1)); }
int ColorBytes(lua_State* L) { return PushChannels(L, Kel::LuaLibDisplay::ToColorBytes(L, 1)); }
int ArrayColor(lua_State* L)
{
    // The channels 1, 2, 3, 4 come back unchanged in the 'array {}' case, so any write by
    // ArrayToColor would show up there.
    Kel::Color color = Kel::RGBA{ 1, 2, 3, 4 }.Pack(); // an empty array leaves it
    // A missing second argument counts as false and selects the float rule; only the 'array bytes'
    // case passes true, and there 300 wraps to 44 the same way as in colorBytes.
    Kel::LuaLibDisplay::ArrayToColor(L, 1, color, lua_toboolean(L, 2));
    return PushChannels(L, color);
}

TEST_F(DefaultsTest, ColourGrammarOfFloatsBytesAndArrays)
{
    // Registering the helpers as Lua globals lets one chunk compare every case through eq.
    lua_register(d.L(), "color", ColorFloat);
    lua_register(d.L(), "colorBytes", ColorBytes);
    lua_register(d.L(), "arrayColor", ArrayColor);
    // Worked examples from the float rule: 0.5 gives 127 (0.5 x 255 = 127.5, truncated); 0.5 also
    // fills green and blue; a second number alone is alpha; an explicit nil alpha reads as 0; 2
    // and -1 clamp to 255 and 0. From the byte rule: 300 becomes 44 and 260 becomes 4 (both modulo
    // 256), while -1 becomes 255. Arrays longer than four use only their first four elements.
    EXPECT_TRUE(d.Run(R"LUA(
        local cases = {
            { "0.5",           { color(0.5) },           { 127, 127, 127, 255 } },
            { "1, 0",          { color(1, 0) },          { 255, 255, 255, 0 } },
            { "1, 0, 0",       { color(1, 0, 0) },       { 255, 0, 0, 255 } },
            { "1, 0, 0, nil",  { color(1, 0, 0, nil) },  { 255, 0, 0, 0 } },
            { "2, -1, 0.5",    { color(2, -1, 0.5) },    { 255, 0, 127, 255 } },
            { "'0.5'",         { color("0.5") },         { 127, 127, 127, 255 } },
            { "bytes 300,0,0", { colorBytes(300, 0, 0) }, { 44, 0, 0, 255 } },
            { "bytes 128",     { colorBytes(128) },       { 128, 128, 128, 255 } },
            { "bytes -1, 7",   { colorBytes(-1, 7) },     { 255, 255, 255, 7 } },
            { "bytes 1,2,3,260", { colorBytes(1, 2, 3, 260) }, { 1, 2, 3, 4 } },
            { "array {}",      { arrayColor({}) },        { 1, 2, 3, 4 } },
            { "array {0.5}",   { arrayColor({ 0.5 }) },   { 127, 127, 127, 255 } },
            { "array {1,0.5}", { arrayColor({ 1, 0.5 }) }, { 255, 255, 255, 127 } },
            { "array 5 long",  { arrayColor({ 0, 1, 0, 1, 0 }) }, { 0, 255, 0, 255 } },
            { "array bytes",   { arrayColor({ 300, 1, 2 }, true) }, { 44, 1, 2, 255 } },
        }
        for _, c in ipairs(cases) do
            for i = 1, 4 do eq(c[3][i], c[2][i], c[1] .. " channel " .. i) end
        end
        -- Arguments that are no colour channel read as 0, as a colour
        -- array's elements do.
        local shapes = {
            { "nan, 0, 0",      { color(0/0, 0, 0) },      { 0, 0, 0, 255 } },
            { "1, 'x', 0",      { color(1, "x", 0) },      { 255, 0, 0, 255 } },
            { "1, 0, {}",       { color(1, 0, {}) },       { 255, 0, 0, 255 } },
            { "bytes 1, inf",   { colorBytes(1, 1/0) },    { 1, 1, 1, 0 } },
        }
        for _, c in ipairs(shapes) do
            for i = 1, 4 do eq(c[3][i], c[2][i], c[1] .. " channel " .. i) end
        end
        local a = { arrayColor({ 0/0, "x", {} }) }
        for i = 1, 4 do eq(({ 0, 0, 0, 255 })[i], a[i], "array of no numbers, channel " .. i) end
    )LUA"));
    // The chunk must leave nothing on the C-side Lua stack; every helper call returns exactly what
    // it pushed.
    EXPECT_EQ(0, lua_gettop(d.L()));
}

TEST_F(DefaultsTest, EveryKeyReadsBackWhatWasSet)
{
    // Anchors follow isAnchorClamped: 1.5 is kept while clamping is off, and -2 becomes 0 once it
    // is on. The colour keys read back as floats, so 1, 0.5, 0, 0.25 gives 255, 127, 0, 63 after
    // byte (0.25 x 255 = 63.75, truncated). An unknown filter name leaves the old value. The
    // boolean keys follow Lua truthiness (1 means true, nil means false). An out-of-range
    // depthClearValue is ignored, and a negative depthComponentClearValue becomes 1. 16777217
    // reads back as 16777216 because a 32-bit float cannot hold 2^24 + 1.
    EXPECT_TRUE(d.Run(R"LUA(
        local function rgba(key) return { display.getDefault(key) } end

        eq(0.5, display.getDefault("anchorX"))
        display.setDefault("isAnchorClamped", false)
        display.setDefault("anchorX", 1.5)
        eq(1.5, display.getDefault("anchorX"), "unclamped anchor")
        display.setDefault("isAnchorClamped", true)
        display.setDefault("anchorY", -2)
        eq(0, display.getDefault("anchorY"), "clamped anchor")

        for _, key in ipairs({ "fillColor", "strokeColor", "lineColor", "background" }) do
            display.setDefault(key, 1, 0.5, 0, 0.25)
            local c = rgba(key)
            eq(4, #c, key)
            eq(255, byte(c[1]), key); eq(127, byte(c[2]), key); eq(0, byte(c[3]), key); eq(63, byte(c[4]), key)
        end
        display.setDefault("fillColor", 1)
        local white = rgba("fillColor")
        for i = 1, 4 do eq(1, white[i], "white channel " .. i) end

        eq("linear", display.getDefault("magTextureFilter"))
        display.setDefault("magTextureFilter", "nearest")
        display.setDefault("minTextureFilter", "bogus")
        eq("nearest", display.getDefault("magTextureFilter"))
        eq("linear", display.getDefault("minTextureFilter"))
        display.setDefault("textureWrapX", "repeat")
        display.setDefault("textureWrapY", "mirroredRepeat")
        eq("repeat", display.getDefault("textureWrapX"))
        eq("mirroredRepeat", display.getDefault("textureWrapY"))

        display.setDefault("emitterMapping", "bogus")
        eq("legacy", display.getDefault("emitterScaling"))
        eq(2, display.getDefault("graphicsCompatibility"))
        eq(false, display.getDefault("isByteColorRange"))

        for _, key in ipairs({ "isNativeTextFieldFontSizeScaled", "isNativeTextBoxFontSizeScaled",
                "isShaderCompilerVerbose", "isAnchorClamped", "isImageSheetSampledInsideFrame",
                "isImageSheetFrameTrimCorrected", "isExternalTextureRetina", "skipsCulling",
                "skipsHitTesting", "enableDepth", "enableStencil", "addDepthComponent",
                "addStencilComponent" }) do
            display.setDefault(key, 1)
            eq(true, display.getDefault(key), key)
            display.setDefault(key, nil)
            eq(false, display.getDefault(key), key)
        end

        display.setDefault("depthClearValue", 0.25)
        display.setDefault("depthClearValue", 2)
        eq(0.25, display.getDefault("depthClearValue"), "out of range ignored")
        display.setDefault("depthComponentClearValue", -0.5)
        eq(1, display.getDefault("depthComponentClearValue"))
        display.setDefault("stencilClearValue", 3)
        eq(3, display.getDefault("stencilClearValue"))
        display.setDefault("stencilClearValue", 16777217)
        eq(16777216, display.getDefault("stencilClearValue"), "through a float")
        display.setDefault("stencilComponentClearValue", -1)
        eq(4294967295, display.getDefault("stencilComponentClearValue"), "unsigned, saturated")

        display.setDefault("timeTransform", { func = "modulo", range = 4 })
        local t = display.getDefault("timeTransform")
        eq("modulo", t.func); eq(4, t.range)
        display.setDefault("timeTransform", "bogus")
        eq("modulo", display.getDefault("timeTransform").func, "unknown names are ignored")
        display.setDefault("timeTransform", "none")
        eq(nil, display.getDefault("timeTransform"))
        display.setDefault("timeTransform", "default")
        eq("pingpong", display.getDefault("timeTransform").func)

        display.setDefault("preloadTextures", true)
        display.setDefault("cameraSource", "front")
    )LUA"));
    // getDefault raises for preloadTextures' partner key cameraSource, so both settings are read
    // from the C++ side instead.
    const Kel::DisplayDefaults& defaults = d.Display().GetDefaults();
    EXPECT_TRUE(defaults.preloadTextures);
    EXPECT_EQ(Kel::kCameraFront, d.Display().GetTextureFactory().GetVideoSource());
    // A second setDefault must replace the video source, not only set it once.
    EXPECT_TRUE(d.Run("display.setDefault('cameraSource', 'back')"));
    EXPECT_EQ(Kel::kCameraBack, d.Display().GetTextureFactory().GetVideoSource());
}

TEST_F(DefaultsTest, ATimeTransformThatIsNeitherANameNorATableRaisesAnArgumentErrorAndChangesNothing)
{
    // A known table is set first, so each failing call below can show that it left that table in
    // place.
    ASSERT_TRUE(d.Run("display.setDefault('timeTransform', { func = 'modulo', range = 4 })"));
    const struct
    {
        const char* value;
        const char* got;
    } cases[] = {
        {"5", "number"}, {"nil", "nil"}, {"", "no value"}, {"true", "boolean"}, {"print", "function"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        // The empty case omits the comma, so the call has only one argument and Lua reports 'no
        // value' instead of 'nil'.
        const std::string comma = *c.value ? ", " : "";
        EXPECT_EQ(std::string("test.lua:1: bad argument #2 to 'setDefault' (string or table expected, got ") + c.got +
                      ")",
                  d.Try(std::string("display.setDefault('timeTransform'") + comma + c.value + ")"));
        // After every rejected value the earlier modulo transform with range 4 must still read
        // back.
        EXPECT_EQ("modulo 4", d.Results("local t = display.getDefault('timeTransform') return t.func, t.range"));
    }
}

TEST_F(DefaultsTest, UnknownKeysRaiseAndOtherKeysAreIgnored)
{
    // Some keys work only one way: emitterMapping and cameraSource can be set but not read, while
    // graphicsCompatibility and emitterScaling can be read but not set; asking the wrong way
    // raises an error. A non-string key to getDefault returns no values, and a non-string key to
    // setDefault raises nothing.
    EXPECT_TRUE(d.Run(R"LUA(
        local function has(text, message) return message and message:find(text, 1, true) end
        assert(has("ERROR: display.getDefault() given invalid key (emitterMapping)",
                   errorOf(display.getDefault, "emitterMapping")))
        assert(has("ERROR: display.getDefault() given invalid key (cameraSource)",
                   errorOf(display.getDefault, "cameraSource")))
        assert(has("ERROR: display.setDefault() given invalid key (graphicsCompatibility)",
                   errorOf(display.setDefault, "graphicsCompatibility", 1)))
        assert(has("ERROR: display.setDefault() given invalid key (emitterScaling)",
                   errorOf(display.setDefault, "emitterScaling", "legacy")))
        assert(has("ERROR: display.getDefault() given invalid key (bogus)", errorOf(display.getDefault, "bogus")))
        eq(0, select("#", display.getDefault(1)))
        eq(0, select("#", display.getDefault()))
        eq(nil, errorOf(display.setDefault, {}, 1))
        eq(nil, errorOf(display.setDefault, 7))
    )LUA"));
}

TEST(DefaultsV1Test, ByteColourRangeReadsAndWritesIntegers)
{
    // A compatibility-1 game reads and writes colours in the 0 to 255 byte range, so white reads
    // back as 255s and 300 wraps to 44 (300 modulo 256).
    HeadlessGame d(64, 64, "content = { width = 64, height = 64, graphicsCompatibility = 1 }");
    KEL_REQUIRE_HEADLESS_GAME(d);
    EXPECT_TRUE(d.Run(R"LUA(
        assert(display.getDefault("graphicsCompatibility") == 1)
        assert(display.getDefault("isByteColorRange") == true)
        local c = { display.getDefault("fillColor") }
        assert(c[1] == 255 and c[2] == 255 and c[3] == 255 and c[4] == 255)
        display.setDefault("fillColor", 300, 0, 128)
        c = { display.getDefault("fillColor") }
        assert(c[1] == 44 and c[2] == 0 and c[3] == 128 and c[4] == 255, table.concat(c, ","))
    )LUA"));
}

// The fillColor default is taken when a shape is created, not when it is drawn, so the first rect
// stays white; the background, by contrast, applies to the whole frame.
TEST_F(DefaultsTest, NewShapesTakeTheFillDefaultAndTheFrameClearsWithTheBackground)
{
    EXPECT_TRUE(d.Run(R"LUA(
        display.newRect(16, 32, 20, 20)
        display.setDefault("fillColor", 0, 1, 0)
        display.setDefault("background", 0, 0, 1)
        display.newRect(48, 32, 20, 20)
    )LUA"));
    // Redraw renders a fresh frame after the chunk; px.At(2, 2) is clear of both rects and so
    // shows the cleared background.
    const Pixels px = d.Redraw();
    EXPECT_EQ(Color(255, 255, 255, 255), px.At(16, 32)) << "made before the change";
    EXPECT_EQ(Color(0, 255, 0, 255), px.At(48, 32));
    EXPECT_EQ(Color(0, 0, 255, 255), px.At(2, 2));
}

TEST_F(DefaultsTest, PaintValuesOfEveryKindMakeTheirPaints)
{
    // lr.png is 2 x 2 with a red left column and a blue right column; sheet.png is 4 x 2 with red
    // columns 0 to 1 and lime columns 2 to 3, which gives two 2 x 2 frames.
    ASSERT_TRUE(d.Convert("-size 2x2 xc:red -fill blue -draw 'rectangle 1,0 1,1'", "lr.png"));
    ASSERT_TRUE(d.Convert("-size 4x2 xc:red -fill lime -draw 'rectangle 2,0 3,1'", "sheet.png"));
    // Nearest filtering keeps sampled texels exact, so the pixel checks can compare whole colours.
    // setFill returns the paint kind it made, or nil when the value makes no paint. An image table
    // with a sheet uses the sheet even when its filename does not load, while a missing file
    // without a sheet gives nil. A composite needs both paint1 and paint2, and one that contains
    // itself gives nil.
    EXPECT_TRUE(d.Run(R"LUA(
        display.setDefault("magTextureFilter", "nearest")
        display.setDefault("minTextureFilter", "nearest")
        local function rect(x, y) return display.newRect(x, y, 12, 12) end

        eq("color", setFill(rect(8, 8), 0.5))
        eq("color", setFill(rect(24, 8), { 1, 0, 0 }))
        eq("color", setFill(rect(40, 8), {}), "empty array: black")
        eq(nil, setFill(rect(56, 8), { type = "bogus" }))
        eq(nil, setFill(rect(56, 8), "red"))

        eq("bitmap", setFill(rect(8, 24), { type = "image", filename = "lr.png" }))
        sheet = newImageSheet("sheet.png", { width = 2, height = 2, numFrames = 2 })
        eq("imageSheet", setFill(rect(24, 24), { type = "image", filename = "missing.png", sheet = sheet, frame = 2 }))
        eq(nil, setFill(rect(40, 24), { type = "image", filename = "missing.png" }))

        eq("gradient", setFill(rect(8, 40), { type = "gradient", color1 = { 1, 0, 0 }, color2 = { 0, 0, 1 } }))
        eq("gradient", setFill(rect(24, 40), { type = "gradient", graphicsCompatibility = 1,
                                               color1 = { 255, 0, 0 }, color2 = { 0, 0, 255 }, direction = "left" }))
        local tilted = rect(40, 40)
        eq("gradient", setFill(tilted, { type = "gradient", color1 = { 1 }, direction = 45 }))
        eq(45, fillOf(tilted).rotation, "a number turns a downward gradient")

        eq(nil, setFill(rect(56, 56), { type = "composite", paint1 = { 1, 0, 0 } }))
        eq("composite", setFill(rect(56, 56), { type = "composite", paint1 = { 1, 0, 0 }, paint2 = { type = "gradient" } }))
        eq("camera", setFill(rect(56, 56), { type = "camera" }))
        local loop = { type = "composite" }
        loop.paint1, loop.paint2 = loop, loop
        eq(nil, setFill(rect(56, 56), loop), "a composite of itself")
    )LUA"));
    // The stack check runs before Redraw so any value the chunk leaves behind is caught before
    // drawing.
    EXPECT_EQ(0, lua_gettop(d.L()));
    const Pixels px = d.Redraw();
    // A fill of 0.5 draws 127 grey (0.5 x 255 = 127.5, truncated).
    EXPECT_EQ(Color(127, 127, 127, 255), px.At(8, 8));
    EXPECT_EQ(Color(255, 0, 0, 255), px.At(24, 8));
    EXPECT_EQ(Color(0, 0, 0, 255), px.At(40, 8));
    EXPECT_EQ(Color(255, 255, 255, 255), px.At(56, 8)) << "no paint: the default fill stays";
    // The image spans the rect: red left half, blue right half.
    EXPECT_EQ(Color(255, 0, 0, 255), px.At(4, 24));
    EXPECT_EQ(Color(0, 0, 255, 255), px.At(12, 24));
    // Frame 2 holds the lime columns of sheet.png.
    EXPECT_EQ(Color(0, 255, 0, 255), px.At(24, 24)) << "frame 2 of the sheet";
    // Downward by default: color1 on top; "left": color1 on the right.
    EXPECT_GT(px.At(8, 35).r, 200);
    EXPECT_GT(px.At(8, 45).b, 200);
    EXPECT_GT(px.At(29, 40).r, 200) << "byte colours of a compatibility-1 gradient, right side";
    EXPECT_GT(px.At(19, 40).b, 200);
}

TEST_F(DefaultsTest, ImageTablesWarnAboutBadFramesAndFallBackToTheirSheet)
{
    ASSERT_TRUE(d.Convert("-size 4x2 xc:red -fill lime -draw 'rectangle 2,0 3,1'", "sheet.png"));
    // bad.png holds plain text rather than an image, so loading it fails.
    ASSERT_TRUE(BitmapTest::WriteFile(d.Path() + "/bad.png", { 'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'g' }));
    // The capture must exist before Run so that warnings logged during the chunk are collected.
    LogCapture log;
    // Frame 0 becomes 1 with a logged warning, and frame 9 is clamped to 2 because the sheet has
    // two frames.
    const bool ok = d.Run(R"LUA(
        local sheet = newImageSheet("sheet.png", { width = 2, height = 2, numFrames = 2 })
        local r = display.newRect(32, 32, 10, 10)
        eq("imageSheet", setFill(r, { type = "image", sheet = sheet, frame = 0 }))
        eq(1, fillOf(r).frame)
        eq("imageSheet", setFill(r, { type = "image", sheet = sheet, frame = 9 }))
        eq(2, fillOf(r).frame, "clamped into the sheet")
        eq("imageSheet", setFill(r, { type = "image", filename = "bad.png", sheet = sheet, frame = 1 }),
           "a file that does not load falls back to the sheet")
    )LUA");
    // The log is taken before the checks, so the captured text can be printed when a check fails.
    const std::string text = log.Take();
    EXPECT_TRUE(ok);
    EXPECT_NE(std::string::npos, text.find("WARNING: ")) << text;
    EXPECT_NE(std::string::npos, text.find("image paint given an invalid frameIndex (0). Defaulting to 1")) << text;
}

} // namespace
} // namespace PaintTest
