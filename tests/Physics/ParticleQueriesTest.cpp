// queryRegion, rayCast and destroyParticles of a particle system against
// brute force over the solver's own buffers, straight after creation, after
// the particles moved and after some were destroyed.
#include "tests/Physics/ParticleGame.h"

#include "Physics/ParticleSolver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

using Kel::Test::ParticleGame;

namespace {

// Pixels (content units) per metre; every conversion between Lua coordinates and the solver's
// metre buffers divides or multiplies by it.
const double kPPM = 30.0;

// Reads numbers separated by whitespace until the first token that fails to parse, so the empty
// string of a query with no hits gives an empty vector.
std::vector<double> Numbers(const std::string& text)
{
    std::istringstream in(text);
    std::vector<double> out;
    double v;
    while (in >> v)
    {
        out.push_back(v);
    }
    return out;
}

// "x y" of every hit, or "fraction" of every ray hit, space separated.
const char kHelpers[] =
    "function region(x0, y0, x1, y1)\n"
    "  local t = {}\n"
    "  for _, h in ipairs(ps:queryRegion(x0, y0, x1, y1) or {}) do t[#t + 1] = h.x t[#t + 1] = h.y end\n"
    "  return table.concat(t, ' ')\n"
    "end\n"
    "function ray(x0, y0, x1, y1, mode)\n"
    "  local t = {}\n"
    "  for _, h in ipairs(ps:rayCast(x0, y0, x1, y1, mode) or {}) do t[#t + 1] = string.format('%.9g', h.fraction) end\n"
    "  return table.concat(t, ' ')\n"
    "end\n";

// The brute-force answers from the buffers (content units).
std::vector<double> RegionByHand(const Kel::ParticleSolver& s, double x0, double y0, double x1, double y1)
{
    std::vector<double> out;
    for (int i = 0; i < s.GetCount(); ++i)
    {
        const double x = s.GetPositions()[i].x, y = s.GetPositions()[i].y;
        // Strict inequalities, so a particle exactly on an edge is outside; when the corners are
        // given high to low, as in the last box of CheckQueries, no x can pass and the answer is
        // empty. Hits are written as pixel x then y, in buffer order.
        if (x > x0 / kPPM && x < x1 / kPPM && y > y0 / kPPM && y < y1 / kPPM)
        {
            out.push_back(x * kPPM);
            out.push_back(y * kPPM);
        }
    }
    return out;
}

std::vector<double> RayByHand(const Kel::ParticleSolver& s, double x0, double y0, double x1, double y1)
{
    std::vector<double> out;
    const double r = s.GetDiameter();
    // The segment is p + t v in metres, with t running from 0 at the start to 1 at the end, so
    // each t is the fraction the Lua side reports.
    const double px = x0 / kPPM, py = y0 / kPPM, vx = (x1 - x0) / kPPM, vy = (y1 - y0) / kPPM;
    for (int i = 0; i < s.GetCount(); ++i)
    {
        const double dx = px - s.GetPositions()[i].x, dy = py - s.GetPositions()[i].y;
        // With d the offset from the particle, |d + t v|^2 = r^2 becomes a t^2 + 2b t + c = 0,
        // whose roots are (-b ± sqrt(b^2 - a c)) / a; r is taken from GetDiameter(). a is nonzero
        // for every ray in CheckQueries, since each has length.
        const double a = vx * vx + vy * vy, b = dx * vx + dy * vy, c = dx * dx + dy * dy - r * r;
        const double disc = b * b - a * c;
        if (disc < 0)
        {
            continue;
        }
        // The smaller root is where the ray enters; a negative value means the start lies inside
        // the circle.
        double t = (-b - std::sqrt(disc)) / a;
        if (t < 0)
        {
            t = (-b + std::sqrt(disc)) / a; // inside: where it leaves
        }
        if (t >= 0 && t <= 1)
        {
            out.push_back(t);
        }
    }
    // Sorted ascending, so the first element is the closest hit, which CheckQueries takes as the
    // expected single answer.
    std::sort(out.begin(), out.end());
    return out;
}

void ExpectNear(const std::vector<double>& expected, const std::vector<double>& actual, double tolerance,
                const std::string& what)
{
    // Sizes must match before values are paired index by index; the ASSERT returns from this
    // helper only.
    ASSERT_EQ(expected.size(), actual.size()) << what;
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_NEAR(expected[i], actual[i], tolerance) << what << " #" << i;
    }
}

void CheckQueries(ParticleGame& g, const std::string& when)
{
    const Kel::ParticleSolver& s = *g.Solver("ps");
    // The whole stage, a box round the round group's centre, a one-pixel square, and the same box
    // with its corners swapped, for which both sides must return nothing.
    const double boxes[][4] = { { 0, 0, 320, 480 }, { 90, 110, 150, 170 }, { 100, 100, 101, 101 }, { 150, 170, 90, 110 } };
    for (const auto& b : boxes)
    {
        std::ostringstream call;
        call << "region(" << b[0] << ", " << b[1] << ", " << b[2] << ", " << b[3] << ")";
        ExpectNear(RegionByHand(s, b[0], b[1], b[2], b[3]), Numbers(g.Eval(call.str())), 1e-3, when + " " + call.str());
    }
    const double rays[][4] = { { 0, 140, 320, 140 }, { 120, 140, 300, 400 }, { 40, 40, 200, 260 }, { 0, 0, 10, 0 } };
    for (const auto& r : rays)
    {
        std::ostringstream args;
        args << r[0] << ", " << r[1] << ", " << r[2] << ", " << r[3];
        const std::vector<double> all = RayByHand(s, r[0], r[1], r[2], r[3]);
        // 'sorted' must give every hit in increasing fraction; 'unsorted' gives the same set in
        // any order, so it is sorted before the comparison.
        ExpectNear(all, Numbers(g.Eval("ray(" + args.str() + ", 'sorted')")), 1e-4, when + " sorted " + args.str());
        std::vector<double> unsorted = Numbers(g.Eval("ray(" + args.str() + ", 'unsorted')"));
        std::sort(unsorted.begin(), unsorted.end());
        ExpectNear(all, unsorted, 1e-4, when + " unsorted " + args.str());
        // The first sorted hit, or nothing when there is none; both the default mode and 'Sorted',
        // with a capital, must give only this.
        const std::vector<double> closest(all.begin(), all.begin() + (all.empty() ? 0 : 1));
        ExpectNear(closest, Numbers(g.Eval("ray(" + args.str() + ")")), 1e-4, when + " closest " + args.str());
        ExpectNear(closest, Numbers(g.Eval("ray(" + args.str() + ", 'Sorted')")), 1e-4, when + " Sorted " + args.str());
        const std::vector<double> any = Numbers(g.Eval("ray(" + args.str() + ", 'any')"));
        // 'any' returns one hit when there is one, not necessarily the closest, so it is only
        // checked to be among all the hits.
        ASSERT_EQ(all.empty() ? 0u : 1u, any.size()) << when << " any " << args.str();
        if (!any.empty())
        {
            EXPECT_TRUE(std::any_of(all.begin(), all.end(), [&](double t) { return std::fabs(t - any[0]) < 1e-4; }));
        }
    }
}

TEST(ParticleQueries, RegionsAndRaysEqualBruteForceAfterCreationMovesAndDestruction)
{
    ParticleGame g("radius = 3", std::string(kHelpers) +
                                     "ps:createGroup{ x = 120, y = 140, radius = 40 }\n"
                                     "ps:createGroup{ x = 200, y = 240, halfWidth = 30, halfHeight = 20, angle = 20 }\n");
    CheckQueries(g, "created");
    // After 20 frames under gravity the positions have changed, so the brute force is rerun on the
    // fresh buffers.
    g.RunFrames(20);
    CheckQueries(g, "moved");
    // destroyParticles removes exactly what lies in its shape, at once.
    const Kel::ParticleSolver& s = *g.Solver("ps");
    // Each shape pairs the Lua table for destroyParticles with a test in metres: the circle centre
    // (120, 150) px is (4, 5) m, the box half sizes 15 and 60 px are 0.5 and 2 m, and the triangle
    // test works in pixels, inside the lines from (100, 100) to (160, 100) and (100, 200). Small
    // epsilons count a particle on an edge as inside.
    struct Shape
    {
        const char* table;
        std::function<bool(double, double)> inside; // metres
    } shapes[] = {
        { "{ x = 120, y = 150, radius = 20 }",
          [](double x, double y) { return std::hypot(x - 4, y - 5) <= 20 / kPPM + 1e-6; } },
        { "{ x = 200, y = 240, halfWidth = 15, halfHeight = 60 }",
          [](double x, double y) { return std::fabs(x - 200 / kPPM) <= 0.5 + 1e-6 && std::fabs(y - 8) <= 2 + 1e-6; } },
        { "{ x = 0, y = 0, shape = { 100, 100, 160, 100, 100, 200 } }",
          [](double x, double y) {
              const double cx = x * kPPM, cy = y * kPPM;
              return cx >= 100 - 1e-4 && cy >= 100 - 1e-4 && (cx - 100) / 60 + (cy - 100) / 100 <= 1 + 1e-6;
          } },
        { "{ x = 10 }", [](double, double) { return false; } },
    };
    for (const Shape& shape : shapes)
    {
        int expected = 0;
        for (int i = 0; i < s.GetCount(); ++i)
        {
            expected += shape.inside(s.GetPositions()[i].x, s.GetPositions()[i].y) ? 1 : 0;
        }
        // A table with no shape destroys nothing; every other shape must cover more than three
        // particles, so the check cannot pass with nothing destroyed.
        if (std::string("{ x = 10 }") != shape.table)
        {
            EXPECT_GT(expected, 3) << shape.table;
        }
        const int before = s.GetCount();
        // The returned count is compared as text with the brute-force count taken before the call,
        // and the buffers must shrink by it at once, with no survivor left inside.
        EXPECT_EQ(std::to_string(expected), g.Eval("ps:destroyParticles" + std::string(shape.table))) << shape.table;
        EXPECT_EQ(before - expected, s.GetCount()) << shape.table;
        for (int i = 0; i < s.GetCount(); ++i)
        {
            EXPECT_FALSE(shape.inside(s.GetPositions()[i].x, s.GetPositions()[i].y)) << shape.table;
        }
        CheckQueries(g, std::string("after destroying ") + shape.table);
    }
}

TEST(ParticleQueries, QueryRegionMovesAndSetsTheParticlesItFinds)
{
    ParticleGame g("radius = 3", std::string(kHelpers) + "physics.setGravity(0, 0)\n"
                                                         "ps:createParticle{ x = 30, y = 30 }\n"
                                                         "ps:createParticle{ x = 90, y = 30 }\n");
    // Only particle (30, 30) is in the box; deltaX 15 and deltaY 6 move it to (45, 36), velocityX
    // 60 px/s sets vx to 2 m/s, and deltaVelocityY 30 px/s adds 1 m/s to a vy of 0, since gravity
    // is off.
    EXPECT_EQ("45 36", g.Results("local h = ps:queryRegion(0, 0, 60, 60, { deltaX = 15, deltaY = 6, velocityX = 60,"
                                 " deltaVelocityY = 30 }) return h[1].x, h[1].y"));
    const Kel::ParticleSolver& s = *g.Solver("ps");
    EXPECT_NEAR(2.0, s.GetVelocities()[0].x, 1e-5);
    EXPECT_NEAR(1.0, s.GetVelocities()[0].y, 1e-5);
    // The particle at 90 px, which is 3 m, lies outside the box and keeps both its place and its
    // zero velocity.
    EXPECT_EQ(0.0f, s.GetVelocities()[1].x) << "the other particle is untouched";
    EXPECT_NEAR(3.0, s.GetPositions()[1].x, 1e-5);
}

} // namespace
