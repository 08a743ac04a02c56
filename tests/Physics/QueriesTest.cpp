// Ray casts and region queries from Lua: hits on circles where the line
// meets the circle exactly, in every mode; reflected rays; misses; a ray of
// no length (Box2D asserts on one); a region listing a body once per
// fixture.
#include "tests/Physics/PhysicsGame.h"

#include <gtest/gtest.h>

#include <string>

using Kel::Test::Contains;
using Kel::Test::PhysicsGame;

namespace {

// Two circles on the line y = 100: A of radius 20 at x = 100, B of radius
// 30 at x = 200, and a ground body without fixtures.
class PhysicsQueries : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g.Run(R"lua(
            physics.start()
            physics.setGravity(0, 0)
            A = display.newCircle(100, 100, 20) physics.addBody(A, { radius = 20 })
            B = display.newCircle(200, 100, 30) physics.addBody(B, { radius = 30 })
            names = { [A] = "A", [B] = "B" }
            -- hits as "name x y nx ny fraction", rounded
            function show(hits)
                if hits == nil then return "nothing" end
                local out = {}
                for i, h in ipairs(hits) do
                    out[i] = string.format("%s %.3f %.3f %.3f %.3f %.4f", names[h.object] or "?", h.position.x,
                        h.position.y, h.normal.x, h.normal.y, h.fraction)
                end
                return table.concat(out, ", ")
            end
        )lua");
    }

    PhysicsGame g{60};
};

TEST_F(PhysicsQueries, RaysHitCirclesWhereTheLineMeetsThem)
{
    // Along y = 100 from x = 0 to 300: A's left side at 80, B's at 170.
    const std::string both = "A 80.000 100.000 -1.000 0.000 0.2667, B 170.000 100.000 -1.000 0.000 0.5667";
    struct Case { const char* mode; const char* hits; };
    const Case cases[] = {
        { "'sorted'", both.c_str() },
        { "nil", "A 80.000 100.000 -1.000 0.000 0.2667" },
        { "'closest'", "A 80.000 100.000 -1.000 0.000 0.2667" },
        { "'Any'", "A 80.000 100.000 -1.000 0.000 0.2667" }, // not "any": the closest
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.hits, g.Eval(std::string("show(physics.rayCast(0, 100, 300, 100, ") + c.mode + "))")) << c.mode;
    }
    // "any" stops at the first the engine reports, "unsorted" has both in
    // the engine's order.
    const std::string any = g.Eval("show(physics.rayCast(0, 100, 300, 100, 'any'))");
    EXPECT_TRUE(both.find(any) != std::string::npos && any.find(',') == std::string::npos) << any;
    const std::string unsorted = g.Eval("show(physics.rayCast(0, 100, 300, 100, 'unsorted'))");
    EXPECT_TRUE(unsorted == both || unsorted == "B 170.000 100.000 -1.000 0.000 0.5667, A 80.000 100.000 -1.000 0.000 0.2667")
        << unsorted;

    // A slanted ray against B: the exact intersection of the line with the
    // circle, its normal the radius there, the fraction along the segment.
    g.Run(R"lua(
        local x1, y1, x2, y2 = 120, 40, 260, 160
        local hit = physics.rayCast(x1, y1, x2, y2)[1]
        local dx, dy = x2 - x1, y2 - y1
        local fx, fy = x1 - 200, y1 - 100
        local a, b, c = dx * dx + dy * dy, 2 * (fx * dx + fy * dy), fx * fx + fy * fy - 30 * 30
        local t = (-b - math.sqrt(b * b - 4 * a * c)) / (2 * a)
        local px, py = x1 + t * dx, y1 + t * dy
        expectEq(hit.object, B, "object")
        expectNear(hit.position.x, px, 0.001, "x") expectNear(hit.position.y, py, 0.001, "y")
        expectNear(hit.normal.x, (px - 200) / 30, 0.001, "normal x")
        expectNear(hit.normal.y, (py - 100) / 30, 0.001, "normal y")
        expectNear(hit.fraction, t, 0.001 / math.sqrt(a), "fraction")
    )lua");

    // Misses, in every mode; a ray of no length is not cast at all.
    for (const char* mode : { "nil", "'any'", "'unsorted'", "'sorted'" })
    {
        EXPECT_EQ("nothing", g.Eval(std::string("show(physics.rayCast(0, 10, 300, 10, ") + mode + "))")) << mode;
        EXPECT_EQ("nothing", g.Eval(std::string("show(physics.rayCast(100, 100, 100, 100, ") + mode + "))")) << mode;
    }
    std::string log;
    EXPECT_EQ("nothing", g.Results("return show(physics.rayCast(0/0, 100, 300, 100))", &log));
    EXPECT_TRUE(Contains(log, "ERROR: test.lua:1: physics.rayCast() requires a finite number, got")) << log;
}

TEST_F(PhysicsQueries, RaysReflectOffTheSurface)
{
    // Straight down onto a floor whose normal is (0, -1): straight back up.
    EXPECT_EQ("0 -1", g.Results("return physics.reflectRay(50, 0, { position = { x = 50, y = 100 }, normal = { x = 0, y = -1 } })"));
    // At 45 degrees onto the same floor.
    EXPECT_EQ("true", g.Results(
        "local x, y = physics.reflectRay(0, 0, { position = { x = 100, y = 100 }, normal = { x = 0, y = -1 } })\n"
        "return math.abs(x - math.sqrt(0.5)) < 1e-6 and math.abs(y + math.sqrt(0.5)) < 1e-6"));
    // Off a real hit: the ray from the left bounces back to the left.
    EXPECT_EQ("-1 0", g.Results("return physics.reflectRay(0, 100, physics.rayCast(0, 100, 300, 100)[1])"));
    std::string log;
    EXPECT_EQ("", g.Results("return physics.reflectRay(0, 0, 5)", &log));
    EXPECT_TRUE(Contains(log, "physics.reflectRay() requires 3 parameters (number, number, table)")) << log;
}

TEST_F(PhysicsQueries, ARegionListsABodyOncePerFixture)
{
    g.Run("C = display.newRect(400, 400, 10, 10)\n"
          "physics.addBody(C, { radius = 5 }, { circle = { radius = 5, x = 15, y = 0 } })\n"
          "names[C] = 'C'");
    EXPECT_EQ("C C", g.Eval("(function(t) return names[t[1]] .. ' ' .. names[t[2]] end)(physics.queryRegion(380, 380, 430, 420))"));
    EXPECT_EQ("nil", g.Eval("(physics.queryRegion(0, 300, 50, 350))"));
    EXPECT_EQ("2", g.Eval("#physics.queryRegion(0, 0, 320, 200)"));
    // The corners are taken as given: the wrong way round finds nothing.
    EXPECT_EQ("nil", g.Eval("(physics.queryRegion(320, 200, 0, 0))"));
    std::string log;
    EXPECT_EQ("", g.Results("return physics.queryRegion(0, 0, 'x', 5)", &log));
    EXPECT_TRUE(Contains(log, "physics.queryRegion() requires 4 parameters (number, number, number, number)")) << log;
    // A body whose object is gone is never reported.
    g.Run("A:removeSelf()");
    EXPECT_EQ("1", g.Eval("#physics.queryRegion(0, 0, 320, 200)"));
    EXPECT_EQ("B", g.Eval("names[physics.rayCast(0, 100, 300, 100)[1].object]"));
}

} // namespace
