// Image outlines split into convex polygons: validation answers 0, 1, 2 or
// 3; the pieces tile the outline without duplicated vertices; a body made
// from an outline (density 1) weighs its area, also where a piece has more
// than 8 points (a round image) or the outline comes from a scaled image.
#include "tests/Physics/PhysicsGame.h"

#include "Physics/OutlineSeparator.h"

#include <box2d/b2_body.h>
#include <box2d/b2_fixture.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using Kel::OutlineSeparator;
using Kel::Test::PhysicsGame;

namespace {

typedef OutlineSeparator::Polygon Polygon;

Polygon Points(std::initializer_list<float> xy)
{
    Polygon out;
    for (auto it = xy.begin(); it != xy.end(); it += 2)
    {
        out.emplace_back(*it, *(it + 1));
    }
    return out;
}

float Area(const Polygon& p)
{
    float area = 0;
    for (size_t i = 0; i < p.size(); ++i)
    {
        const b2Vec2& a = p[i];
        const b2Vec2& b = p[(i + 1) % p.size()];
        area += a.x * b.y - b.x * a.y;
    }
    return area / 2;
}

// The vertices of a regular pentagon, every second one in turn.
Polygon Pentagram()
{
    Polygon out;
    for (int i = 0; i < 5; ++i)
    {
        const double a = 2 * M_PI * (2 * i % 5) / 5;
        out.emplace_back(float(10 * std::cos(a)), float(10 * std::sin(a)));
    }
    return out;
}

// In the engine's y-down coordinates these turn clockwise on the screen.
const Polygon kSquare = Points({ 0, 0, 10, 0, 10, 10, 0, 10 });
const Polygon kL = Points({ 0, 0, 60, 0, 60, 20, 20, 20, 20, 60, 0, 60 });

TEST(OutlineSeparator, ValidationTellsCrossingFromWinding)
{
    struct Case { Polygon points; int expected; const char* what; };
    const Case cases[] = {
        { Polygon(), 0, "empty" },
        { kSquare, 0, "convex, turning the right way" },
        { kL, 0, "concave, turning the right way" },
        { Polygon(kSquare.rbegin(), kSquare.rend()), 2, "turning the wrong way" },
        { Points({ 5, 5 }), 2, "one point" },
        { Points({ 0, 0, 10, 0 }), 2, "two points" },
        { Pentagram(), 1, "a pentagram: its edges cross, each has points on its positive side" },
        { Points({ 0, 0, 10, 0, 0, 10, 10, 10 }), 3, "a bow tie: crossing, and an edge with nothing on its positive side" },
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.expected, OutlineSeparator::Validate(c.points)) << c.what;
    }
}

TEST(OutlineSeparator, PiecesAreConvexAndTileTheOutline)
{
    struct Case { Polygon points; size_t pieces; const char* what; };
    const Case cases[] = {
        { kSquare, 1, "a convex outline is one piece" },
        { kL, 2, "an L splits at its one reflex corner" },
        // The ray from the reflex corner ends on the vertex (0, 20), which
        // must not be doubled in either piece.
        { Points({ 0, 0, 60, 0, 60, 20, 20, 20, 20, 60, 0, 60, 0, 20 }), 2, "a split at a vertex" },
        { Points({ 0, 0, 60, 0, 60, 60, 40, 60, 40, 20, 20, 20, 20, 60, 0, 60 }), 3, "a U" },
    };
    for (const Case& c : cases)
    {
        std::vector<Polygon> pieces;
        OutlineSeparator::Separate(c.points, pieces);
        EXPECT_EQ(c.pieces, pieces.size()) << c.what;
        float area = 0;
        for (const Polygon& piece : pieces)
        {
            area += Area(piece);
            for (size_t i = 0; i < piece.size(); ++i)
            {
                const b2Vec2& a = piece[i];
                const b2Vec2& b = piece[(i + 1) % piece.size()];
                const b2Vec2& q = piece[(i + 2) % piece.size()];
                EXPECT_FALSE(OutlineSeparator::PointsMatch(a, b)) << c.what << ": a doubled vertex";
                EXPECT_GE(OutlineSeparator::Determinant(a, b, q), 0.0f) << c.what << ": a reflex corner left";
            }
        }
        EXPECT_NEAR(Area(c.points), area, 1e-3) << c.what;
    }

    // A polygon whose ray meets no edge (here wound the wrong way, which
    // validation refuses) is dropped, not split on stale indices.
    std::vector<Polygon> pieces;
    OutlineSeparator::Separate(Points({ 0, 0, 0, 10, 10, 0 }), pieces);
    EXPECT_TRUE(pieces.empty());

    // More than 8 points: a fan of polygons of at most 8 that cover it.
    Polygon dodecagon;
    for (int i = 0; i < 12; ++i)
    {
        dodecagon.emplace_back(30 * std::cos(i * M_PI / 6), 30 * std::sin(i * M_PI / 6));
    }
    std::vector<Polygon> polygons;
    OutlineSeparator::SplitIntoPolygons(dodecagon, polygons);
    ASSERT_EQ(2u, polygons.size());
    EXPECT_EQ(8u, polygons[0].size());
    EXPECT_EQ(6u, polygons[1].size());
    EXPECT_NEAR(Area(dodecagon), Area(polygons[0]) + Area(polygons[1]), 1e-2);
}

// physics.addBody with an outline on a rectangle of the outline's size:
// with density 1 the body's mass is the outline's area / 30².
TEST(OutlineSeparator, ABodyFromAnOutlineWeighsItsArea)
{
    PhysicsGame g(60);
    g.Run(R"lua(
        physics.start()
        function area(v)
            local a = 0
            for i = 1, #v, 2 do
                local j = i + 2 > #v and 1 or i + 2
                a = a + v[i] * v[j + 1] - v[j] * v[i + 1]
            end
            return a / 2
        end
        function ring(count, radii)
            local v = {}
            for i = 0, count - 1 do
                local a = 2 * math.pi * i / count
                local r = radii[i % #radii + 1]
                v[#v + 1] = 30 + r * math.cos(a)
                v[#v + 1] = 30 + r * math.sin(a)
            end
            return v
        end
        outlines = {
            L = { 0, 0, 60, 0, 60, 20, 20, 20, 20, 60, 0, 60 },
            U = { 0, 0, 60, 0, 60, 60, 40, 60, 40, 20, 20, 20, 20, 60, 0, 60 },
            star = ring(10, { 30, 12 }),
            dodecagon = ring(12, { 30 }),
        }
    )lua");
    for (const char* name : { "L", "U", "star", "dodecagon" })
    {
        const std::string v = std::string("outlines.") + name;
        EXPECT_EQ("true", g.Results("o = display.newRect(100, 100, 60, 60)\n"
                                    "return physics.addBody(o, { outline = " + v + ", density = 1 })")) << name;
        const double expected = g.Number("area(" + v + ") / 900");
        EXPECT_NEAR(expected, g.Number("o.mass"), expected * 1e-3) << name;
        g.Run("o:removeSelf()");
    }
    // Fixture indices run on across the pieces.
    EXPECT_EQ("true", g.Results("o = display.newRect(100, 100, 60, 60)\n"
                                "return physics.addBody(o, { outline = outlines.U }, { radius = 5 })"));
    b2Body* body = g.Body("o");
    int count = 0;
    uintptr_t highest = 0;
    for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext(), ++count)
    {
        highest = std::max(highest, f->GetUserData().pointer);
    }
    EXPECT_EQ(4, count);
    EXPECT_EQ(4u, highest);

    std::string log;
    EXPECT_EQ("true nil", g.Results("p = display.newRect(0, 0, 60, 60)\n"
                                    "return physics.addBody(p, { outline = { 0, 0, 0, 60, 60, 60, 60, 0 } }), p.mass and nil", &log));
    EXPECT_TRUE(Kel::Test::Contains(log, "ERROR: test.lua:2: physics.addBody() : invalid \"outline\"")) << log;
}

// The outline of a disc image shown at twice its size: one convex piece of
// many points, split into polygons of 8 so that the body is the whole disc.
TEST(OutlineSeparator, ARoundImageGetsItsWholeDisc)
{
    PhysicsGame g(60);
    g.WritePNG("disc.png", 40, 40, [](int x, int y) -> uint32_t {
        const double dx = x + 0.5 - 20, dy = y + 0.5 - 20;
        return dx * dx + dy * dy <= 18 * 18 ? 0xffffffffu : 0;
    });
    g.Run(R"lua(
        physics.start()
        outline = graphics.newOutline(1, "disc.png")
        disc = display.newImageRect("disc.png", 80, 80)
        assert(physics.addBody(disc, { outline = outline, density = 1 }))
        local a = 0
        for i = 1, #outline, 2 do
            local j = i + 2 > #outline and 1 or i + 2
            a = a + outline[i] * outline[j + 1] - outline[j] * outline[i + 1]
        end
        expected = a / 2 * 4 / 900
    )lua");
    ASSERT_GT(g.Number("#outline"), 16.0);
    const double expected = g.Number("expected");
    EXPECT_NEAR(expected, g.Number("disc.mass"), expected * 1e-3);
    // About a disc of radius 36 units (the outline runs round the pixels).
    EXPECT_NEAR(M_PI * 36 * 36 / 900, expected, 0.25);
}

} // namespace
