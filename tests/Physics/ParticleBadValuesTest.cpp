// Every particle system method, property and option, each given each kind
// of bad value in turn: nothing may stop the program (nor reach one of
// Box2D's assertions in the checked run), and the particles must stay
// finite while the world goes on stepping.
#include "tests/Physics/ParticleGame.h"

#include "Physics/ParticleSolver.h"
#include "Physics/PhysicsWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using Kel::Test::ParticleGame;

namespace {

// Each value goes into every slot of each call in turn. The kinds are not-a-number, the
// infinities, huge and tiny magnitudes, a negative, zero, a number past the 32-bit signed range,
// strings, empty and odd tables, and a function. "removed" is a display object that the setup has
// already removed.
const char* const kBadValues[] = {
    "nil", "0/0", "1/0", "-1/0", "1e300", "-1e300", "-1", "0", "1e-300", "2^31", "'abc'", "'12'", "{}",
    "{ 0/0, 1/0 }", "function() end", "removed",
};

// Every "$" in a call gets the same value, so a call with three slots gets it three times. The
// "ps.method($, ...)" forms pass the value where the method's self belongs, and the "ps.name = $"
// forms assign it to a property.
const char* const kCalls[] = {
    "physics.newParticleSystem($)", "physics.newParticleSystem{ filename = $ }",
    "physics.newParticleSystem{ filename = 'drop.png', baseDir = $, radius = $ }",
    "physics.newParticleSystem{ filename = 'drop.png', density = $, maxCount = $, imageRadius = $ }",
    "physics.newParticleSystem{ filename = 'drop.png', lifetimeGranularity = $, pressureStrength = $,"
    " staticPressureIterations = $, blendMode = $, blendEquation = $ }",
    "physics.newParticleSystem{ filename = 'drop.png', blendMode = { srcColor = $, dstAlpha = $ } }",
    "ps:createParticle($)", "ps:createParticle{ x = $, y = $, velocityX = $, lifetime = $, color = $, flags = $ }",
    "ps:createGroup($)", "ps:createGroup{ x = $, y = 10, radius = 20, angle = $, angularVelocity = $ }",
    "ps:createGroup{ x = 100, y = 100, halfWidth = $, halfHeight = 20, stride = $, strength = $ }",
    "ps:createGroup{ x = 100, y = 100, radius = $, lifetime = $, linearVelocityX = $ }",
    "ps:createGroup{ x = 100, y = 100, shape = $ }", "ps:createGroup{ x = 100, y = 100, shape = { 0, 0, $, 0, 0, 40 } }",
    "ps:createGroup{ x = 100, y = 100, outline = { 0, 0, 40, 0, 40, $, 0, 40 } }",
    "ps:createGroup{ x = 100, y = 100, outline = $, groupFlags = $, flags = { $ } }",
    "ps:destroyParticles($)", "ps:destroyParticles{ x = $, y = 0, radius = $ }",
    "ps:destroyParticles{ halfWidth = $, halfHeight = 10, angle = $ }", "ps:destroyParticles{ shape = { 0, 0, $, 0, 0, 9 } }",
    "ps:applyForce($, 1)", "ps:applyForce(1, $)", "ps:applyLinearImpulse($, 0)", "ps:applyLinearImpulse(0, $)",
    "ps:rayCast($, 0, 300, 400)", "ps:rayCast(0, 0, 300, $, $)", "ps:queryRegion($, 0, 300, 400)",
    "ps:queryRegion(0, 0, 300, 400, $)", "ps:queryRegion(0, 0, 320, 480, { deltaX = $, velocityY = $, deltaVelocityX = $ })",
    "ps.createParticle($, { x = 1 })", "ps.queryRegion($, 0, 0, 1, 1)", "ps.destroyParticles($, { radius = 5 })",
    "ps.particleDensity = $", "ps.particleRadius = $", "ps.particleDamping = $", "ps.particleStrictContactCheck = $",
    "ps.particleMaxCount = $", "ps.particleGravityScale = $", "ps.particleDestructionByAge = $", "ps.particlePaused = $",
    "ps.imageRadius = $", "ps.particleMass = $", "ps.particleCount = $", "ps.rayCast = $",
};

// Builds a new string one character at a time and puts the whole value in place of each "$". For
// example, "ps:applyForce($, 1)" with "0/0" becomes "ps:applyForce(0/0, 1)".
std::string Substitute(const std::string& call, const std::string& value)
{
    std::string out;
    for (char c : call)
    {
        out += c == '$' ? value : std::string(1, c);
    }
    return out;
}

TEST(ParticleBadValues, NoValueStopsTheProgramOrTheParticles)
{
    // The "removed" global, a static ground and one group are made once. Every chunk below runs in
    // this one game against this one system, so whatever one value leaves behind is still there
    // for the next.
    ParticleGame g("radius = 3", "removed = display.newRect(0, 0, 1, 1) removed:removeSelf()\n"
                                 "ground = display.newRect(160, 470, 320, 20) physics.addBody(ground, 'static')\n"
                                 "ps:createGroup{ x = 160, y = 400, halfWidth = 40, halfHeight = 20 }\n");
    for (const char* call : kCalls)
    {
        for (const char* value : kBadValues)
        {
            const std::string chunk = Substitute(call, value);
            std::string log;
            // pcall keeps a Lua error from ending the chunk. A returned table other than ps that
            // has removeSelf, such as a new particle system, is removed at once. The lines after
            // the call set the properties back to ordinary values. They also keep the count
            // between 50 and 3000, refilling with the setup's group or clearing everything with a
            // box far larger than the screen. That way each value meets a live system of bounded
            // size.
            g.Results("pcall(function() local r = " + chunk + " if type(r) == 'table' and r ~= ps and r.removeSelf then"
                      " r:removeSelf() end end)\n"
                      "ps.particlePaused = false ps.particleRadius = 3 ps.particleDensity = 1 ps.particleMaxCount = 0\n"
                      "ps.particleGravityScale = 1 ps.particleDamping = 1\n"
                      "if ps.particleCount > 3000 then ps:destroyParticles{ halfWidth = 1e5, halfHeight = 1e5 } end\n"
                      "if ps.particleCount < 50 then ps:createGroup{ x = 160, y = 400, halfWidth = 40, halfHeight = 20 } end",
                      &log);
            // One step must run with whatever state the call left.
            g.RunFrames(1);
            const Kel::ParticleSolver* solver = g.Solver("ps");
            // ps must still resolve to a solver after every chunk, including the assignments such
            // as "ps.rayCast = $".
            ASSERT_TRUE(solver) << chunk;
            for (int i = 0; i < solver->GetCount(); ++i)
            {
                // b2Vec2::IsValid is false for a NaN or infinite component, so the first bad
                // particle stops the test and names the chunk that caused it.
                ASSERT_TRUE(solver->GetPositions()[i].IsValid() && solver->GetVelocities()[i].IsValid())
                    << chunk << " particle " << i;
            }
        }
    }
    EXPECT_EQ(1u, g.Owner().GetParticleSystems().size()) << "every system made on the way went with its object";
}

} // namespace
