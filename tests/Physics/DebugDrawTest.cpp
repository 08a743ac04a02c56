// The physics debug drawing: pixels of the "debug" and "hybrid" draw modes
// read back from a headless GL context over a black screen (fills at half
// colour and half alpha, outlines at full colour, colours by body state,
// bodies drawn where their objects are shown), and the primitives a chain
// and a touch joint give.
#include "tests/Physics/PhysicsGame.h"

#include "Physics/PhysicsDebugDraw.h"
#include "Physics/PhysicsWorld.h"

#include <box2d/b2_body.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Kel::Test::Color;
using Kel::Test::HeadlessGame;
using Kel::Test::PhysicsGame;
using Kel::Test::Pixels;

namespace {

// Four 40 x 40 bodies in a row, without gravity, at rest; the screen is
// 200 x 100 content units of one pixel each. Samples are taken 8 units up
// and left of a body's centre, away from its cross and outline.
const char kBodies[] =
    "physics = require 'physics'\n"
    "physics.start() physics.setGravity(0, 0)\n"
    "display.setDefault('background', 0, 0, 0)\n"
    "local function body(x, kind) local r = display.newRect(x, 30, 40, 40) physics.addBody(r, kind) return r end\n"
    "fixed = body(25, 'static')\n"
    "moving = body(75, 'kinematic')\n"
    "dynamic = body(125, 'dynamic')\n"
    "group = display.newGroup() group.x = -25 group.y = 40\n"
    "inGroup = display.newRect(200, 30, 40, 40) group:insert(inGroup) physics.addBody(inGroup, 'static')\n"
    "physics.setDrawMode('debug')\n";

Color Sample(const Pixels& px, int cx, int cy)
{
    return px.At(cx - 8, cy - 8);
}

TEST(PhysicsDebugDraw, ColoursByBodyStateOverBlack)
{
    HeadlessGame g(200, 100, Kel::Test::PixelContent(200, 100), kBodies);
    KEL_REQUIRE_HEADLESS_GAME(g);
    Pixels px = g.Redraw();
    struct Case
    {
        int x, y;
        Color expected;
        const char* what;
    };
    const Case awake[] = {
        { 25, 30, Color(63, 114, 63, 255), "static" },
        { 75, 30, Color(63, 63, 114, 255), "kinematic" },
        { 125, 30, Color(121, 95, 63, 255), "dynamic, awake" },
        // Shown at (175, 70): the group moved it; its body is at (200, 30).
        { 175, 70, Color(63, 114, 63, 255), "static in a moved group" },
        { 200, 30, Color(0, 0, 0, 255), "nothing where the grouped body is" },
    };
    for (const Case& c : awake)
    {
        EXPECT_TRUE(Sample(px, c.x, c.y).Near(c.expected, 2)) << c.what << ": " << Sample(px, c.x, c.y);
    }
    // The outline at full colour: the left edge of the static box.
    bool outline = false;
    for (int x = 3; x <= 7; ++x)
    {
        outline = outline || px.At(x, 30 - 8).Near(Color(127, 229, 127, 255), 2);
    }
    EXPECT_TRUE(outline) << px.At(4, 22) << px.At(5, 22) << px.At(6, 22);

    // Half a second at rest: the dynamic body sleeps and turns grey; every
    // frame draws though nothing in the tree changed.
    g.RunFrames(40);
    ASSERT_EQ("false", g.Eval("dynamic.isAwake"));
    px = g.ReadPixels();
    EXPECT_TRUE(Sample(px, 125, 30).Near(Color(70, 70, 70, 255), 2)) << Sample(px, 125, 30);
    g.Run("dynamic.isAwake = true");
    g.RunFrames(1);
    px = g.ReadPixels();
    EXPECT_TRUE(Sample(px, 125, 30).Near(Color(121, 95, 63, 255), 2)) << Sample(px, 125, 30);
}

TEST(PhysicsDebugDraw, HybridDrawsOverTheStageAndDebugHidesIt)
{
    HeadlessGame g(200, 100, Kel::Test::PixelContent(200, 100), kBodies);
    KEL_REQUIRE_HEADLESS_GAME(g);
    g.Run("physics.setDrawMode('hybrid')");
    Pixels px = g.Redraw();
    EXPECT_TRUE(Sample(px, 25, 30).Near(Color(191, 242, 191, 255), 2)) << Sample(px, 25, 30);

    g.Run("physics.setDrawMode('normal')");
    px = g.Redraw();
    EXPECT_EQ(Kel::Test::kWhite, Sample(px, 25, 30));

    // A released body is not drawn, though Box2D keeps it until the step.
    g.Run("physics.setDrawMode('debug') physics.pause() physics.removeBody(fixed)");
    px = g.Redraw();
    EXPECT_EQ(Kel::Test::kBlack, Sample(px, 25, 30));
    EXPECT_TRUE(Sample(px, 75, 30).Near(Color(63, 63, 114, 255), 2)) << Sample(px, 75, 30);
}

// Counts what the drawing asks for, drawing nothing.
class CountingDraw : public Kel::PhysicsDebugDraw
{
public:
    using Kel::PhysicsDebugDraw::PhysicsDebugDraw;

    void DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& color) override
    {
        segments.push_back(color);
    }
    void DrawCircle(const b2Vec2& center, float radius, const b2Color& color) override
    {
        circles.push_back(radius);
    }
    void DrawPoint(const b2Vec2& p, float size, const b2Color& color) override
    {
        points.push_back(color);
        pointSizes.push_back(size * GetScale());
    }
    void DrawSolidPolygon(const b2Vec2*, int32, const b2Color&) override { ++polygons; }
    void DrawTransform(const b2Transform&) override { ++crosses; }

    std::vector<b2Color> segments;
    std::vector<float> circles;
    std::vector<b2Color> points;
    std::vector<float> pointSizes;
    int polygons = 0;
    int crosses = 0;
};

TEST(PhysicsDebugDraw, AChainAndATouchJointGiveTheirPrimitives)
{
    PhysicsGame g(60, "physics.start() physics.setGravity(0, 0)\n"
                      "line = display.newRect(100, 100, 10, 10)\n"
                      "physics.addBody(line, 'static', { chain = { 0, 0, 30, 0, 60, 30, 90, 30, 120, 0 } })\n");
    CountingDraw chain(g.Display());
    chain.SetFlags(b2Draw::e_shapeBit);
    chain.DrawWorld(g.Owner(), nullptr);
    EXPECT_EQ(4u, chain.segments.size());
    ASSERT_EQ(5u, chain.circles.size());
    EXPECT_FLOAT_EQ(0.05f, chain.circles[0]);

    g.Run("box = display.newRect(200, 200, 20, 20) physics.addBody(box)\n"
          "touch = physics.newJoint('touch', box, 210, 200)");
    CountingDraw joints(g.Display());
    joints.SetFlags(b2Draw::e_jointBit);
    joints.DrawWorld(g.Owner(), nullptr);
    EXPECT_EQ(1u, joints.segments.size());
    ASSERT_EQ(2u, joints.points.size());
    for (size_t i = 0; i < joints.points.size(); ++i)
    {
        EXPECT_EQ(0.0f, joints.points[i].r);
        EXPECT_EQ(1.0f, joints.points[i].g);
        EXPECT_FLOAT_EQ(3.0f, joints.pointSizes[i]);
    }

    // A rope shows three segments: from each body to its anchor, and between.
    g.Run("touch:removeSelf() other = display.newRect(200, 260, 20, 20) physics.addBody(other)\n"
          "physics.newJoint('rope', box, other, 0, 0, 0, 0)");
    g.RunFrames(1);
    CountingDraw rope(g.Display());
    rope.SetFlags(b2Draw::e_jointBit);
    rope.DrawWorld(g.Owner(), nullptr);
    EXPECT_EQ(3u, rope.segments.size());
    g.Run("other:removeSelf()");
    g.RunFrames(1);

    // The world's own flags: a box and the chain, one cross each; the
    // ground body and a released body are not drawn.
    g.Run("gone = display.newRect(50, 50, 10, 10) physics.addBody(gone) physics.removeBody(gone)");
    CountingDraw all(g.Display());
    all.DrawWorld(g.Owner(), nullptr);
    EXPECT_EQ(1, all.polygons);
    EXPECT_EQ(2, all.crosses);
}

} // namespace
