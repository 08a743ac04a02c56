// The inner part of a stroke lies inside the outline whichever way the
// outline's points run: polygons and meshes given clockwise and
// counter-clockwise (on screen) by a game, stroked 6 inside and 1 outside.
#include "tests/Support/HeadlessGame.h"

#include <gtest/gtest.h>

#include <string>

using Kel::Test::Color;
using Kel::Test::HeadlessGame;
using Kel::Test::PixelContent;

namespace
{

const Color kBackground(0, 0, 0, 255);
const Color kFill(255, 0, 0, 255);
const Color kStroke(0, 255, 0, 255);

// Each makes `shape`, a 40 x 40 square centred on (50, 50): its edges are
// x = 30, x = 70, y = 30 and y = 70 on screen.
struct Shape
{
    const char* what;
    const char* make;
};

const Shape kShapes[] = {
    {"a polygon, counter-clockwise", "shape = display.newPolygon(50, 50, { 0, 0, 0, 40, 40, 40, 40, 0 })"},
    {"a polygon, clockwise", "shape = display.newPolygon(50, 50, { 0, 0, 40, 0, 40, 40, 0, 40 })"},
    {"a triangle mesh, counter-clockwise",
     "shape = display.newMesh(50, 50, { mode = 'triangles', "
     "vertices = { 0, 0, 0, 40, 40, 40,  0, 0, 40, 40, 40, 0 } })"},
    {"a triangle mesh, clockwise",
     "shape = display.newMesh(50, 50, { mode = 'triangles', "
     "vertices = { 0, 0, 40, 0, 40, 40,  0, 0, 40, 40, 0, 40 } })"},
    {"a fan mesh, clockwise",
     "shape = display.newMesh(50, 50, { mode = 'fan', vertices = { 0, 0, 40, 0, 40, 40, 0, 40 } })"},
};

// Pixel centres 3.5 inside each edge (in the inner band), 3.5 outside
// (beyond the outer one), and the middle.
struct Probe
{
    int x, y;
    Color want;
};

const Probe kProbes[] = {
    {33, 50, kStroke},     {66, 50, kStroke},     {50, 33, kStroke},     {50, 66, kStroke},
    {26, 50, kBackground}, {73, 50, kBackground}, {50, 26, kBackground}, {50, 73, kBackground},
    {50, 50, kFill},
};

TEST(InnerStroke, LiesInsideTheOutlineWhateverItsWinding)
{
    HeadlessGame d(100, 100, PixelContent(100, 100));
    KEL_REQUIRE_HEADLESS_GAME(d);
    for (const Shape& shape : kShapes)
    {
        ASSERT_TRUE(d.Run("if shape then shape:removeSelf() end " + std::string(shape.make) + R"(
            shape:setFillColor(1, 0, 0)
            shape:setStrokeColor(0, 1, 0)
            shape.strokeWidth = 2
            shape.innerStrokeWidth = 6
        )")) << shape.what;
        d.RunFrames();
        const Kel::Test::Pixels px = d.ReadPixels();
        for (const Probe& p : kProbes)
        {
            EXPECT_EQ(p.want, px.At(p.x, p.y)) << shape.what << " at (" << p.x << ", " << p.y << ")";
        }

        // The outline's bounds grown by the outer width; nothing is drawn
        // outside them.
        EXPECT_EQ("29 29 71 71", d.Eval("shape.contentBounds.xMin .. ' ' .. shape.contentBounds.yMin .. ' ' .. "
                                        "shape.contentBounds.xMax .. ' ' .. shape.contentBounds.yMax"))
            << shape.what;
        const int outside = px.Count(0, 0, 100, 29, kBackground) + px.Count(0, 71, 100, 100, kBackground)
            + px.Count(0, 29, 29, 71, kBackground) + px.Count(71, 29, 100, 71, kBackground);
        EXPECT_EQ(100 * 29 * 2 + 29 * 42 * 2, outside) << shape.what << ": drawn outside the content bounds";
    }
}

} // namespace
