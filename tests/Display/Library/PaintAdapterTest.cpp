// What a game reads and writes on a fill's userdata: colour channels,
// blend modes and equations, effects by name, the texture transform of
// image paints, gradient end colours and image-sheet frames; and the proxy
// going inert when its paint is replaced.
#include "PaintHelpers.h"

#include "Lua/LuaUserdataProxy.h"
#include "Renderer/BlendMode.h"
#include "Renderer/Effects/Shader.h"

namespace PaintTest
{

using Kel::Test::Color;
using Kel::Test::HeadlessGame;
using Kel::Test::PixelContent;
using Kel::Test::Pixels;

namespace
{

// A game on a 64 x 64 display whose content units are its pixels, with the
// paint helpers.
class PaintAdapterTest : public ::testing::Test
{
protected:
    // The helpers go into d's Lua state, so they are installed only after the game is required;
    // they also define eq, byte and errorOf, which every script below calls.
    void SetUp() override
    {
        KEL_REQUIRE_HEADLESS_GAME(d);
        InstallPaintHelpers(d);
    }

    // Looks up a Lua global and resolves its proxy to a shape, popping it again so the stack stays
    // balanced; it yields nullptr when the global is not a shape's proxy.
    Kel::ShapeObject* Global(const char* name)
    {
        lua_getglobal(d.L(), name);
        Kel::ShapeObject* shape = ShapeAt(d.L(), -1);
        lua_pop(d.L(), 1);
        return shape;
    }

    // The rectangles of 20 x 20 centred at 32, 32 span 22 to 42, so (32, 32) is always inside
    // them.
    HeadlessGame d{64, 64, PixelContent(64, 64)};
};

TEST_F(PaintAdapterTest, ColourChannelsBlendModesAndEquations)
{
    // Channel writes clamp into 0 to 1 (-1 reads 0, 2 reads 1) and are kept as bytes, so 0.5 reads
    // back as 127/255 and byte() turns it into 127; an unknown equation name falls back to "add"
    // rather than keeping "reverseSubtract", and normal blending is restored before drawing.
    EXPECT_TRUE(d.Run(R"LUA(
        r = display.newRect(32, 32, 20, 20)
        local f = fillOf(r)
        eq(f, fillOf(r), "one proxy per paint")
        eq(1, f.r)
        f.r = -1; eq(0, f.r)
        f.g = 2; eq(1, f.g)
        f.b = 0.5; eq(127, byte(f.b))
        f.a = "x"; eq(1, f.a, "not a number: refused, the channel stays")
        f.a = 1
        eq(nil, f.bogus)
        f.bogus = 3; eq(nil, f.bogus, "unknown keys are dropped")
        assert(f._properties:find('"g":', 1, true), f._properties)

        eq("normal", f.blendMode)
        f.blendMode = "add"; eq("add", f.blendMode)
        f.blendMode = 42; eq("add", f.blendMode, "a number is ignored")
        eq("add", f.blendEquation)
        f.blendEquation = "reverseSubtract"; eq("reverseSubtract", f.blendEquation)
        f.blendEquation = "bogus"; eq("add", f.blendEquation)
        f.blendMode = "normal"
    )LUA"));
    const Pixels px = d.Redraw();
    // The channels left by the script: r 0, g 1, b 127/255 and a 1, drawn with normal blending.
    EXPECT_EQ(Color(0, 255, 127, 255), px.At(32, 32));
}

// Both colour factors must be known names or the mode is left as it was; a missing or unknown
// alpha factor takes the matching colour factor, as in the second case, where a bogus dstAlpha
// becomes oneMinusSrcAlpha.
TEST_F(PaintAdapterTest, BlendTablesSetFourFactorsOrNothing)
{
    using Kel::BlendMode;
    struct Case
    {
        const char* table;
        BlendMode expected;
    };
    // No table below produces this mode, so finding it afterwards shows that nothing was written.
    const BlendMode untouched(BlendMode::kDstColor, BlendMode::kZero, BlendMode::kOne, BlendMode::kOne);
    const Case cases[] = {
        { "{ srcColor = 'one', dstColor = 'zero' }",
          BlendMode(BlendMode::kOne, BlendMode::kZero, BlendMode::kOne, BlendMode::kZero) },
        { "{ srcColor = 'srcAlpha', dstColor = 'oneMinusSrcAlpha', srcAlpha = 'one', dstAlpha = 'bogus' }",
          BlendMode(BlendMode::kSrcAlpha, BlendMode::kOneMinusSrcAlpha, BlendMode::kOne, BlendMode::kOneMinusSrcAlpha) },
        { "{ srcColor = 'bogus', dstColor = 'one' }", untouched },
        { "{ srcColor = 'one' }", untouched },
    };
    ASSERT_TRUE(d.Run("r = display.newRect(32, 32, 20, 20)"));
    Kel::Paint* paint = Global("r")->GetFill();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.table);
        // Reset before each case so that one case's result cannot pass for the next one's.
        paint->SetBlendMode(untouched);
        EXPECT_TRUE(d.Run(std::string("fillOf(r).blendMode = ") + c.table));
        EXPECT_TRUE(c.expected == paint->GetBlendMode());
    }
}

TEST_F(PaintAdapterTest, EffectsByNameAreAppliedReplacedAndRemoved)
{
    ASSERT_TRUE(d.Run(R"LUA(
        r = display.newRect(32, 32, 20, 20)
        local f = fillOf(r)
        eq(nil, f.effect)
        f.effect = "filter.brightness"
        f.effect.intensity = 0.25
        eq(0.25, f.effect.intensity)
        f.effect = "filter.invert"
    )LUA"));
    Kel::ShapeObject* shape = Global("r");
    ASSERT_NE(nullptr, shape->GetFill()->GetEffect());
    // Invert turns the rectangle's white fill black.
    EXPECT_EQ(Color(0, 0, 0, 255), d.Redraw().At(32, 32)) << "white inverted";

    // Each of these removes the effect: a name without the filter category, nil, an unknown
    // filter, an unknown category and a value that is not a string.
    const char* const removers[] = { "'blur'", "nil", "'filter.noSuchEffect'", "'bogus.invert'", "42" };
    for (const char* value : removers)
    {
        SCOPED_TRACE(value);
        // The effect is put back first, so each value is tested against a paint that has one.
        ASSERT_TRUE(d.Run("fillOf(r).effect = 'filter.invert'"));
        ASSERT_NE(nullptr, shape->GetFill()->GetEffect());
        EXPECT_TRUE(d.Run(std::string("fillOf(r).effect = ") + value));
        EXPECT_EQ(nullptr, shape->GetFill()->GetEffect());
    }
    // With no effect left, the fill draws white again.
    EXPECT_EQ(Color(255, 255, 255, 255), d.Redraw().At(32, 32));

    // A paint that no object draws has nothing to fit an effect to.
    Kel::Paint* loose = Kel::Paint::NewColor(d.Display().GetTextureFactory().GetDefault(), 0xFFFFFFFF);
    // The proxy is made by the paint itself and published as a global, so Lua can reach a paint
    // that no shape holds.
    loose->PushProxy(d.L());
    lua_setglobal(d.L(), "loose");
    EXPECT_TRUE(d.Run("loose.effect = 'filter.invert'; eq(nil, loose.effect)"));
    EXPECT_EQ(nullptr, loose->GetEffect());
    // The paint is freed while Lua still holds its proxy; the read below gets nil instead of
    // reaching the deleted paint.
    delete loose;
    EXPECT_TRUE(d.Run("eq(nil, loose.r, 'the proxy of a deleted paint is inert')"));
}

TEST_F(PaintAdapterTest, ImageTextureTransformMovesAndScalesThePicture)
{
    // A 2 x 2 picture: a red left column and a blue right column.
    ASSERT_TRUE(d.Convert("-size 2x2 xc:red -fill blue -draw 'rectangle 1,0 1,1'", "lr.png"));
    ASSERT_TRUE(d.Run(R"LUA(
        display.setDefault("magTextureFilter", "nearest")
        display.setDefault("minTextureFilter", "nearest")
        display.setDefault("textureWrapX", "repeat")
        r = display.newRect(32, 32, 20, 20)
        eq("bitmap", setFill(r, { type = "image", filename = "lr.png" }))
        local f = fillOf(r)
        eq(0, f.x); eq(1, f.scaleX); eq(0, f.rotation)
        f.scaleY = 2; eq(2, f.scaleY)
        f.scaleY = 0; eq(2, f.scaleY, "a zero scale is refused")
        f.scaleY = 1
        f.rotation = 30; eq(30, f.rotation)
        f.rotation = 0
        f.r = 0.5; eq(127, byte(f.r), "colour keys reach the paint adapter")
        f.r = 1
    )LUA"));
    Pixels px = d.Redraw();
    // Nearest filtering keeps the two columns sharp: x 26 falls in the left half of the rectangle,
    // which is red, and x 38 in the right half, which is blue.
    EXPECT_EQ(Color(255, 0, 0, 255), px.At(26, 32));
    EXPECT_EQ(Color(0, 0, 255, 255), px.At(38, 32));

    // With repeat wrapping in x, moving the texture by 0.5 swaps the two halves rather than
    // exposing an edge.
    ASSERT_TRUE(d.Run("fillOf(r).x = 0.5; eq(0.5, fillOf(r).x)"));
    px = d.Redraw();
    EXPECT_EQ(Color(0, 0, 255, 255), px.At(26, 32)) << "shifted by half the repeating picture";
    EXPECT_EQ(Color(255, 0, 0, 255), px.At(38, 32));
}

TEST_F(PaintAdapterTest, GradientEndColoursAndSheetFrames)
{
    // Three 2 x 2 frames side by side: red, lime and blue.
    ASSERT_TRUE(d.Convert("-size 6x2 xc:red -fill lime -draw 'rectangle 2,0 3,1' -fill blue -draw 'rectangle 4,0 5,1'",
                          "sheet.png"));
    // The gradient checks follow the expected bytes: 1.5 x 255 is 382, which keeps its low 8 bits
    // as 126, and -0.5 x 255 is -127, which wraps to 129; frame writes truncate, so 2.7 selects
    // frame 2.
    EXPECT_TRUE(d.Run(R"LUA(
        g = display.newRect(16, 32, 20, 20)
        setFill(g, { type = "gradient", color1 = { 1, 0, 0 }, color2 = { 0, 0, 1, 0.5 } })
        local f = fillOf(g)
        eq(1, f.r1); eq(0, f.b1); eq(1, f.a1)
        eq(0, f.r2); eq(127, byte(f.a2))
        f.g1 = 1.5; eq(126, byte(f.g1), "wraps to the low 8 bits")
        f.b2 = -0.5; eq(129, byte(f.b2))
        f.r2 = 1e300; eq(0, f.r2)
        f.x = 0.25; eq(0.25, f.x, "texture keys reach the bitmap adapter")
        f.a = 0.5; eq(127, byte(f.a), "colour keys reach the paint adapter")

        s = display.newRect(48, 32, 20, 20)
        local sheet = newImageSheet("sheet.png", { width = 2, height = 2, numFrames = 3 })
        setFill(s, { type = "image", sheet = sheet, frame = 1 })
        local p = fillOf(s)
        eq(1, p.frame)
        p.frame = 3; eq(3, p.frame)
        p.frame = 1000; eq(3, p.frame, "clamped to the last frame")
        p.frame = "1"; eq(3, p.frame, "not a number: ignored")
        p.frame = 0; eq(1, p.frame, "below 1: the first frame")
        p.frame = 2.7; eq(2, p.frame)
        eq(1, p.scaleX)
    )LUA"));
    // The last frame set is 2, the lime one, drawn at the centre of s.
    EXPECT_EQ(Color(0, 255, 0, 255), d.Redraw().At(48, 32));
}

TEST_F(PaintAdapterTest, AReplacedPaintsProxyGoesInertAndTheNextOneIsNew)
{
    // Replacing the fill frees the old paint, so the old proxy reads nil and silently drops
    // writes, and fillOf then hands out a different proxy.
    ASSERT_TRUE(d.Run(R"LUA(
        r = display.newRect(32, 32, 20, 20)
        old = fillOf(r)
        setFill(r, { 0, 1, 0 })
        eq(nil, old.g, "the paint is gone")
        old.g = 0
        local new = fillOf(r)
        assert(new ~= old)
        eq(1, new.g)
    )LUA"));
    Kel::Paint* paint = Global("r")->GetFill();
    ASSERT_NE(nullptr, paint->GetProxy());
    // Letting go of the proxy tells the paint, which makes a new one later.
    paint->GetProxy()->Detach();
    EXPECT_EQ(nullptr, paint->GetProxy());
    // fillOf makes a new proxy for the same paint, and it still reads the green set above.
    EXPECT_TRUE(d.Run("eq(1, fillOf(r).g)"));
    EXPECT_EQ(Color(0, 255, 0, 255), d.Redraw().At(32, 32));
}

TEST_F(PaintAdapterTest, GamesReachPaintsThroughFillAndStroke)
{
    ASSERT_TRUE(d.Run(R"LUA(
        r = display.newRect(32, 32, 20, 20)
        r.fill = { type = "gradient", color1 = { 1, 0, 0 }, color2 = { 0, 0, 1 } }
        eq(1, r.fill.r1); eq(1, r.fill.b2)
        r.fill = { 0, 1, 0 }
        r.fill.r = 1
        r.stroke = { 1, 1, 1 }
        r.stroke.effect = "filter.brightness"
        r.stroke.effect.intensity = 0.5
        eq(0.5, r.stroke.effect.intensity)
        r.fill.effect = "filter.invert"
        r.fill.effect = nil
    )LUA"));
    Kel::ShapeObject* shape = Global("r");
    EXPECT_NE(nullptr, shape->GetStroke()->GetEffect()) << "the stroke's effect fits the stroke geometry";
    EXPECT_EQ(nullptr, shape->GetFill()->GetEffect());
    // The fill ends green with red written to 1, which is yellow, and its invert effect was
    // removed again.
    EXPECT_EQ(Color(255, 255, 0, 255), d.Redraw().At(32, 32));
}

} // namespace
} // namespace PaintTest
