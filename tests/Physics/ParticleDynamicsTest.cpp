// What the particle solver does over many steps, seen as a game sees it:
// water held in a tank under its own pressure, momentum kept by every pair
// behaviour and by the coupling with bodies, floating and sinking boxes, a
// rigid group following the closed form, one observable per flag, and
// bit-identical runs.
#include "tests/Physics/ParticleGame.h"

#include "Core/WorkerPool.h"
#include "Physics/ParticleSolver.h"

#include <box2d/b2_body.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

using Kel::Test::ParticleGame;

namespace {

// Lua helpers: the extent of all particles, and the particles in a box.
const char kHelpers[] =
    "function extent(p)\n"
    "  local hits = p:queryRegion(-1e6, -1e6, 1e6, 1e6) or {}\n"
    "  local x0, y0, x1, y1 = 1e9, 1e9, -1e9, -1e9\n"
    "  for _, h in ipairs(hits) do\n"
    "    x0 = math.min(x0, h.x) x1 = math.max(x1, h.x) y0 = math.min(y0, h.y) y1 = math.max(y1, h.y)\n"
    "  end\n"
    "  return x1 - x0, y1 - y0, x0, y0, x1, y1, #hits\n"
    "end\n"
    "function inside(p, x0, y0, x1, y1) return #(p:queryRegion(x0, y0, x1, y1) or {}) end\n"
    // A closed tank of static rectangles: inner x 60..180, y 120..420.
    "function tank()\n"
    "  for _, r in ipairs{ { 120, 430, 160, 20 }, { 50, 270, 20, 340 }, { 190, 270, 20, 340 }, { 120, 110, 160, 20 } } do\n"
    "    local w = display.newRect(unpack(r)) physics.addBody(w, 'static')\n"
    "  end\n"
    "end\n";

// Totals are kept in double so that summing thousands of float velocities adds little error of its
// own.
struct Momentum
{
    double x = 0, y = 0;
};

// Momentum here is the shared particle mass times the sum of the velocities, because every
// particle of a solver has the same mass.
Momentum ParticleMomentum(const Kel::ParticleSolver& solver)
{
    Momentum m;
    const double mass = solver.GetParticleMass();
    for (int i = 0; i < solver.GetCount(); ++i)
    {
        m.x += mass * solver.GetVelocities()[i].x;
        m.y += mass * solver.GetVelocities()[i].y;
    }
    return m;
}

// The same tank is run twice, first with pressure strength 0.05 and then with 0. The collapse is
// judged by comparing the two column heights.
TEST(ParticleDynamics, WaterInAClosedTankStaysInAndIsDensestAtTheBottom)
{
    double height[2];
    int k = 0;
    for (const char* pressure : { "0.05", "0" })
    {
        ParticleGame g(std::string("radius = 3, pressureStrength = ") + pressure,
                       std::string(kHelpers) + "tank()\n"
                       "ps:createGroup{ x = 120, y = 345, halfWidth = 55, halfHeight = 70 }\n");
        // Read before any step, so that any particle lost through the walls or destroyed shows up
        // as a smaller count later.
        const int count = int(g.Number("ps.particleCount"));
        ASSERT_GT(count, 500);
        g.RunFrames(300);
        EXPECT_EQ(count, int(g.Number("ps.particleCount")));
        // The box is the tank's inner space, x 60..180 and y 120..420, widened by 5 on each side.
        EXPECT_EQ(count, int(g.Number("inside(ps, 55, 115, 185, 425)"))) << "nothing escapes the tank";
        const double top = g.Number("select(4, extent(ps))");
        // select(4, extent) is the smallest y, which is the surface, because y grows downward. The
        // floor is at 420, so a surface at 300 gives a height of 120.
        height[k++] = 420 - top;
        // The pressure-free run only supplies a height; its density profile is not checked.
        if (std::string("0") == pressure)
        {
            continue;
        }
        // Slabs of 20 units from the floor up to below the surface.
        int below = count;
        // Slabs 20 tall are counted from the floor upward and stop 20 above the surface. With the
        // top at 200, the slabs start at y = 400, 380, ... 260, and the loop ends when y = 240
        // because 220 is not above 220.
        for (double y = 400; y - 20 > top + 20; y -= 20)
        {
            const int n = int(g.Number("inside(ps, 55, " + std::to_string(y) + ", 185, " + std::to_string(y + 20) + ")"));
            // A slab may hold at most two more particles than the slab beneath it, so density must
            // not grow with height. The first slab is compared with the whole count and always
            // passes.
            EXPECT_LE(n, below + 2) << "slab at " << y;
            below = n;
        }
    }
    // height[1] comes from the run with pressure 0. It must be less than half the pressured
    // column's height.
    EXPECT_LT(height[1], 0.5 * height[0]) << "without pressure the column collapses";
}

TEST(ParticleDynamics, MomentumIsKeptByEveryPairBehaviourInZeroGravity)
{
    // Each entry is a Lua flags value: a single name or a table of names. It is pasted into both
    // groups.
    const char* const flags[] = { "'water'", "'viscous'", "'tensile'", "'spring'", "'elastic'", "'powder'",
                                  "'repulsive'", "{ 'viscous', 'colorMixing' }", "{ 'spring', 'reactive' }",
                                  "{ 'elastic', 'reactive' }" };
    for (const char* flag : flags)
    {
        ParticleGame g("radius = 3", std::string("physics.setGravity(0, 0)\n"
                                                 "ps:createGroup{ x = 100, y = 200, radius = 25, linearVelocityX = 60, flags = ") +
                                         flag + " }\n"
                                                "ps:createGroup{ x = 150, y = 210, radius = 20, linearVelocityX = -30, "
                                                "angularVelocity = 90, flags = " +
                                         flag + " }\n");
        Kel::ParticleSolver* solver = g.Solver("ps");
        ASSERT_NE(nullptr, solver);
        const Momentum before = ParticleMomentum(*solver);
        g.RunFrames(90);
        const Momentum after = ParticleMomentum(*solver);
        // The 1 is added so that the tolerance never falls to zero. With before.x = 0 the allowed
        // drift is 1e-3; with before.x = 50 it is 0.051.
        const double scale = std::fabs(before.x) + 1.0;
        EXPECT_NEAR(before.x, after.x, 1e-3 * scale) << flag;
        EXPECT_NEAR(before.y, after.y, 1e-3 * scale) << flag;
    }
}

// A dense box moving at 120 hits a resting blob with no gravity. The momentum of box plus
// particles must be conserved while it passes from one to the other.
TEST(ParticleDynamics, ABodyAndParticlesExchangeMomentumBothWays)
{
    ParticleGame g("radius = 3", "physics.setGravity(0, 0)\n"
                                 "ps:createGroup{ x = 160, y = 200, radius = 30 }\n"
                                 "box = display.newRect(60, 200, 20, 20) physics.addBody(box, { density = 2 })\n"
                                 "box:setLinearVelocity(120, 0)\n");
    Kel::ParticleSolver* solver = g.Solver("ps");
    b2Body* box = g.Body("box");
    ASSERT_TRUE(solver && box);
    // Adds the box's Box2D mass times its velocity to the particle momentum, so exchanges in
    // either direction cancel out in the total.
    auto total = [&]() {
        Momentum m = ParticleMomentum(*solver);
        m.x += box->GetMass() * box->GetLinearVelocity().x;
        m.y += box->GetMass() * box->GetLinearVelocity().y;
        return m;
    };
    const Momentum before = total();
    const double boxBefore = box->GetLinearVelocity().x;
    g.RunFrames(90);
    const Momentum after = total();
    // The box must end below 80% of its starting x speed. For example, from 120 the limit is 96 in
    // the units the body reports.
    EXPECT_LT(box->GetLinearVelocity().x, 0.8 * boxBefore) << "the blob slowed the box";
    EXPECT_GT(ParticleMomentum(*solver).x, 0.1 * before.x) << "and was pushed";
    // Both axes use a tolerance relative to before.x, because the y momentum starts close to zero.
    EXPECT_NEAR(before.x, after.x, 2e-3 * std::fabs(before.x));
    EXPECT_NEAR(before.y, after.y, 2e-3 * std::fabs(before.x));
}

// Only the box density differs between the two runs: 0.3 in the first and 4 in the second.
TEST(ParticleDynamics, ALightBoxFloatsAndAHeavyOneSinks)
{
    double depth[2], surface[2];
    int k = 0;
    for (const char* density : { "0.3", "4" })
    {
        ParticleGame g("radius = 3", std::string(kHelpers) + "tank()\n"
                                                             "ps:createGroup{ x = 120, y = 360, halfWidth = 55, halfHeight = 55 }\n"
                                                             "box = display.newRect(120, 250, 24, 24) physics.addBody(box, { density = " +
                                         density + " })\n");
        g.RunFrames(360);
        // box.y is the box's centre in content units, with y growing downward.
        depth[k] = g.Number("box.y");
        surface[k++] = g.Number("select(4, extent(ps))");
    }
    // The light box's centre must lie less than 10 below the water surface.
    EXPECT_LT(depth[0], surface[0] + 10) << "the light box floats";
    // The floor is at 420 and the box's half size is 12, so a box resting there has its centre
    // near 408. It must be deeper than 390.
    EXPECT_GT(depth[1], 420 - 30) << "the heavy box rests on the floor";
}

TEST(ParticleDynamics, AMovingSpinningRigidGroupFollowsTheClosedForm)
{
    // 1 s at 30 units/s and 90 degrees/s, no gravity: 30 units on, turned
    // a quarter; the row's end moves from the centre's right to below it.
    ParticleGame g("radius = 3", "physics.setGravity(0, 0)\n"
                                 "ps:createGroup{ x = 100, y = 200, halfWidth = 40, halfHeight = 8, groupFlags = 'rigid',"
                                 " linearVelocityX = 30, angularVelocity = 90 }\n");
    Kel::ParticleSolver* solver = g.Solver("ps");
    ASSERT_NE(nullptr, solver);
    const int n = solver->GetCount();
    b2Vec2 c0(0, 0);
    for (int i = 0; i < n; ++i) c0 += solver->GetPositions()[i];
    // All particles have one mass, so the mean of the positions is the centre of mass.
    c0 *= 1.0f / float(n);
    // The last particle is taken as the end of the row. The comparisons below follow it through
    // the turn.
    const b2Vec2 r0 = solver->GetPositions()[n - 1] - c0;
    g.RunFrames(60);
    b2Vec2 c1(0, 0);
    for (int i = 0; i < n; ++i) c1 += solver->GetPositions()[i];
    c1 *= 1.0f / float(n);
    // 60 frames at 60 fps is one second. At 30 units per metre, 30 units/s moves the centre 1.0 m
    // in x and nothing in y.
    EXPECT_NEAR(c0.x + 1.0, c1.x, 0.01);
    EXPECT_NEAR(c0.y, c1.y, 0.01);
    const b2Vec2 r1 = solver->GetPositions()[n - 1] - c1;
    // A quarter turn maps r0 = (x, y) to (-y, x). For example, (1.3, 0) goes to (0, 1.3), which is
    // below the centre because y grows downward. The tolerance is 2% of the arm's length.
    EXPECT_NEAR(-r0.y, r1.x, 0.02 * r0.Length());
    EXPECT_NEAR(r0.x, r1.y, 0.02 * r0.Length());
    // The group is rigid, so the arm keeps its length to within 1e-3 m.
    EXPECT_NEAR(r0.Length(), r1.Length(), 1e-3);
}

// Each case starts a fresh game with zero gravity, runs its setup, steps its frames, and then its
// check must evaluate to "true". The queryRegion calls in the setups apply their deltaX or
// velocityX to the particles inside the given region, which disturbs only part of a group.
TEST(ParticleDynamics, EachFlagShowsItsBehaviour)
{
    // Zero gravity unless a case sets it; each case answers true.
    const struct
    {
        const char* name;
        const char* setup;
        int frames;
        const char* check;
    } cases[] = {
        { "wall held", "physics.setGravity(0, 9.8) ps:createParticle{ x = 100, y = 100, flags = 'wall' }", 30,
          "math.abs(select(3, extent(ps)) - 100) < 1e-3 and math.abs(select(4, extent(ps)) - 100) < 1e-3" },
        { "zombie gone after a step", "ps:createParticle{ x = 100, y = 100, flags = { 'water', 'zombie' } }\n"
                                      "ps:createParticle{ x = 200, y = 100 }", 1, "ps.particleCount == 1" },
        { "spring pulls back", "ps:createGroup{ x = 100, y = 100, halfWidth = 20, halfHeight = 4, flags = 'spring' }\n"
                               "w0 = extent(ps) ps:queryRegion(100, 0, 300, 300, { deltaX = 4 })", 60,
          "extent(ps) < w0 + 3" },
        { "elastic pulls back", "ps:createGroup{ x = 100, y = 100, halfWidth = 20, halfHeight = 4, flags = 'elastic' }\n"
                                "w0 = extent(ps) ps:queryRegion(100, 0, 300, 300, { deltaX = 4 })", 60,
          "extent(ps) < w0 + 3" },
        { "water stays stretched", "ps:createGroup{ x = 100, y = 100, halfWidth = 20, halfHeight = 4 }\n"
                                   "w0 = extent(ps) ps:queryRegion(100, 0, 300, 300, { deltaX = 4 })", 60,
          "extent(ps) > w0 + 3.5" },
        { "viscous drags along", "ps:createGroup{ x = 100, y = 100, halfWidth = 20, halfHeight = 20, flags = 'viscous' }\n"
                                 "x0 = select(3, extent(ps)) ps:queryRegion(100, 0, 300, 300, { velocityX = 30 })", 20,
          "inside(ps, 100.3, 0, 104, 300) > 0" },
        { "water lets slide", "ps:createGroup{ x = 100, y = 100, halfWidth = 20, halfHeight = 20 }\n"
                              "x0 = select(3, extent(ps)) ps:queryRegion(100, 0, 300, 300, { velocityX = 30 })", 20,
          "inside(ps, 100.3, 0, 104, 300) == 0" },
        { "tensile draws together", "ps:createGroup{ x = 100, y = 100, radius = 20, stride = 0.17, flags = 'tensile' }\n"
                                    "w0 = extent(ps)", 60, "extent(ps) < w0 - 1" },
        { "powder spreads", "ps.particleDensity = 1 ps:createGroup{ x = 100, y = 100, radius = 20, stride = 0.1,"
                            " flags = 'powder' } w0 = extent(ps)", 30, "extent(ps) > w0 + 3" },
        { "repulsive groups part", "ps:createGroup{ x = 100, y = 100, halfWidth = 10, halfHeight = 10, flags = 'repulsive' }\n"
                                   "ps:createGroup{ x = 122, y = 100, halfWidth = 10, halfHeight = 10, flags = 'repulsive' }\n"
                                   "w0 = extent(ps)", 30, "extent(ps) > w0 + 3" },
        { "solid groups part", "ps:createGroup{ x = 100, y = 100, halfWidth = 10, halfHeight = 10, groupFlags = 'solid' }\n"
                               "ps:createGroup{ x = 122, y = 100, halfWidth = 10, halfHeight = 10, groupFlags = 'solid' }\n"
                               "w0 = extent(ps)", 30, "extent(ps) > w0 + 3" },
        { "colours mix and their sums stay",
          "ps:createGroup{ x = 100, y = 100, halfWidth = 10, halfHeight = 10, flags = 'colorMixing', color = { 1, 0, 0 } }\n"
          "ps:createGroup{ x = 122, y = 100, halfWidth = 10, halfHeight = 10, flags = 'colorMixing', color = { 0, 0, 1 } }\n"
          "n0 = ps.particleCount", 30, "mixed()" },
    };
    // The helpers and setGravity(0, 0) run before the setup, so a case that sets its own gravity
    // overrides the zero.
    for (const auto& c : cases)
    {
        ParticleGame g("radius = 3", std::string(kHelpers) + "physics.setGravity(0, 0)\n" + c.setup);
        // This case is judged here from the solver's colour buffer rather than by its check
        // string.
        if (0 == strcmp(c.name, "colours mix and their sums stay"))
        {
            Kel::ParticleSolver* solver = g.Solver("ps");
            // Only the red and blue totals, at indices 0 and 2, are compared.
            long sums[4] = {};
            for (int i = 0; i < solver->GetCount(); ++i)
            {
                sums[0] += solver->GetColors()[i].r;
                sums[2] += solver->GetColors()[i].b;
            }
            g.RunFrames(c.frames);
            long after[4] = {};
            int both = 0;
            for (int i = 0; i < solver->GetCount(); ++i)
            {
                after[0] += solver->GetColors()[i].r;
                after[2] += solver->GetColors()[i].b;
                // A particle counts as mixed when it holds both red and blue. The red and blue
                // totals must be exactly unchanged, and more than four particles must be mixed.
                both += solver->GetColors()[i].r > 0 && solver->GetColors()[i].b > 0;
            }
            EXPECT_EQ(sums[0], after[0]);
            EXPECT_EQ(sums[2], after[2]);
            EXPECT_GT(both, 4) << c.name;
            continue;
        }
        g.RunFrames(c.frames);
        // On failure, the message shows the extent and the w0 or x0 that the setup stored, so the
        // case can be read without running it again.
        EXPECT_EQ("true", g.Eval(c.check)) << c.name << ": extent " << g.Results("return extent(ps)") << " w0 "
                                           << g.Eval("w0") << " x0 " << g.Eval("x0");
    }
}

// Two runs are made: a line of wall and barrier particles, then a line of wall particles only.
// Water dropped above each line is then counted below it.
TEST(ParticleDynamics, ABarrierLineWithGapsHoldsWaterThatAWallLineLets)
{
    int below[2];
    int k = 0;
    // Particles of the line 1.5 diameters apart (0.3 m at radius 0.1 m),
    // its ends inside the tank's sides.
    for (const char* line : { "{ 'wall', 'barrier' }", "'wall'" })
    {
        ParticleGame g("radius = 3", std::string(kHelpers) + "tank()\n"
                                                             "ps:createGroup{ x = 120, y = 300, halfWidth = 64, halfHeight = 0, stride = 0.3, flags = " +
                                         line + " }\n"
                                                "line = ps.particleCount\n"
                                                "ps:createGroup{ x = 120, y = 240, halfWidth = 50, halfHeight = 50 }\n");
        g.RunFrames(240);
        // This counts the particles below the line, from y 305 to just past the floor.
        below[k++] = int(g.Number("inside(ps, 55, 305, 185, 425)"));
    }
    EXPECT_EQ(0, below[0]) << "the barrier holds";
    EXPECT_GT(below[1], 20) << "the wall line leaks";
}

// The two runs differ only in the flags, "staticPressure" in the first and "water" in the second.
// Their surface heights are compared.
TEST(ParticleDynamics, StaticPressureHoldsADeepColumnHigher)
{
    double top[2];
    int k = 0;
    for (const char* flags : { "'staticPressure'", "'water'" })
    {
        ParticleGame g("radius = 3", std::string(kHelpers) + "tank()\n"
                                                             "ps:createGroup{ x = 120, y = 270, halfWidth = 55, halfHeight = 140, flags = " +
                                         flags + " }\n");
        g.RunFrames(300);
        // Both runs must keep every particle inside the tank.
        EXPECT_EQ(g.Eval("ps.particleCount"), g.Eval("inside(ps, 55, 115, 185, 425)")) << flags;
        top[k++] = g.Number("select(4, extent(ps))");
    }
    // A smaller y is higher, so the staticPressure surface must stand at least 10 above the water
    // surface.
    EXPECT_LT(top[0], top[1] - 10) << "the column with static pressure stands higher";
}

TEST(ParticleDynamics, RunsAreBitIdenticalWhateverTheThreadCount)
{
    // Enough particles for the contact search to run in several tasks.
    std::string buffers[3];
    // Runs 0 and 1 compare one thread with four. Runs 1 and 2 repeat four threads to catch
    // run-to-run differences.
    const int threads[3] = { 1, 4, 4 };
    for (int run = 0; run < 3; ++run)
    {
        // The shared pool's thread count is set before the game is built, so all 60 steps of this
        // run use it.
        Kel::WorkerPool::Shared().SetThreadCount(threads[run]);
        ParticleGame g("radius = 1.5", std::string(kHelpers) + "tank()\n"
                                                             "ps:createGroup{ x = 100, y = 300, radius = 50, flags = { 'viscous', 'tensile' } }\n"
                                                             "ps:createGroup{ x = 120, y = 200, halfWidth = 55, halfHeight = 60 }\n"
                                                             "ps:createGroup{ x = 140, y = 150, halfWidth = 20, halfHeight = 10, groupFlags = 'rigid' }\n"
                                                             "box = display.newRect(120, 130, 20, 20) physics.addBody(box)\n");
        EXPECT_GT(int(g.Number("ps.particleCount")), 2 * 2048);
        g.RunFrames(60);
        // The bytes hold all positions followed by all velocities. Any bit that differs makes the
        // strings unequal.
        buffers[run] = g.Buffers("ps");
    }
    // Leaves the shared pool at four threads for whatever runs afterwards.
    Kel::WorkerPool::Shared().SetThreadCount(4);
    // The buffers must not be empty, so that the equalities below compare real particle data.
    ASSERT_FALSE(buffers[0].empty());
    EXPECT_TRUE(buffers[0] == buffers[1]) << "one thread and four";
    EXPECT_TRUE(buffers[1] == buffers[2]) << "run to run";
}

} // namespace
