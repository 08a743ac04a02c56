// Effects on plain colour paints, as a game applies them: a colour-filled
// rect, a rect's stroke and a line, each given an effect and its parameters
// from Lua, drawn by the real runtime and read back. A colour paint's colour
// is the picture the effect works on, as an image is for an image paint, so
// each pixel must be the kernel's formula of the paint colour, written out
// again here.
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
    // The kernel's result for the premultiplied paint colour p, before the
    // object's alpha.
    std::function<Colour(Colour p)> formula;
    int tolerance;
};

const float kLuma[3] = {0.2125f, 0.7154f, 0.0721f};

Colour Desaturate(Colour p, float intensity)
{
    const float l = kLuma[0] * p.r + kLuma[1] * p.g + kLuma[2] * p.b;
    return EachRGB(p, [&](float c) { return Mix(c, l, intensity); });
}

Colour Levels(Colour p)
{
    const float white = 215.f / 255.f, black = 144.f / 255.f, gamma = 1.06f;
    return EachRGB(p, [&](float c) { return std::pow(Clamp01((c - black) / (white - black)), 1 / gamma); });
}

std::vector<Case> Cases()
{
    const Colour orange = {0.9f, 0.45f, 0.2f, 1};
    const Colour teal = {0.1f, 0.6f, 0.55f, 1};
    return {
        {"filter.desaturate", "e.intensity = 0.8", orange, 1, [](Colour p) { return Desaturate(p, 0.8f); }, 3},
        // Object alpha scales the result, it is not part of the picture.
        {"filter.desaturate", "e.intensity = 1", teal, 0.5f, [](Colour p) { return Desaturate(p, 1); }, 3},
        {"filter.brightness", "e.intensity = 0.25", teal, 1,
         [](Colour p) { return EachRGB(p, [&](float c) { return c + 0.25f * p.a; }); }, 3},
        // A translucent paint colour is a translucent picture.
        {"filter.brightness", "e.intensity = 0.3", {0.2f, 0.4f, 0.8f, 0.6f}, 1,
         [](Colour p) { return EachRGB(p, [&](float c) { return c + 0.3f * p.a; }); }, 3},
        {"filter.contrast", "e.contrast = 2", {0.6f, 0.35f, 0.5f, 1}, 1,
         [](Colour p) { return EachRGB(p, [](float c) { return Clamp01(Mix(0.5f, c, 2)); }); }, 3},
        // Contrast is not linear: with the alpha folded into the picture a
        // faded object would change colour.
        {"filter.contrast", "e.contrast = 2", {0.6f, 0.35f, 0.5f, 1}, 0.5f,
         [](Colour p) { return EachRGB(p, [](float c) { return Clamp01(Mix(0.5f, c, 2)); }); }, 3},
        {"filter.invert", "", orange, 1, [](Colour p) { return EachRGB(p, [&](float c) { return p.a - c; }); }, 3},
        {"filter.posterize", "e.colorsPerChannel = 3", orange, 1,
         [](Colour p) { return EachRGB(p, [](float c) { return std::floor(3 * c) / 3; }); }, 3},
        {"filter.sepia", "e.intensity = 0.7", teal, 1,
         [](Colour p)
         {
             const float l = Clamp01((0.22f * p.r + 0.707f * p.g + 0.071f * p.b) / p.a);
             const Colour tone = {Mix(0.2f, 1, l) * p.a, Mix(0.05f, 0.9f, l) * p.a, Mix(0, 0.5f, l) * p.a, p.a};
             return Colour{Mix(p.r, tone.r, 0.7f), Mix(p.g, tone.g, 0.7f), Mix(p.b, tone.b, 0.7f), p.a};
         },
         3},
        // Output channel i is the colour dotted with column i, plus bias i.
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
        // A composite on a colour paint blends the colour with itself.
        {"composite.multiply", "e.alpha = 0.75", teal, 1,
         [](Colour p)
         {
             const Colour product = Times(p, p);
             return Colour{Mix(p.r, product.r, 0.75f), Mix(p.g, product.g, 0.75f), Mix(p.b, product.b, 0.75f),
                           Mix(p.a, product.a, 0.75f)};
         },
         3},
        // A graph: its passes draw the colour too (levels, a blur, added to
        // the colour).
        {"filter.bloom", "", {0.62f, 0.2f, 0.7f, 1}, 1,
         [](Colour p)
         {
             const Colour lifted = Levels(p);
             return Colour{p.r + lifted.r, p.g + lifted.g, p.b + lifted.b, p.a + lifted.a};
         },
         4},
        // A generator has no picture to read: the paint colour tints it.
        {"generator.checkerboard", "e.color1 = { 0.5, 1, 0.25, 1 }; e.xStep = 1; e.yStep = 1", orange, 1,
         [](Colour p) { return Times(Colour{0.5f, 1, 0.25f, 1}, p); }, 3},
        {"generator.checkerboard", "e.color1 = { 0.5, 1, 0.25, 1 }; e.xStep = 1; e.yStep = 1", teal, 0.5f,
         [](Colour p) { return Times(Colour{0.5f, 1, 0.25f, 1}, p); }, 3},
        // An effect that only reads the tint still sees the colour there.
        {"filter.color", "", orange, 1, [](Colour p) { return p; }, 2},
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

        const Colour out = Scaled(c.formula(Premultiplied(c.colour)), c.alpha);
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

// The picture follows the paint: a new colour, another effect, an effect
// that reads only the tint, and no effect at all.
TEST_F(EffectsOnColourFillsTest, ThePictureFollowsColourAndEffectChanges)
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
        {"", Color(26, 140, 204, 255)},
        {"fill:setFillColor(0.2, 0.6, 1)", Color(204, 102, 0, 255)},
        {"fill.fill.effect = 'generator.checkerboard'; fill.fill.effect.color1 = { 0.5, 1, 1, 1 }; "
         "fill.fill.effect.xStep = 1; fill.fill.effect.yStep = 1",
         Color(26, 153, 255, 255)},
        {"fill.fill.effect = 'filter.grayscale'", Color(139, 139, 139, 255)},
        {"fill.fill.effect = nil", Color(51, 153, 255, 255)},
        {"fill.fill.effect = 'filter.invert'; fill.fill.effect = 'filter.color'", Color(51, 153, 255, 255)},
        {"fill.fill.effect = 'filter.invert'; fill.fill.g = 0", Color(204, 255, 0, 255)},
    };
    for (const auto& s : steps)
    {
        ASSERT_TRUE(d.Run(s.step)) << s.step;
        d.RunFrames();
        const Color got = d.ReadPixels().At(16, 16);
        EXPECT_TRUE(got.Near(s.want, 2)) << "after '" << s.step << "': drawn " << got << ", expected " << s.want;
    }
}

// Every built-in filter that reads its picture draws on a colour fill what
// it draws on a one-pixel image of that colour in the same place (pattern
// kernels such as polkaDots scale with the picture's size).
TEST_F(EffectsOnColourFillsTest, EveryFilterSeesTheColourAsAnImageOfIt)
{
    d.WritePNG("orange.png", 1, 1, [](int, int) { return 0xE6733DFFu; });
    // Time-dependent effects draw differently in each frame; filter.color
    // draws the tint, which is white on an image.
    ASSERT_TRUE(d.Run(R"(
        skipped = { frostedGlass = true, wobble = true, color = true }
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
                shown = display.newImageRect('orange.png', 40, 40)
                shown.x, shown.y = 32, 32
            else
                shown = display.newRect(32, 32, 40, 40)
                shown:setFillColor(0xE6 / 255, 0x73 / 255, 0x3D / 255)
            end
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
                << ", image " << image.At(p[0], p[1]);
        }
    }
}

} // namespace
