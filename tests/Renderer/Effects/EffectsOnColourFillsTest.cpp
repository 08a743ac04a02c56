// Effects on plain colour paints, as a game applies them: a colour-filled
// rect, a rect's stroke and a line, each given an effect and its parameters
// from Lua, drawn by the real runtime and read back. A colour paint draws
// through its 1 x 1 white texture with its colour as the vertices' tint,
// whatever its effect: a kernel that samples the paint reads white, and the
// built-in kernels scale their result by the tint. So each pixel must be the
// kernel's formula of a white texel times the premultiplied colour, written
// out again here.
#include "tests/Support/HeadlessGame.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>

#include <gtest/gtest.h>

using Kel::Test::Color;
using Kel::Test::HeadlessGame;
using Kel::Test::PixelContent;
using Kel::Test::Pixels;

namespace
{

struct Colour
{
    float r, g, b, a;
};

float Clamp01(float v)
{
    return std::min(1.f, std::max(0.f, v));
}

float Mix(float a, float b, float t)
{
    return a + (b - a) * t;
}

template <typename F> Colour EachRGB(Colour c, F f)
{
    return {f(c.r), f(c.g), f(c.b), c.a};
}

Colour Times(Colour c, Colour k)
{
    return {c.r * k.r, c.g * k.g, c.b * k.b, c.a * k.a};
}

Colour Scaled(Colour c, float k)
{
    return {c.r * k, c.g * k, c.b * k, c.a * k};
}

// Straight colour to the premultiplied one the kernels receive.
Colour Premultiplied(Colour c)
{
    return {c.r * c.a, c.g * c.a, c.b * c.a, c.a};
}

struct Case
{
    const char* effect;
    // Lua statements on the effect object `e`.
    const char* parameters;
    // The paint colour (straight alpha) and the objects' alpha.
    Colour colour;
    float alpha;
    // The kernel's result for a (premultiplied) texel p, before the tint.
    std::function<Colour(Colour p)> formula;
    int tolerance;
};

const Colour kWhite = {1, 1, 1, 1};

Colour Levels(Colour p)
{
    const float white = 215.f / 255.f, black = 144.f / 255.f, gamma = 1.06f;
    return EachRGB(p, [&](float c) { return std::pow(Clamp01((c - black) / (white - black)), 1 / gamma); });
}

std::vector<Case> Cases()
{
    const Colour red = {1, 0, 0, 1};
    const Colour blue = {0, 0, 1, 1};
    const Colour orange = {0.9f, 0.45f, 0.2f, 1};
    const Colour teal = {0.1f, 0.6f, 0.55f, 1};
    return {
        // White inverted is black, whatever the tint.
        {"filter.invert", "", red, 1, [](Colour p) { return EachRGB(p, [&](float c) { return p.a - c; }); }, 2},
        {"filter.invert", "", orange, 0.5f, [](Colour p) { return EachRGB(p, [&](float c) { return p.a - c; }); },
         2},
        // White is grey already: the tint shows unchanged.
        {"filter.grayscale", "", red, 1,
         [](Colour p)
         {
             const float l = 0.2125f * p.r + 0.7154f * p.g + 0.0721f * p.b;
             return Colour{l, l, l, p.a};
         },
         2},
        // Brightened white is past white: the tint alone is drawn.
        {"filter.brightness", "e.intensity = 0.5", blue, 1,
         [](Colour p) { return EachRGB(p, [&](float c) { return c + 0.5f * p.a; }); }, 2},
        // A translucent colour is a translucent tint, not a translucent texel.
        {"filter.brightness", "e.intensity = 0.3", {0.2f, 0.4f, 0.8f, 0.6f}, 1,
         [](Colour p) { return EachRGB(p, [&](float c) { return c + 0.3f * p.a; }); }, 3},
        {"filter.desaturate", "e.intensity = 1", teal, 0.5f,
         [](Colour p)
         {
             const float l = 0.2125f * p.r + 0.7154f * p.g + 0.0721f * p.b;
             return EachRGB(p, [&](float) { return l; });
         },
         3},
        {"filter.sepia", "e.intensity = 0.7", teal, 1,
         [](Colour p)
         {
             const float l = Clamp01((0.22f * p.r + 0.707f * p.g + 0.071f * p.b) / p.a);
             const Colour tone = {Mix(0.2f, 1, l) * p.a, Mix(0.05f, 0.9f, l) * p.a, Mix(0, 0.5f, l) * p.a, p.a};
             return Colour{Mix(p.r, tone.r, 0.7f), Mix(p.g, tone.g, 0.7f), Mix(p.b, tone.b, 0.7f), p.a};
         },
         3},
        // Output channel i is the texel dotted with column i, plus bias i,
        // clamped before the tint.
        {"filter.colorMatrix",
         "e.coefficients = { 0.2, 0.3, 0.5, 0,  0.6, 0.1, 0.2, 0,  0, 0.4, 0.4, 0,  0, 0, 0, 1 }; "
         "e.bias = { 0.1, 0, -0.1, 0 }",
         orange, 1,
         [](Colour p)
         {
             return Colour{Clamp01(0.2f * p.r + 0.3f * p.g + 0.5f * p.b + 0.1f),
                           Clamp01(0.6f * p.r + 0.1f * p.g + 0.2f * p.b),
                           Clamp01(0.4f * p.g + 0.4f * p.b - 0.1f), p.a};
         },
         3},
        // A composite on a colour paint blends its texel with itself.
        {"composite.multiply", "e.alpha = 0.75", teal, 1,
         [](Colour p)
         {
             const Colour product = Times(p, p);
             return Colour{Mix(p.r, product.r, 0.75f), Mix(p.g, product.g, 0.75f), Mix(p.b, product.b, 0.75f),
                           Mix(p.a, product.a, 0.75f)};
         },
         3},
        // A graph: its passes draw the texel (levels, a blur), and the last
        // adds the texel back under the tint.
        {"filter.bloom", "", {0.62f, 0.2f, 0.7f, 1}, 1,
         [](Colour p)
         {
             const Colour lifted = Levels(p);
             return Colour{p.r + lifted.r, p.g + lifted.g, p.b + lifted.b, p.a + lifted.a};
         },
         4},
        // A generator reads no texture: the paint colour tints it.
        {"generator.checkerboard", "e.color1 = { 0.5, 1, 0.25, 1 }; e.xStep = 1; e.yStep = 1", orange, 1,
         [](Colour) { return Colour{0.5f, 1, 0.25f, 1}; }, 3},
        {"generator.checkerboard", "e.color1 = { 0.5, 1, 0.25, 1 }; e.xStep = 1; e.yStep = 1", teal, 0.5f,
         [](Colour) { return Colour{0.5f, 1, 0.25f, 1}; }, 3},
        // An effect that only reads the tint draws the colour.
        {"filter.color", "", orange, 1, [](Colour) { return kWhite; }, 2},
    };
}

// A game on a 64 x 64 display whose content units are its pixels.
class EffectsOnColourFillsTest : public ::testing::Test
{
protected:
    void SetUp() override { KEL_REQUIRE_HEADLESS_GAME(d); }

    static Colour FromPixel(const Color& c) { return {c.r / 255.f, c.g / 255.f, c.b / 255.f, c.a / 255.f}; }

    static Color ToPixel(Colour c)
    {
        auto byte = [](float v) { return (uint8_t)std::lround(Clamp01(v) * 255.f); };
        return Color(byte(c.r), byte(c.g), byte(c.b), byte(c.a));
    }

    static std::string Lua(Colour c)
    {
        std::ostringstream text;
        text << c.r << ", " << c.g << ", " << c.b << ", " << c.a;
        return text.str();
    }

    HeadlessGame d{64, 64, PixelContent(64, 64)};
};

// Where each object is read back: the rect's middle, a point of the
// stroke's band on the other rect's left side, the line's middle.
struct Probe
{
    const char* what;
    int x, y;
};

const Probe kProbes[] = {{"fill", 16, 16}, {"stroke", 36, 16}, {"line", 32, 48}};

TEST_F(EffectsOnColourFillsTest, FillsStrokesAndLinesDrawTheKernelOfTheirColour)
{
    d.RunFrames();
    const Colour background = FromPixel(d.ReadPixels().At(32, 32));

    for (const Case& c : Cases())
    {
        const std::string colour = Lua(c.colour);
        std::ostringstream alpha;
        alpha << c.alpha;
        const std::string chunk = R"(
            if group then group:removeSelf() end
            group = display.newGroup()
            local fill = display.newRect(group, 16, 16, 24, 24)
            fill:setFillColor()" + colour + R"()
            local stroked = display.newRect(group, 48, 16, 20, 20)
            stroked:setFillColor(0, 0, 0, 0)
            stroked.strokeWidth = 8
            stroked:setStrokeColor()" + colour + R"()
            local line = display.newLine(group, 4, 48, 60, 48)
            line.strokeWidth = 8
            line:setStrokeColor()" + colour + R"()
            for _, paint in ipairs{ fill.fill, stroked.stroke, line.stroke } do
                paint.effect = ')" + c.effect + R"('
                local e = paint.effect
                assert(e, 'no effect')
                )" + c.parameters + R"(
            end
            fill.alpha, stroked.alpha, line.alpha = )" + alpha.str() + ", " + alpha.str() + ", " + alpha.str() + R"(
        )";
        ASSERT_TRUE(d.Run(chunk)) << c.effect;
        d.RunFrames();
        const Pixels px = d.ReadPixels();

        const Colour tint = Scaled(Premultiplied(c.colour), c.alpha);
        const Colour out = Times(c.formula(kWhite), tint);
        const Colour clamped = {Clamp01(out.r), Clamp01(out.g), Clamp01(out.b), Clamp01(out.a)};
        // Premultiplied "normal" blending over what was there.
        const Colour over = {clamped.r + (1 - clamped.a) * background.r, clamped.g + (1 - clamped.a) * background.g,
                             clamped.b + (1 - clamped.a) * background.b, clamped.a + (1 - clamped.a) * background.a};
        const Color want = ToPixel(over);
        for (const Probe& probe : kProbes)
        {
            const Color got = px.At(probe.x, probe.y);
            EXPECT_TRUE(got.Near(want, c.tolerance))
                << c.effect << " (" << c.parameters << ") on a " << probe.what << " of colour " << colour
                << ", alpha " << c.alpha << ": drawn " << got << ", expected " << want;
        }
    }
}

// The tint follows the paint: a new colour, another effect, an effect that
// reads only the tint, and no effect at all.
TEST_F(EffectsOnColourFillsTest, TheTintFollowsColourAndEffectChanges)
{
    ASSERT_TRUE(d.Run(R"(
        fill = display.newRect(16, 16, 24, 24)
        fill:setFillColor(0.9, 0.45, 0.2)
        fill.fill.effect = 'filter.invert'
    )"));
    const struct
    {
        const char* step;
        Color want;
    } steps[] = {
        {"", Color(0, 0, 0, 255)},
        {"fill.fill.effect = 'filter.grayscale'", Color(229, 114, 51, 255)},
        {"fill:setFillColor(0.2, 0.6, 1)", Color(51, 153, 255, 255)},
        {"fill.fill.effect = 'generator.checkerboard'; fill.fill.effect.color1 = { 0.5, 1, 1, 1 }; "
         "fill.fill.effect.xStep = 1; fill.fill.effect.yStep = 1",
         Color(26, 153, 255, 255)},
        {"fill.fill.effect = nil", Color(51, 153, 255, 255)},
        {"fill.fill.effect = 'filter.invert'; fill.fill.effect = 'filter.color'", Color(51, 153, 255, 255)},
        {"fill.fill.effect = 'filter.grayscale'; fill.fill.g = 0", Color(51, 0, 255, 255)},
        {"fill.fill.effect = 'filter.invert'", Color(0, 0, 0, 255)},
    };
    for (const auto& s : steps)
    {
        ASSERT_TRUE(d.Run(s.step)) << s.step;
        d.RunFrames();
        const Color got = d.ReadPixels().At(16, 16);
        EXPECT_TRUE(got.Near(s.want, 2)) << "after '" << s.step << "': drawn " << got << ", expected " << s.want;
    }
}

// Every built-in filter draws on a colour fill what it draws on a one-pixel
// white image tinted with that colour in the same place (pattern kernels
// such as polkaDots scale with the texture's size).
TEST_F(EffectsOnColourFillsTest, EveryFilterDrawsAColourFillAsAWhiteImageTintedByTheColour)
{
    d.WritePNG("white.png", 1, 1, [](int, int) { return 0xFFFFFFFFu; });
    // Time-dependent effects draw differently in each frame.
    ASSERT_TRUE(d.Run(R"(
        skipped = { frostedGlass = true, wobble = true }
        names = {}
        local probe = display.newRect(0, 0, 1, 1)
        for _, name in ipairs(graphics.listEffects('filter')) do
            probe.fill.effect = 'filter.' .. name
            if probe.fill.effect and not skipped[name] then names[#names + 1] = name end
            probe.fill.effect = nil
        end
        probe:removeSelf()
        function show(name, image)
            if shown then shown:removeSelf() end
            if image then
                shown = display.newImageRect('white.png', 40, 40)
                shown.x, shown.y = 32, 32
            else
                shown = display.newRect(32, 32, 40, 40)
            end
            shown:setFillColor(0xE6 / 255, 0x73 / 255, 0x3D / 255)
            shown.fill.effect = 'filter.' .. name
        end
    )"));
    const int count = std::stoi(d.Eval("#names"));
    ASSERT_GT(count, 40) << "the built-in filters are listed";
    const int points[][2] = {{32, 32}, {15, 15}, {48, 20}, {20, 49}, {45, 45}};
    for (int i = 1; i <= count; ++i)
    {
        const std::string name = d.Eval(("names[" + std::to_string(i) + "]").c_str());
        ASSERT_TRUE(d.Run("show('" + name + "', true)"));
        d.RunFrames();
        const Pixels image = d.ReadPixels();
        ASSERT_TRUE(d.Run("show('" + name + "', false)"));
        d.RunFrames();
        const Pixels colour = d.ReadPixels();
        for (const auto& p : points)
        {
            EXPECT_TRUE(colour.At(p[0], p[1]).Near(image.At(p[0], p[1]), 3))
                << "filter." << name << " at (" << p[0] << ", " << p[1] << "): colour fill " << colour.At(p[0], p[1])
                << ", tinted white image " << image.At(p[0], p[1]);
        }
    }
}

} // namespace
