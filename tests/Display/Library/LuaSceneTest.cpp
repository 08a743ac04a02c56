// A scene built by a Lua script (shapes, a line, a polygon, a mesh and an
// image; groups with rotation and alpha; anchors; both positioning modes)
// against a CPU rasterisation whose transforms are worked out here from the
// values the script used, not taken from the engine.
#include "tests/Support/HeadlessGame.h"
#include "tests/Display/Paths/ShapeReference.h"

#include "Display/Objects/DisplayDefaults.h"
#include "Display/Objects/DisplayObject.h"
#include "Display/Objects/GroupObject.h"
#include "Display/Objects/StageObject.h"
#include "Display/Scene/Display.h"
#include "Lua/LuaProxy.h"
#include "Runtime/Runtime.h"

#include <gtest/gtest.h>

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

#include <cmath>
#include <functional>

using namespace KelTest;
using Kel::Test::HeadlessGame;
using Kel::Test::PixelContent;

namespace {

const double kPi = 3.14159265358979323846;

// Content units are the display's pixels; v1 asks for graphicsCompatibility 1.
std::string Content(int size, bool v1)
{
    return PixelContent(size, size, v1 ? "graphicsCompatibility = 1" : "");
}

// A 2D placement: local point -> parent point is rotate by degrees, then
// translate; a chain of them maps an object's points to content.
struct Place
{
    double x, y, degrees;
};

// The figure of a region given in its object's own coordinates, placed by
// the chain (outermost first); colour and cumulative alpha as drawn.
Figure Make(std::function<bool(double, double)> inside, std::vector<Place> chain, RefColor color, double alpha)
{
    Figure f;
    f.inside = [inside, chain](double x, double y) {
        // Content -> local: undo the placements from the outermost in.
        for (const Place& p : chain)
        {
            const double dx = x - p.x, dy = y - p.y;
            const double r = -p.degrees * kPi / 180;
            x = dx * std::cos(r) - dy * std::sin(r);
            y = dx * std::sin(r) + dy * std::cos(r);
        }
        return inside(x, y);
    };
    f.color = color;
    f.alpha = uint8_t(alpha * 255);
    return f;
}

std::function<bool(double, double)> Box(double x0, double y0, double x1, double y1)
{
    return [=](double x, double y) { return InRect(x, y, x0, y0, x1, y1); };
}

TEST(LuaScene, MatchesAnIndependentRasterisation)
{
    HeadlessGame g(200, 200, Content(200, false));
    KEL_REQUIRE_HEADLESS_GAME(g);
    g.WritePNG("magenta.png", 16, 16, 0xff00ffffu);
    std::string log;
    ASSERT_EQ("", g.Try(R"(
        local a = display.newRect(50, 40, 60, 30)
        a:setFillColor(1, 0, 0)
        a.rotation = 30
        a.alpha = 0.5

        local c = display.newCircle(150, 45, 25)
        c:setFillColor(0, 1, 0)

        local group = display.newGroup()
        group.x, group.y = 100, 130
        group.rotation = -20
        group.alpha = 0.8

        local b = display.newRect(group, 0, 0, 50, 20)
        b:setFillColor(0, 0, 1)
        b.anchorX, b.anchorY = 0, 1

        local p = display.newPolygon(group, -40, 0, { 0, -15, 15, 15, -15, 15 })
        p:setFillColor(1, 1, 0)

        local line = display.newLine(10, 185, 190, 185)
        line:setStrokeColor(1, 1, 1)
        line.strokeWidth = 6

        local m = display.newMesh(170, 120, { mode = "triangles", vertices = { -15, -15, 15, -15, 0, 15 } })
        m:setFillColor(0, 1, 1)

        local img = display.newImageRect("magenta.png", 24, 24)
        img.x, img.y = 30, 120
        img.rotation = 45
    )", &log)) << log;
    Kel::Test::Pixels px = g.Redraw();

    std::vector<Figure> figures;
    figures.push_back(Make(Box(-30, -15, 30, 15), { { 50, 40, 30 } }, { 255, 0, 0, 255 }, 0.5));
    figures.push_back(Make([](double x, double y) { return x * x + y * y <= 25.0 * 25.0; }, { { 150, 45, 0 } },
                           { 0, 255, 0, 255 }, 1));
    // Anchored at its bottom-left corner: the rect spans x 0..50, y -20..0
    // of the group.
    figures.push_back(Make(Box(0, -20, 50, 0), { { 100, 130, -20 } }, { 0, 0, 255, 255 }, 0.8));
    // The triangle's bounding box is centred on its position.
    const std::vector<Pt> triangle = { { -40, -15 }, { -25, 15 }, { -55, 15 } };
    figures.push_back(Make([triangle](double x, double y) { return InPolygon(x, y, triangle); },
                           { { 100, 130, -20 } }, { 255, 255, 0, 255 }, 0.8));
    figures.push_back(Make(Box(10, 182, 190, 188), {}, { 255, 255, 255, 255 }, 1));
    const std::vector<Pt> mesh = { { 155, 105 }, { 185, 105 }, { 170, 135 } };
    figures.push_back(Make([mesh](double x, double y) { return InPolygon(x, y, mesh); }, {}, { 0, 255, 255, 255 }, 1));
    figures.push_back(Make(Box(-12, -12, 12, 12), { { 30, 120, 45 } }, { 255, 0, 255, 255 }, 1));

    const Comparison c = CompareWithReference(px.bytes.data(), px.width, px.height, 1.0, figures);
    EXPECT_GT(c.compared, 30000);
    EXPECT_EQ(0, c.mismatched) << c.report;
}

// In graphics-compatibility-1 mode rects and images are placed by their
// top-left corner and colours are bytes; circles still by their centre.
TEST(LuaScene, CompatibilityModePlacesByTheTopLeftCorner)
{
    HeadlessGame g(120, 120, Content(120, true));
    KEL_REQUIRE_HEADLESS_GAME(g);
    g.WritePNG("blue.png", 20, 10, 0x0000ffffu);
    std::string log;
    ASSERT_EQ("", g.Try(R"(
        local r = display.newRect(10, 20, 40, 20)
        r:setFillColor(255, 0, 0)
        local img = display.newImage("blue.png", 70, 10)
        local c = display.newCircle(60, 80, 15)
        c:setFillColor(0, 255, 0, 128)
    )", &log)) << log;
    Kel::Test::Pixels px = g.Redraw();

    std::vector<Figure> figures;
    figures.push_back(Make(Box(10, 20, 50, 40), {}, { 255, 0, 0, 255 }, 1));
    figures.push_back(Make(Box(70, 10, 90, 20), {}, { 0, 0, 255, 255 }, 1));
    figures.push_back(Make([](double x, double y) { return (x - 60) * (x - 60) + (y - 80) * (y - 80) <= 225; }, {},
                           { 0, 255, 0, 128 }, 1));
    const Comparison c = CompareWithReference(px.bytes.data(), px.width, px.height, 1.0, figures);
    EXPECT_GT(c.compared, 12000);
    EXPECT_EQ(0, c.mismatched) << c.report;
}

// Particles show their texture: a particle over a texture red on its left
// half and blue on its right draws both colours where they belong.
TEST(LuaScene, ParticlesDrawTheirTexture)
{
    HeadlessGame g(120, 120, Content(120, false));
    KEL_REQUIRE_HEADLESS_GAME(g);
    std::vector<uint8_t> halves(32 * 32 * 4);
    for (int y = 0; y < 32; ++y)
    {
        for (int x = 0; x < 32; ++x)
        {
            uint8_t* p = &halves[(size_t(y) * 32 + x) * 4];
            p[0] = x < 16 ? 255 : 0;
            p[2] = x < 16 ? 0 : 255;
            p[3] = 255;
        }
    }
    g.WritePNG("halves.png", 32, 32, halves);
    std::string log;
    ASSERT_EQ("", g.Try(R"(
        local e = display.newEmitter({ textureFileName = "halves.png", maxParticles = 60, particleLifespan = 1,
            speed = 0, startParticleSize = 80, finishParticleSize = 80,
            startColorRed = 1, startColorGreen = 1, startColorBlue = 1, startColorAlpha = 1,
            finishColorRed = 1, finishColorGreen = 1, finishColorBlue = 1, finishColorAlpha = 1,
            blendFuncSource = 1, blendFuncDestination = 771, emitterType = 0, duration = -1 })
        e.x, e.y = 60, 60
    )", &log)) << log;
    for (int i = 0; i < 10; ++i)
    {
        g.RunFrames();
    }
    Kel::Test::Pixels px = g.Redraw();
    EXPECT_EQ(Kel::Test::Color(255, 0, 0, 255), px.At(40, 60));
    EXPECT_EQ(Kel::Test::Color(0, 0, 255, 255), px.At(80, 60));
}

} // namespace
