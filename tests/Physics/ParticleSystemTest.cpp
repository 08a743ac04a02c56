// Particle systems from Lua: creation and its errors, the property table,
// groups made of exactly the grid points inside their shapes, counts kept
// through creation, destruction, expiry and replacement, and the object's
// life around the world's (removal inside a step, physics.stop()).
#include "tests/Physics/ParticleGame.h"

#include "Physics/ParticleSolver.h"
#include "Physics/PhysicsWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

using Kel::Test::Contains;
using Kel::Test::ParticleGame;

namespace {

// 30 pixels per metre: radius 3 is 0.1 m, the stride 0.15 m.
const char kWater[] = "radius = 3";

TEST(ParticleSystem, IsMadeWithTheDefinitionAndNamedByTheEngineVersion)
{
    ParticleGame g(kWater);
    EXPECT_EQ("Box2D 2.4.1 with Zolvin Particles 1.0.0", g.Eval("physics.engineVersion"));
    // Defaults under kWater: radius and imageRadius 3 px, density and damping 1, max count 0, no
    // particles, strict contact check off, destruction by age on, not paused.
    EXPECT_EQ("3.0000 3 1 1 0 0 false true false",
              g.Eval("table.concat({ string.format('%.4f', ps.particleRadius), ps.imageRadius, ps.particleDensity, ps.particleDamping, "
                     "ps.particleMaxCount, ps.particleCount, tostring(ps.particleStrictContactCheck), "
                     "tostring(ps.particleDestructionByAge), tostring(ps.particlePaused) }, ' ')"));
    // Mass is density 1 times the stride squared: 0.15 × 0.15 = 0.0225 kg.
    EXPECT_NEAR(0.15 * 0.15, g.Number("ps.particleMass"), 1e-6);
    // The new system is appended to the stage, so it is the last child.
    EXPECT_EQ("true", g.Eval("display.getCurrentStage()[display.getCurrentStage().numChildren] == ps"));
    EXPECT_TRUE(Contains(g.Eval("ps._properties"), "\"particleCount\": 0")) << g.Eval("ps._properties");
}

TEST(ParticleSystem, PropertyWritesTakeGoodValuesAndRefuseBadOnes)
{
    ParticleGame g(kWater);
    // The cases run in order on one system, so each sees the earlier writes. Setting
    // particleRadius to 15 leaves imageRadius at 3, a write to particleCount is ignored, a
    // fractional maxCount is truncated (10.7 to 10), any truthy value pauses, nil clears a flag,
    // and a method cannot be overwritten while a display property such as x can.
    const Kel::Test::LuaCase cases[] = {
        { "ps.particleRadius = 15 return ps.particleRadius, ps.imageRadius", "15 3" },
        { "ps.particleCount = 5 return ps.particleCount", "0" },
        { "ps.particleMass = 5 return ps.particleMass > 0", "true" },
        { "ps.particleMaxCount = 10.7 return ps.particleMaxCount", "10" },
        { "ps.particleDensity = 2 return ps.particleDensity", "2" },
        { "ps.particlePaused = 1 return ps.particlePaused", "true" },
        { "ps.particleDestructionByAge = nil return ps.particleDestructionByAge", "false" },
        { "ps.imageRadius = 7 return ps.imageRadius, ps.particleRadius", "7 15" },
        { "ps.createParticle = 1 return type(ps.createParticle)", "function" },
        { "ps.x = 40 return ps.x", "40" },
    };
    for (const Kel::Test::LuaCase& c : cases)
    {
        EXPECT_EQ(c.expected, g.Results(c.chunk)) << c;
    }
    // Bad values: NaN, infinity, zero or negative, and a count above 2^31 - 1.
    const char* const refused[] = {
        "ps.particleRadius = 0/0", "ps.particleRadius = -1", "ps.particleRadius = 0", "ps.particleDensity = 0",
        "ps.particleDensity = 1/0", "ps.particleMaxCount = -1", "ps.particleMaxCount = 3e9",
        "ps.particleDamping = -1/0", "ps.particleGravityScale = 0/0", "ps.imageRadius = 0/0",
    };
    for (const char* chunk : refused)
    {
        std::string log;
        // Each refused write must leave the values the cases above set (radius 15, density 2, max
        // count 10, imageRadius 7) and damping and gravity scale at 1, and must log an ERROR line.
        EXPECT_EQ("15 2 10 1 1 7", g.Results(std::string(chunk) + " return ps.particleRadius, ps.particleDensity, "
                                             "ps.particleMaxCount, ps.particleDamping, ps.particleGravityScale, "
                                             "ps.imageRadius", &log)) << chunk;
        EXPECT_TRUE(Contains(log, "ERROR: ")) << chunk << ": " << log;
    }
}

TEST(ParticleSystem, CreationFailsClearlyAndLeavesNothing)
{
    ParticleGame g;
    const Kel::Test::LuaCase cases[] = {
        { "return physics.newParticleSystem()", "error: \"filename\" is missing." },
        { "return physics.newParticleSystem(5)", "error: \"filename\" is missing." },
        { "return physics.newParticleSystem{ radius = 2 }", "error: \"filename\" is missing." },
        { "return physics.newParticleSystem{ filename = 'nope.png' }", "error: CAN'T find texture name: nope.png" },
    };
    // The stage's child count beforehand, so a failed creation is shown to add no display object.
    const std::string children = g.Eval("display.getCurrentStage().numChildren");
    for (const Kel::Test::LuaCase& c : cases)
    {
        // Adding 7 skips "error: ", the seven characters at the start of each expected text, so
        // only the message after it must appear in the results.
        EXPECT_TRUE(Contains(g.Results(c.chunk), c.expected + 7)) << c << " gave " << g.Results(c.chunk);
    }
    EXPECT_EQ(children, g.Eval("display.getCurrentStage().numChildren"));
    // No solver is registered with the world either.
    EXPECT_EQ(0u, g.Owner().GetParticleSystems().size());

    // Refused options keep their defaults, each with an ERROR line.
    const char* const refused[] = {
        "radius = -3", "radius = 0", "density = 0", "density = -1", "maxCount = -1", "maxCount = 2^31",
        "pressureStrength = 0/0", "gravityScale = 1/0", "imageRadius = 0/0", "lifetimeGranularity = 0/0",
    };
    // Each refused option keeps its default, so a system made with only a filename reads back
    // radius 30, density 1 and max count 0; it is removed before the next option.
    for (const char* option : refused)
    {
        std::string log;
        EXPECT_EQ("30 1 0", g.Results(std::string("local p = physics.newParticleSystem{ filename = 'drop.png', ") +
                                          option + " } local r = { p.particleRadius, p.particleDensity, "
                                          "p.particleMaxCount } p:removeSelf() return unpack(r)", &log))
            << option;
        EXPECT_TRUE(Contains(log, "ERROR: ")) << option << ": " << log;
    }
    std::string log;
    // A zero lifetimeGranularity is not refused with an ERROR but replaced, with a warning that
    // names the value used.
    g.Results("physics.newParticleSystem{ filename = 'drop.png', lifetimeGranularity = 0 }:removeSelf()", &log);
    EXPECT_TRUE(Contains(log, "Invalid lifetimeGranularity (this value MUST be non-zero). We'll set this to 0.01"));

    // After physics.stop() creation only logs a message and returns nothing, so the global x stays
    // nil.
    g.Run("physics.stop()");
    EXPECT_TRUE(Contains(g.Logged("x = physics.newParticleSystem{ filename = 'drop.png' }"),
                         "physics.start() must be called before physics.newParticleSystem()"));
    EXPECT_EQ("nil", g.Eval("x"));
}

// The points (i s, j s) inside or on a shape, counted one by one.
int BruteForce(double stride, const std::function<bool(double, double)>& inside)
{
    // The grid runs from -200 to 200 in both directions, covering ±30 m at stride 0.15 and ±60 m
    // at 0.3, far past every shape here, none of which reaches beyond 2 m.
    int n = 0;
    for (int j = -200; j <= 200; ++j)
    {
        for (int i = -200; i <= 200; ++i)
        {
            n += inside(i * stride, j * stride) ? 1 : 0;
        }
    }
    return n;
}

TEST(ParticleSystem, GroupsHoldExactlyTheGridPointsOfTheirShapes)
{
    ParticleGame g(kWater);
    // In metres, with the pixel sizes below divided by 30: halfWidth 30 and radius 30 are 1 m, and
    // the triangle's legs of 60 are 2 m.
    const double s = 0.15;
    struct Case
    {
        const char* definition;
        int expected;
    } cases[] = {
        // A turned box is turned once, with the group: its grid is the box's own.
        { "halfWidth = 30, halfHeight = 15, angle = 30",
          BruteForce(s, [](double x, double y) { return std::fabs(x) <= 1 && std::fabs(y) <= 0.5; }) },
        { "halfWidth = 30, halfHeight = 15",
          BruteForce(s, [](double x, double y) { return std::fabs(x) <= 1 && std::fabs(y) <= 0.5; }) },
        { "radius = 30", BruteForce(s, [](double x, double y) { return x * x + y * y <= 1; }) },
        // At least 0.0625 m: the centre alone.
        { "radius = 1", 1 },
        // With an angle it is a box, of no size: its centre.
        { "radius = 50, angle = 30", 1 },
        { "shape = { 0, 0, 60, 0, 0, 60 }",
          BruteForce(s, [](double x, double y) { return x >= 0 && y >= 0 && x + y <= 2; }) },
        // An L, concave: two pieces, the points they share made once.
        { "outline = { 0, 0, 60, 0, 60, 30, 30, 30, 30, 60, 0, 60 }",
          BruteForce(s, [](double x, double y) {
              // The L is the union of a 2 × 1 m and a 1 × 2 m rectangle; the or counts their
              // overlap once.
              return x >= 0 && y >= 0 && ((x <= 2 && y <= 1) || (x <= 1 && y <= 2));
          }) },
        { "radius = 30, stride = 0.3", BruteForce(0.3, [](double x, double y) { return x * x + y * y <= 1; }) },
        // No shape, and shapes whose hull keeps under three points.
        { "x = 10", 0 },
        { "shape = { 0, 0, 30, 30, 60, 60 }", 0 },
        { "shape = { 0, 0, 30, 0 }", 0 },
        { "outline = { 0, 0, 60, 0, 0, 60, 60, 60 }", 0 },
    };
    for (const Case& c : cases)
    {
        // Each case starts from an empty system: the 2e4 px box destroys every particle, and the
        // count is checked to be zero before the group is made at (100, 100).
        g.Run("for i = ps.particleCount, 1, -1 do end ps:destroyParticles{ halfWidth = 1e4, halfHeight = 1e4 }");
        ASSERT_EQ("0", g.Eval("ps.particleCount"));
        g.Run(std::string("ps:createGroup{ x = 100, y = 100, ") + c.definition + " }");
        EXPECT_EQ(std::to_string(c.expected), g.Eval("ps.particleCount")) << c.definition;
    }
}

TEST(ParticleSystem, GroupParticlesArePlacedAndMovedByTheGroup)
{
    ParticleGame g(kWater);
    // A 3 x 1 row turned by 90 degrees stands upright; spinning at 90
    // degrees a second its ends move at pi/2 * 0.15 m/s across.
    g.Run("ps:createGroup{ x = 30, y = 60, halfWidth = 5, halfHeight = 1, angle = 90, angularVelocity = 90,"
          " linearVelocityX = 30, color = { 1, 0, 0 }, flags = { 'water', 'fixtureContactListener' } }\n"
          "hits = ps:queryRegion(0, 0, 320, 480)\n");
    // halfWidth 5 px is 0.167 m, so along the row only the offsets -0.15, 0 and 0.15 fit, and
    // halfHeight 1 px admits only offset 0: three particles.
    ASSERT_EQ("3", g.Eval("#hits"));
    Kel::ParticleSolver* solver = g.Solver("ps");
    ASSERT_NE(nullptr, solver);
    for (int i = 0; i < 3; ++i)
    {
        const b2Vec2 p = solver->GetPositions()[i];
        const b2Vec2 v = solver->GetVelocities()[i];
        EXPECT_NEAR(1.0, p.x, 1e-5) << i;
        // x 30 px is 1 m and y 60 px is 2 m; the quarter turn lays the row along y, at offsets
        // -0.15, 0 and 0.15 for i = 0 to 2.
        EXPECT_NEAR(2.0 + 0.15 * (i - 1), p.y, 1e-5) << i;
        // linearVelocityX 30 px/s is 1 m/s, and 90 degrees a second is pi/2 rad/s; a point at
        // offset dy along y moves at -ω dy in x, so i = 2 gets 1 - 0.236 m/s.
        EXPECT_NEAR(1.0 - (M_PI / 2) * 0.15 * (i - 1), v.x, 1e-5) << i;
        EXPECT_NEAR(0.0, v.y, 1e-5) << i;
        EXPECT_EQ(255, solver->GetColors()[i].r);
        EXPECT_EQ(0, solver->GetColors()[i].g);
        EXPECT_EQ(255, solver->GetColors()[i].a);
        EXPECT_EQ(0x4000u, solver->GetFlags()[i]);
    }
    g.Run("ps:createParticle{ x = 10, y = 10 } ps:createParticle{ x = 10, y = 10, color = { 1, 0, 0 }, flags = 'nope' }");
    const Kel::ParticleColor white = solver->GetColors()[3], red = solver->GetColors()[4];
    // A particle with no colour is white, all four channels 255, summing to 1020; red keeps r and
    // a at 255 and g and b at 0, summing to 510.
    EXPECT_EQ(255 * 4, white.r + white.g + white.b + white.a);
    EXPECT_EQ(255 * 2, red.r + red.g + red.b + red.a);
    EXPECT_EQ(0u, solver->GetFlags()[4]) << "an unknown flag name counts as 0";
}

TEST(ParticleSystem, ForcesActAtTheNextStepAndImpulsesAtOnceOnEveryParticle)
{
    // Far apart, no gravity: m = 1 x 0.15^2 kg.
    ParticleGame g(kWater, "physics.setGravity(0, 0) physics.setTimeStep(-1)\n"
                           "for i = 1, 3 do ps:createParticle{ x = i * 60, y = 100 } end\n");
    Kel::ParticleSolver* solver = g.Solver("ps");
    ASSERT_NE(nullptr, solver);
    // m = 0.0225 kg, so the force 0.9 over one step of 1/60 s gives 0.9 / 0.0225 / 60 ≈ 0.667 m/s,
    // and the impulse 0.0225 adds exactly 1 m/s.
    const double m = 0.15 * 0.15, dt = 1.0 / 60;
    g.Run("ps:applyForce(0.9, -0.45)");
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(0.0f, solver->GetVelocities()[i].x) << "not before the step";
    }
    g.RunFrames(1);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(dt * 0.9 / m, solver->GetVelocities()[i].x, 1e-5) << i;
        EXPECT_NEAR(dt * -0.45 / m, solver->GetVelocities()[i].y, 1e-5) << i;
    }
    g.Run("ps:applyLinearImpulse(0.0225, 0)");
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(dt * 0.9 / m + 1.0, solver->GetVelocities()[i].x, 1e-5) << i;
    }
    g.RunFrames(1);
    for (int i = 0; i < 3; ++i)
    {
        // A second step with no new force leaves the velocity unchanged: the force acted in one
        // step only.
        EXPECT_NEAR(dt * 0.9 / m + 1.0, solver->GetVelocities()[i].x, 1e-5) << "a force acts once: " << i;
    }
}

TEST(ParticleSystem, CountIsCreatedLessDestroyedExpiredAndZombies)
{
    // Zero gravity, immortal particles and walls around x = 0, mortal ones
    // (0.5 s: gone at the 30th step) 100 m away; zombies go after one step.
    ParticleGame g(kWater, "physics.setGravity(0, 0) physics.setTimeStep(-1)\n"
                           "seed = 7 function rand(n) seed = (seed * 16807) % 2147483647 "
                           "return seed % n end\n");
    // The Lua rand is a deterministic generator seeded with 7, so every run makes the same
    // creations and destructions.
    long created = 0, destroyed = 0, zombies = 0;
    // One slot per step; 3000 exceeds the 2000 steps.
    std::vector<long> mortalAt(3000, 0);
    long expired = 0;
    for (int step = 0; step < 2000; ++step)
    {
        // Destruction comes first in each step, on circles of radius 60 px centred between x -300
        // and 299, so it never reaches the mortal particles at x 3000 px and above; those leave
        // only by expiry. Zombies are made after it and gone after the frame, so no destruction
        // ever counts one.
        const long d = long(g.Number("(function() local n = 0 if rand(4) == 0 then n = ps:destroyParticles{ x = rand(600) - 300,"
                                     " y = rand(600) - 300, radius = 60 } end return n end)()"));
        destroyed += d;
        const int immortal = int(g.Number("(function() local k = rand(4) for i = 1, k do ps:createParticle{ x = rand(600) - 300,"
                                          " y = rand(600) - 300, flags = rand(5) == 0 and 'wall' or nil } end "
                                          "return k end)()"));
        const int mortal = int(g.Number("(function() local k = rand(3) for i = 1, k do ps:createParticle{ x = 3000 + rand(600),"
                                        " y = rand(600), lifetime = 0.5 } end return k end)()"));
        const int zombie = int(g.Number("(function() local k = rand(2) for i = 1, k do ps:createParticle{ x = rand(600) - 300,"
                                        " y = 0, flags = { 'water', 'zombie' } } end return k end)()"));
        created += immortal + mortal + zombie;
        mortalAt[size_t(step)] = mortal;
        g.RunFrames(1);
        // The frame just run has removed this step's zombies.
        zombies += zombie;
        // 0.5 s after its creation: at the 30th step.
        if (step >= 29)
        {
            // A mortal particle lives 0.5 s, 30 steps of 1/60 s, so one made at step s is gone
            // after the frame of step s + 29; those of step 0 are subtracted at step 29.
            expired += mortalAt[size_t(step - 29)];
        }
        if (step % 97 == 0 || step == 1999)
        {
            // Checked every 97 steps and at the last one.
            ASSERT_EQ(created - destroyed - expired - zombies, long(g.Number("ps.particleCount"))) << "step " << step;
        }
    }
    // Both kinds of loss must have happened often enough for the count check to mean something.
    EXPECT_GT(destroyed, 100);
    EXPECT_GT(expired, 100);
}

TEST(ParticleSystem, AtMaxCountTheOldestMakesRoomOrCreationIsRefused)
{
    ParticleGame g("radius = 3, maxCount = 300");
    g.Run("for i = 1, 250 do ps:createParticle{ x = i * 10, y = 0, color = { 0, 0, 1 } } end\n"
          "for i = 1, 50 do ps:createParticle{ x = i * 10, y = 100, lifetime = 100 + i, color = { 0, 1, 0 } } end\n"
          "for i = 1, 20 do ps:createParticle{ x = i * 10, y = 200, color = { 1, 0, 0 } } end\n");
    // The 20 with the shortest lifetimes went first.
    EXPECT_EQ("300", g.Eval("ps.particleCount"));
    // 250 blue at y 0, then 50 green at y 100 with lifetimes 101 to 150, then 20 red at y 200,
    // exceed 300 by 20. The greens with lifetimes 101 to 120 make room, leaving 30 green (k = 1),
    // 250 blue (k = 2, since y 0 is not above 50) and 20 red (k = 3).
    EXPECT_EQ("30 250 20", g.Results("local n = { 0, 0, 0 }\n"
                                     "for _, p in ipairs(ps:queryRegion(-1, -1e4, 1e4, 1e4)) do\n"
                                     "  local k = p.y > 150 and 3 or p.y > 50 and 1 or 2 n[k] = n[k] + 1 end\n"
                                     "return unpack(n)"));
    // Without destruction by age nothing more is made.
    g.Run("ps.particleDestructionByAge = false for i = 1, 5 do ps:createParticle{ x = 0, y = 300 } end");
    EXPECT_EQ("300", g.Eval("ps.particleCount"));
    // With destruction by age off at the maximum, the five creations at y 300 are refused, and
    // queryRegion over that band is expected to return no value at all.
    EXPECT_EQ("0", g.Results("return select('#', ps:queryRegion(-1, 250, 1e4, 350))"));
}

TEST(ParticleSystem, AfterPhysicsStopTheObjectIsInertAndStaysSo)
{
    ParticleGame g(kWater, "ps:createGroup{ x = 100, y = 100, radius = 30 }");
    ASSERT_NE("0", g.Eval("ps.particleCount"));
    g.Run("physics.stop()");
    // physics.stop() drops the system's solver.
    EXPECT_EQ(nullptr, g.Solver("ps"));
    // Every call after the stop does nothing: the count stays 0, destroyParticles returns 0 and
    // queryRegion gives nil.
    EXPECT_EQ("0 0 nil", g.Results("ps:createParticle{ x = 1 } ps:createGroup{ radius = 30 }\n"
                                       "ps:applyForce(1, 1) ps:applyLinearImpulse(1, 1)\n"
                                       "return ps.particleCount, ps:destroyParticles{ radius = 1000 }, "
                                       "ps:queryRegion(-1e4, -1e4, 1e4, 1e4), ps:rayCast(0, 0, 300, 300)"));
    g.Run("physics.start()");
    g.RunFrames(2);
    // Starting physics again does not revive the system: its count stays 0 and no system is
    // registered.
    EXPECT_EQ("0", g.Eval("ps.particleCount"));
    EXPECT_EQ(0u, g.Owner().GetParticleSystems().size());
    // Removing and collecting the inert object afterwards must still let the following frames run.
    g.Run("ps:removeSelf() ps = nil collectgarbage()");
    g.RunFrames(2);
}

TEST(ParticleSystem, LayoutChangesWhileTheWorldIsLockedAreRefused)
{
    // The box lands on the ground, and the ground's 'began' collision runs inside the step while
    // the world is locked, so all three layout calls made there must be refused with a logged
    // message.
    ParticleGame g(kWater, "ps:createGroup{ x = 100, y = 100, radius = 15 }\n"
                           "ground = display.newRect(160, 300, 300, 20) physics.addBody(ground, 'static')\n"
                           "box = display.newRect(160, 270, 20, 20) physics.addBody(box)\n"
                           "ground:addEventListener('collision', function(e)\n"
                           "  if e.phase == 'began' then\n"
                           "    before = ps.particleCount\n"
                           "    ps:createParticle{ x = 0, y = 0 }\n"
                           "    ps:createGroup{ x = 0, y = 0, radius = 30 }\n"
                           "    destroyed = ps:destroyParticles{ x = 100, y = 100, radius = 100 }\n"
                           "    after = ps.particleCount\n"
                           "  end\n"
                           "end)\n");
    Kel::Test::LogCapture capture;
    g.RunFrames(60);
    const std::string log = capture.Take();
    // The count is unchanged across the listener and destroyParticles returns 0 there; before > 0
    // shows there were particles it could have destroyed.
    EXPECT_EQ("true 0", g.Results("return before == after and before > 0, destroyed"));
    EXPECT_TRUE(Contains(log, "createParticle() cannot be called when the world is locked")) << log;
    EXPECT_TRUE(Contains(log, "createGroup() cannot be called when the world is locked")) << log;
    EXPECT_TRUE(Contains(log, "destroyParticles() cannot be called when the world is locked")) << log;
}

TEST(ParticleSystem, AnObjectRemovedDuringTheStepGoesAfterItAndOffStageKeepsItsScene)
{
    // Its own particle event removes it; a second system's too, at once.
    ParticleGame g("radius = 3, gravityScale = 1",
                   "other = physics.newParticleSystem{ filename = 'drop.png', radius = 3 }\n"
                   "other:createGroup{ x = 200, y = 260, radius = 15, flags = 'fixtureContactListener' }\n"
                   "ps:createGroup{ x = 100, y = 260, radius = 15, flags = 'fixtureContactListener' }\n"
                   "ground = display.newRect(160, 300, 300, 20) physics.addBody(ground, 'static')\n"
                   "events = 0\n"
                   "Runtime:addEventListener('particleCollision', function(e)\n"
                   "  events = events + 1\n"
                   "  if ps then ps:removeSelf() ps = nil end\n"
                   "  if other then other:removeSelf() other = nil end\n"
                   "end)\n");
    g.RunFrames(60);
    // The listener removes both systems on the first event, so exactly one event is seen; after
    // the step neither system is still registered.
    EXPECT_EQ("1", g.Eval("events"));
    EXPECT_EQ(0u, g.Owner().GetParticleSystems().size());

    // Off the stage when it goes: it still leaves the scene it joined.
    g.Run("local group = display.newGroup()\n"
          "local p = physics.newParticleSystem{ filename = 'drop.png' }\n"
          "group:insert(p) group:removeSelf() group = nil p = nil collectgarbage() collectgarbage()");
    // A system inside a display group that is removed and collected while the system is off stage
    // must still leave its scene, and the next three frames must run after it is gone.
    g.RunFrames(3);
}

} // namespace
