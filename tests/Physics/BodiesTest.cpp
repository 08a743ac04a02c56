// physics.addBody and physics.removeBody from Lua, checked on the Box2D
// bodies they make: every fixture kind with its defaults and conversions,
// the refusals with their messages (degenerate shapes never reach Box2D),
// what a raising argument leaves behind (nothing), how object and body stay
// in step, and chains that hold from both sides.
#include "tests/Physics/PhysicsGame.h"

#include "Physics/PhysicsWorld.h"

#include <box2d/b2_body.h>
#include <box2d/b2_chain_shape.h>
#include <box2d/b2_circle_shape.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_polygon_shape.h>
#include <box2d/b2_world.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using Kel::Test::Contains;
using Kel::Test::PhysicsGame;

namespace {

std::string Number(float v)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.4g", double(v) + 0.0); // no "-0"
    return text;
}

// "type; #index shape ... material" per fixture, in creation order.
std::string Describe(b2Body* body)
{
    if (!body)
    {
        return "no body";
    }
    static const char* const kTypes[] = { "static", "kinematic", "dynamic" };
    std::string out = kTypes[body->GetType()];
    std::vector<b2Fixture*> fixtures;
    for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext())
    {
        fixtures.insert(fixtures.begin(), f); // Box2D keeps the newest first
    }
    for (b2Fixture* f : fixtures)
    {
        out += "; #" + std::to_string(f->GetUserData().pointer) + " ";
        const b2Shape* shape = f->GetShape();
        if (const b2CircleShape* c = dynamic_cast<const b2CircleShape*>(shape))
        {
            out += "circle r" + Number(c->m_radius) + " at " + Number(c->m_p.x) + " " + Number(c->m_p.y);
        }
        else if (const b2PolygonShape* p = dynamic_cast<const b2PolygonShape*>(shape))
        {
            float hx = 0, hy = 0;
            for (int i = 0; i < p->m_count; ++i)
            {
                hx = std::max(hx, std::abs(p->m_vertices[i].x - p->m_centroid.x));
                hy = std::max(hy, std::abs(p->m_vertices[i].y - p->m_centroid.y));
            }
            out += "polygon " + std::to_string(p->m_count) + " half " + Number(hx) + " " + Number(hy) + " at "
                + Number(p->m_centroid.x) + " " + Number(p->m_centroid.y);
        }
        else if (const b2ChainShape* ch = dynamic_cast<const b2ChainShape*>(shape))
        {
            // A loop repeats its first vertex at the end.
            const bool loop = ch->m_count > 2 && ch->m_vertices[0] == ch->m_vertices[ch->m_count - 1];
            out += (loop ? "loop " : "chain ") + std::to_string(loop ? ch->m_count - 1 : ch->m_count);
        }
        out += " d" + Number(f->GetDensity()) + " f" + Number(f->GetFriction()) + " b" + Number(f->GetRestitution());
        if (f->IsSensor())
        {
            out += " sensor";
        }
        const b2Filter& filter = f->GetFilterData();
        if (filter.categoryBits != 1 || filter.maskBits != 0xFFFF || filter.groupIndex != 0)
        {
            out += " filter " + std::to_string(filter.categoryBits) + " " + std::to_string(filter.maskBits) + " "
                + std::to_string(filter.groupIndex);
        }
    }
    return out;
}

struct BodyCase
{
    const char* chunk;      // makes the global `o` and gives it a body
    const char* body;       // Describe of its body
    const char* log;        // a line the chunk logs, or ""
};

class PhysicsBodies : public ::testing::Test
{
protected:
    void SetUp() override { g.Run("physics.start()"); }

    void Expect(const BodyCase& c)
    {
        std::string log;
        EXPECT_EQ("true", g.Results(c.chunk, &log)) << c.chunk;
        EXPECT_EQ(c.body, Describe(g.Body("o"))) << c.chunk;
        if (c.log[0])
        {
            EXPECT_TRUE(Contains(log, c.log)) << c.chunk << "\nlogged: " << log;
        }
        else
        {
            EXPECT_FALSE(Contains(log, "ERROR")) << c.chunk << "\nlogged: " << log;
        }
        g.Run("o:removeSelf() o = nil");
    }

    PhysicsGame g{60};
};

TEST_F(PhysicsBodies, FixturesTakeTheirShapesMaterialsAndIndices)
{
    const BodyCase cases[] = {
        { "o = display.newRect(10, 10, 100, 50) return physics.addBody(o)",
          "dynamic; #1 polygon 4 half 1.667 0.8333 at 0 0 d0.01 f0.3 b0.5", "" },
        // Absent keys of a fixture table read as 0.
        { "o = display.newRect(10, 10, 100, 50) return physics.addBody(o, {})",
          "dynamic; #1 polygon 4 half 1.667 0.8333 at 0 0 d0.01 f0 b0", "" },
        { "o = display.newRect(10, 10, 100, 50) return physics.addBody(o, 'static', { density = 2 }, { radius = 15 })",
          "static; #1 polygon 4 half 1.667 0.8333 at 0 0 d2 f0 b0; #2 circle r0.5 at 0 0 d0.01 f0 b0", "" },
        { "o = display.newRect(10, 10, 100, 50) return physics.addBody(o, 'kinematic', { density = -1, friction = -1, bounce = 0.2, isSensor = 1 })",
          "kinematic; #1 polygon 4 half 1.667 0.8333 at 0 0 d0.01 f0.3 b0.2 sensor", "" },
        { "o = display.newRect(10, 10, 100, 50) return physics.addBody(o, 'Static')",
          "dynamic; #1 polygon 4 half 1.667 0.8333 at 0 0 d0.01 f0.3 b0.5", "" },
        // The anchor offset puts the shape over the displayed rectangle.
        { "o = display.newRect(10, 10, 60, 60) o.anchorX, o.anchorY = 0, 0 return physics.addBody(o)",
          "dynamic; #1 polygon 4 half 1 1 at 1 1 d0.01 f0.3 b0.5", "" },
        { "o = display.newRect(10, 10, 60, 60) o.anchorX, o.anchorY = 0, 0 "
          "return physics.addBody(o, { circle = { radius = 30, x = 3, y = 6 } }, { radius = 15 })",
          "dynamic; #1 circle r1 at 0.1 0.2 d0.01 f0 b0; #2 circle r0.5 at 1 1 d0.01 f0 b0", "" },
        { "o = display.newRect(0, 0, 10, 10) return physics.addBody(o, { circle = { radius = -10 } })",
          "dynamic; #1 circle r0.0625 at 0 0 d0.01 f0 b0", "" },
        { "o = display.newRect(0, 0, 10, 10) return physics.addBody(o, { box = { halfWidth = 30, halfHeight = 15, x = 30, y = 0, angle = 90 } })",
          "dynamic; #1 polygon 4 half 0.5 1 at 1 0 d0.01 f0 b0", "" },
        { "o = display.newRect(0, 0, 10, 10) return physics.addBody(o, { filter = { categoryBits = 2, maskBits = 65541.7, groupIndex = -3 } })",
          "dynamic; #1 polygon 4 half 0.1667 0.1667 at 0 0 d0.01 f0 b0 filter 2 5 -3", "" },
        // Only the first 8 vertices of a shape count.
        { "local v = {} for i = 0, 9 do local a = i * math.pi / 5 v[#v + 1] = 60 * math.cos(a) v[#v + 1] = 60 * math.sin(a) end "
          "o = display.newRect(0, 0, 10, 10) return physics.addBody(o, { shape = v })",
          "dynamic; #1 polygon 8 half 2.14 2.095 at -0.1399 0.1926 d0.01 f0 b0", "" },
        { "o = display.newRect(0, 0, 10, 10) return physics.addBody(o, { shape = { 0, 0, 30, 30, 60, 60 } })",
          "dynamic", "ERROR: test.lua:1: physics.addBody() of a \"shape\" with no area, or nearly no area, has been rejected." },
        { "o = display.newRect(0, 0, 10, 10) return physics.addBody(o, { shape = { 0, 0, 30, 0 } }, { radius = 3 })",
          "dynamic; #1 circle r0.1 at 0 0 d0.01 f0 b0", "physics.addBody() with a \"shape\" requires at least 3 vertices." },
        // Points closer than 0.05 m to an earlier one are welded away.
        { "o = display.newRect(0, 0, 10, 10) return physics.addBody(o, { shape = { 0, 0, 30, 0, 30, 1 } })",
          "dynamic", "physics.addBody() of a \"shape\" with no area, or nearly no area, has been rejected." },
        { "o = display.newRect(0, 0, 10, 10) return physics.addBody(o, { chain = { 0, 0, 30, 0 } })",
          "dynamic; #1 chain 2 d0.01 f0 b0", "" },
        { "o = display.newRect(0, 0, 10, 10) return physics.addBody(o, { chain = { 0, 0, 30, 0 }, connectFirstAndLastChainVertex = true })",
          "dynamic", "physics.addBody() with a \"chain\" requires at least 3 vertices." },
        { "o = display.newRect(0, 0, 10, 10) return physics.addBody(o, { chain = { 0, 0, 30, 0 }, connectFirstAndLastChainVertex = 'true' })",
          "dynamic; #1 chain 2 d0.01 f0 b0", "" },
        { "o = display.newRect(0, 0, 10, 10) return physics.addBody(o, { chain = { 0, 0, 30, 0, 30, 30 }, connectFirstAndLastChainVertex = true })",
          "dynamic; #1 loop 3 d0.01 f0 b0", "" },
        // Vertices closer than Box2D's 0.005 m go, the loop's closing pair too.
        { "o = display.newRect(0, 0, 10, 10) return physics.addBody(o, { chain = { 0, 0, 0.1, 0, 30, 0, 30, 0, 60, 5, 60.05, 5 } })",
          "dynamic; #1 chain 3 d0.01 f0 b0", "" },
        { "o = display.newRect(0, 0, 10, 10) return physics.addBody(o, { chain = { 0, 0, 30, 0, 30, 30, 0, 30, 0, 0.1 }, connectFirstAndLastChainVertex = true })",
          "dynamic; #1 loop 4 d0.01 f0 b0", "" },
        { "o = display.newRect(0, 0, 10, 10) return physics.addBody(o, { chain = { 0, 0, 0.1, 0.1 } })",
          "dynamic", "physics.addBody() with a \"chain\" requires at least 3 vertices." },
        // A dynamic body's box, given or the default one, needs half
        // extents above 0.0025 m; a static body takes one without area, but
        // none of negative extents.
        { "o = display.newRect(0, 0, 10, 10) return physics.addBody(o, { box = { halfWidth = 0.07, halfHeight = 30 } })",
          "dynamic", "physics.addBody() of a \"box\" with no area, or nearly no area, has been rejected." },
        { "o = display.newGroup() return physics.addBody(o)",
          "dynamic", "physics.addBody() of a \"box\" with no area, or nearly no area, has been rejected." },
        { "o = display.newRect(0, 0, 10, 0) return physics.addBody(o, 'static')",
          "static; #1 polygon 4 half 0.1667 0 at 0 0 d0.01 f0.3 b0.5", "" },
        { "o = display.newRect(0, 0, 10, 10) return physics.addBody(o, 'static', { box = { halfWidth = -5, halfHeight = 5 } })",
          "static", "physics.addBody() of a \"box\" with no area, or nearly no area, has been rejected." },
        // Lines: static chains through their points with a table; without
        // one, boxes of their bounds (the stroke's width included).
        { "o = display.newLine(0, 0, 30, 0, 60, 30) return physics.addBody(o, 'dynamic', {})",
          "static; #1 chain 3 d0.01 f0 b0", "" },
        { "o = display.newLine(0, 0, 30, 20) return physics.addBody(o)",
          "dynamic; #1 polygon 4 half 0.5667 0.4 at 0 0 d0.01 f0.3 b0.5", "" },
        // A static polygon object: a loop through its vertices.
        { "o = display.newPolygon(0, 0, { 0, -30, 30, 30, -30, 30 }) return physics.addBody(o, 'static', { friction = 1 })",
          "static; #1 loop 3 d0.01 f1 b0", "" },
        { "o = display.newPolygon(0, 0, { 0, -30, 30, 30, -30, 30 }) return physics.addBody(o, { friction = 1 })",
          "dynamic; #1 polygon 4 half 1 1 at 0 0 d0.01 f1 b0", "" },
    };
    for (const BodyCase& c : cases)
    {
        Expect(c);
    }
}

TEST_F(PhysicsBodies, NumbersBox2DCannotTakeAreRefused)
{
    const BodyCase cases[] = {
        { "o = display.newRect(0, 0, 10, 10) return physics.addBody(o, { density = 0/0, friction = 1/0, bounce = 0.5 })",
          "dynamic; #1 polygon 4 half 0.1667 0.1667 at 0 0 d0.01 f0.3 b0.5", "ERROR: test.lua:1: physics.addBody() requires a finite density, got" },
        { "o = display.newRect(0, 0, 10, 10) return physics.addBody(o, { filter = { maskBits = 0/0 } })",
          "dynamic; #1 polygon 4 half 0.1667 0.1667 at 0 0 d0.01 f0 b0", "physics.addBody() requires a finite filter.maskBits" },
        { "o = display.newRect(0, 0, 10, 10) return physics.addBody(o, { radius = 1/0 }, { circle = { radius = 5, x = 0/0 } })",
          "dynamic", "physics.addBody() of a \"circle\" requires finite numbers" },
        { "o = display.newRect(0, 0, 10, 10) return physics.addBody(o, { box = { halfWidth = 5, halfHeight = 5, angle = 1/0 } })",
          "dynamic", "physics.addBody() of a \"box\" requires finite numbers" },
        { "o = display.newRect(0, 0, 10, 10) return physics.addBody(o, { shape = { 0, 0, 30, 0, 0/0, 30 } })",
          "dynamic", "physics.addBody() of a \"shape\" requires finite numbers" },
        { "o = display.newRect(0, 0, 10, 10) return physics.addBody(o, { chain = { 0, 0, 1e39, 0 } })",
          "dynamic", "physics.addBody() of a \"chain\" requires finite numbers" },
        // Shapes that lose their rotational inertia to rounding, so far from
        // the body's origin for their size, or that weigh more than a float
        // holds: Box2D would divide by 0 (and asserts), a static body too
        // once it turns dynamic.
        { "o = display.newRect(0, 0, 10, 10) return physics.addBody(o, 'static', { circle = { radius = 0.0001, x = 3000, y = 3000 } }, { radius = 5 })",
          "static; #1 circle r0.1667 at 0 0 d0.01 f0 b0",
          "physics.addBody() of a \"circle\" whose mass Box2D cannot take (too small for its distance from the body's origin, or too large) has been rejected." },
        { "o = display.newRect(0, 0, 10, 10) return physics.addBody(o, { shape = { 30000, 30000, 30002, 30000, 30000, 30002 }, density = 1 })",
          "dynamic", "physics.addBody() of a \"shape\" whose mass Box2D cannot take" },
        { "o = display.newRect(0, 0, 3000, 3000) return physics.addBody(o, { density = 3e38 })",
          "dynamic", "physics.addBody() of a \"box\" whose mass Box2D cannot take" },
    };
    for (const BodyCase& c : cases)
    {
        Expect(c);
    }
    g.Run("o = display.newRect(0, 0, 10, 10) physics.addBody(o, 'static', { radius = 5 }) o.bodyType = 'dynamic'");
    EXPECT_GT(g.Body("o")->GetInertia(), 0.0f);

    // A position that is not finite in metres: no body at all.
    const int before = g.BodyCount();
    std::string log;
    EXPECT_EQ("false", g.Results("physics.setScale(1e-38) o = display.newRect(1e3, 0, 10, 10) return physics.addBody(o)", &log));
    EXPECT_TRUE(Contains(log, "physics.addBody() requires an object at a finite position in metres")) << log;
    EXPECT_EQ(before, g.BodyCount());
}

TEST_F(PhysicsBodies, ARaisingFixtureArgumentLeavesNoBodyBehind)
{
    EXPECT_EQ("false test.lua:2: bad argument #4 to 'addBody' (table expected, got number)", g.Results(
        "o = display.newRect(0, 0, 10, 10)\n"
        "return pcall(function() return physics.addBody(o, 'static', { radius = 5 }, 42) end)"));
    EXPECT_EQ(0, g.BodyCount());
    EXPECT_EQ("nil", g.Eval("o.bodyType"));
    // The object can get a body afterwards.
    EXPECT_EQ("true static", g.Results("return physics.addBody(o, 'static'), o.bodyType"));

    // A fixture table whose metamethod stops the world or removes the
    // object: the world stays, the body is made for the object as it is.
    std::string log;
    EXPECT_EQ("true", g.Results(
        "p = display.newRect(0, 0, 10, 10)\n"
        "local t = setmetatable({}, { __index = function(t, k) physics.stop() return nil end })\n"
        "return physics.addBody(p, t)", &log));
    EXPECT_TRUE(Contains(log, "physics.stop() cannot be called when the world is locked")) << log;
    EXPECT_EQ(2, g.BodyCount());
}

// A dynamic body left without a fixture weighs one kilogram and falls.
TEST_F(PhysicsBodies, ADynamicBodyWithoutFixturesStillFalls)
{
    EXPECT_EQ("true 1", g.Results("o = display.newRect(0, 0, 10, 10)\n"
                                  "return physics.addBody(o, { shape = { 0, 0, 30, 0 } }), o.mass"));
    g.RunFrames(10);
    EXPECT_EQ("true", g.Results("return o.y > 0"));
}

TEST_F(PhysicsBodies, RemovingABodyOrItsObjectReleasesTheBodyAfterTheNextStep)
{
    std::string log;
    EXPECT_EQ("false", g.Results("return physics.removeBody(display.newRect(0, 0, 1, 1))", &log));
    EXPECT_TRUE(Contains(log, "WARNING: test.lua:1: physics.removeBody() given a display object that is not a physics object")) << log;
    EXPECT_EQ("false", g.Results("return physics.removeBody(nil)"));

    g.Run("a = display.newRect(0, 0, 10, 10) physics.addBody(a)\n"
          "b = display.newRect(50, 0, 10, 10) physics.addBody(b)\n"
          "group = display.newGroup() c = display.newRect(100, 0, 10, 10) group:insert(c) physics.addBody(c)");
    ASSERT_EQ(3, g.BodyCount());
    EXPECT_EQ("true nil nil", g.Results("return physics.removeBody(a), a.bodyType, a.applyForce"));
    g.Run("b:removeSelf() group:removeSelf()");
    // The bodies still count for one step, then go; c's goes once its
    // object is deleted with the removed group.
    EXPECT_EQ(3, g.BodyCount());
    g.RunFrames(40);
    EXPECT_EQ(0, g.BodyCount());
    EXPECT_EQ("true", g.Results("return physics.addBody(a)"));

    // physics.stop() takes every body away; objects stay where they are.
    g.Run("a.x = 33 physics.stop()");
    EXPECT_EQ("33 nil", g.Results("return a.x, a.isAwake"));
}

TEST_F(PhysicsBodies, MovingAnObjectMovesItsBodyInLocalCoordinates)
{
    g.Run("physics.setGravity(0, 0)\n"
          "group = display.newGroup()\n"
          "o = display.newRect(30, 60, 10, 10)\n"
          "group:insert(o)\n"
          "physics.addBody(o)");
    b2Body* body = g.Body("o");
    g.RunFrames(40); // asleep by now
    ASSERT_FALSE(body->IsAwake());
    g.Run("o.x = 90 o.rotation = 90");
    EXPECT_TRUE(body->IsAwake());
    EXPECT_FLOAT_EQ(3.0f, body->GetPosition().x);
    EXPECT_FLOAT_EQ(2.0f, body->GetPosition().y);
    EXPECT_NEAR(1.5707964f, body->GetAngle(), 1e-6);
    g.Run("o:translate(-30, 30)");
    EXPECT_FLOAT_EQ(2.0f, body->GetPosition().x);
    EXPECT_FLOAT_EQ(3.0f, body->GetPosition().y);

    // The group's own move leaves the body where it is: positions are the
    // object's local coordinates.
    g.Run("group.x = 100");
    g.RunFrames(1);
    EXPECT_EQ("60 90", g.Results("return o.x, o.y"));
    EXPECT_FLOAT_EQ(2.0f, body->GetPosition().x);

    // Scaling changes neither the body nor its fixtures.
    const float radius = body->GetFixtureList()->GetShape()->m_radius;
    g.Run("o.xScale = 3");
    EXPECT_EQ(radius, body->GetFixtureList()->GetShape()->m_radius);
}

// Box2D 2.4.1's chain edges are one-sided: a ground drawn right to left
// would let bodies fall through. The engine's chains hold from both sides.
TEST_F(PhysicsBodies, ChainsHoldFromBothSides)
{
    g.Run("ground = display.newRect(0, 0, 1, 1)\n"
          "physics.addBody(ground, 'static', { chain = { 300, 300, 20, 300 } })\n"
          "line = display.newLine(20, 200, 300, 200)\n"
          "physics.addBody(line, {})\n"
          "fall = display.newCircle(100, 250, 10) physics.addBody(fall, { radius = 10 })\n"
          "rise = display.newCircle(200, 250, 10) physics.addBody(rise, { radius = 10 })\n"
          "rise.gravityScale = -1\n"
          "box = display.newRect(250, 250, 20, 20) physics.addBody(box)");
    g.RunFrames(120);
    EXPECT_NEAR(300.0 - 10.0 - 0.3, g.Number("fall.y"), 0.5);
    EXPECT_NEAR(200.0 + 10.0 + 0.3, g.Number("rise.y"), 0.5);
    EXPECT_NEAR(300.0 - 10.0 - 0.6, g.Number("box.y"), 0.5);
}

} // namespace
