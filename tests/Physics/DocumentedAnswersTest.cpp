// Calls of the physics library, body properties and methods, contacts,
// joints and particle systems given a value of the wrong type or none
// where the library documents its answer (a default, a value read as 0,
// "anything else", ignored, a logged line): each gets that answer and
// nothing is raised. The arguments that are documented to raise are in the
// tests of their own behaviour.
#include "tests/Physics/ParticleGame.h"

#include <gtest/gtest.h>

#include <string>

using Kel::Test::Contains;
using Kel::Test::ParticleGame;

namespace {

struct Answer
{
    const char* chunk;
    const char* results; // what Results gives
    const char* logged;  // a part of the log; "" for no log at all
};

const char kSetup[] = R"lua(
    removed = display.newRect(0, 0, 1, 1) removed:removeSelf()
    function fresh() return display.newRect(100, 100, 20, 20) end
    ground = display.newRect(160, 460, 320, 20) physics.addBody(ground, 'static')
    box = display.newRect(160, 440, 20, 20) physics.addBody(box)
    Runtime:addEventListener('preCollision', function(e) kept = e.contact end)
    a = display.newRect(50, 50, 10, 10) physics.addBody(a)
    b = display.newRect(80, 50, 10, 10) physics.addBody(b)
    pivot = physics.newJoint('pivot', a, b, 60, 50)
    stale = physics.newJoint('pivot', a, b, 60, 50) stale:removeSelf()
)lua";

const Answer kAnswers[] = {
    // The library's settings.
    { "return physics.setDrawMode(5)", "",
      "physics.setDrawMode() parameter must be one of 'normal', 'hybrid' or 'debug'" },
    { "return physics.setGravity('down', 1)", "", "physics.setGravity() requires 2 parameters (number, number)" },
    { "physics.setGravity('0', '9.8') return string.format('%g %g', physics.getGravity())", "0 9.8", "" },
    { "return physics.setTimeStep('0.02')", "", "physics.setTimeStep() requires 1 parameter (number)" },
    { "return physics.setReportCollisionsInContentCoordinates(1)", "",
      "physics.setReportCollisionsInContentCoordinates() requires 1 parameter (boolean)" },
    { "return physics.setScale({})", "", "physics.setScale() requires 1 parameter (number)" },
    { "return physics.setVelocityIterations()", "", "physics.setVelocityIterations() requires 1 parameter (number)" },
    { "physics.setDebugErrorsEnabled({}) return physics.getDebugErrorsEnabled()", "true", "" },
    { "physics.setContinuous(nil) return 1", "1", "" },
    { "return physics.toMKS({}, 30)", "30", "physics.toMKS() unit type" },
    { "return physics.fromMKS('length', 'far')", "0", "" },
    { "return physics.toMKS('LENGTH', '30')", "1", "" },
    { "return physics.getMKS('gravity')", "0", "physics.getMKS() does not support the gravity property" },
    { "return physics.setMKS('gravity', 1)", "false", "physics.setMKS() does not support the gravity property" },
    // Bodies.
    { "return physics.addBody(5)", "false", "" },
    { "return physics.addBody(removed)", "false", "" },
    { "return physics.addBody(fresh(), true)", "true", "" },
    { "local o = fresh() physics.addBody(o, 5) return o.bodyType", "dynamic", "" },
    { "local o = fresh() physics.addBody(o, 'Static') return o.bodyType", "dynamic", "" },
    { "return physics.addBody(fresh(), { circle = 5, density = 'x', friction = {}, bounce = false, isSensor = 0 })",
      "true", "" },
    { "return physics.addBody(fresh(), { chain = { 0, 0, 10, 'x' }, connectFirstAndLastChainVertex = 'true' })",
      "true", "" },
    { "return physics.addBody(fresh(), { filter = 5, box = { halfWidth = 5, halfHeight = 5, x = 'left' } })", "true",
      "" },
    { "return physics.removeBody(5)", "false", "" },
    { "return physics.removeBody(fresh())", "false",
      "physics.removeBody() given a display object that is not a physics object" },
    // Ray casts and region queries.
    { "return #physics.rayCast(0, 440, 320, 440, 5)", "1", "" },
    { "return physics.queryRegion('a', 0, 1, 1)", "",
      "physics.queryRegion() requires 4 parameters (number, number, number, number)" },
    { "return physics.reflectRay(0, 0, 5)", "", "physics.reflectRay() requires 3 parameters (number, number, table)" },
    { "return physics.reflectRay(0, 0, {})", "0 0", "" },
    // Body properties and methods.
    { "box.angularVelocity = 90 box.angularVelocity = 'fast' return box.angularVelocity", "0", "" },
    { "box.bodyType = {} return box.bodyType", "dynamic", "" },
    { "box.bodyType = 5 return box.bodyType", "dynamic", "" },
    { "box.isSensor = 'yes' return box.isSensor", "nil", "" },
    { "box.isSensor = false box.isBullet = 'yes' return box.isBullet", "true", "" },
    { "return box.applyForce(5, 1, 1, 0, 0)", "", "" },
    { "return box:applyForce('a', 'b', 'c', 'd')", "", "" },
    { "return box.getLinearVelocity(removed)", "", "" },
    { "return box.getMassWorldCenter({})", "", "" },
    // Contacts: a stale one answers nothing and takes nothing, whatever the
    // key (it raised for a key that is no string).
    { "return kept[{}], kept.friction", "nil nil", "" },
    { "kept[{}] = 1 kept[true] = 1 kept.friction = 'x' return 1", "1", "" },
    // Joints.
    { "return physics.newJoint('rubber', a, b)", "", "physics.newJoint() unknown joint type 'rubber'" },
    { "return physics.newJoint('pivot', a)", "", "physics.newJoint() requires argument 3 to have a physics body" },
    { "return physics.newJoint(5, a, b)", "", "physics.newJoint() unknown joint type '5'" },
    { "return type(physics.newJoint('pivot', a, b, 'x', {}))", "userdata", "" },
    { "pivot.motorSpeed = 10 pivot.motorSpeed = 'fast' return pivot.motorSpeed", "10", "" },
    { "pivot.isMotorEnabled = 1 return pivot.isMotorEnabled", "false", "" },
    { "pivot.jointAngle = 5 pivot.nope = 1 return pivot.nope, pivot.Nope", "nil nil", "" },
    // A stale joint takes nothing whatever the key (it raised for a key
    // that is no string).
    { "stale[{}] = 1 stale[false] = 1 stale.motorSpeed = 5 return stale.motorSpeed, stale[{}]", "nil nil", "" },
    // Particle systems.
    { "local n = ps.particleCount ps:createParticle{ flags = 5, color = 'red', x = 'x' }\n"
      "return ps.particleCount - n",
      "1", "" },
    { "return select('#', ps.createParticle(5, {}))", "0", "" },
    // A particle system's method called on another kind of object.
    { "return ps.queryRegion(box, 0, 0, 1, 1)",
      "error: test.lua:1: bad argument #1 to 'queryRegion' (particle system expected, got ShapeObject)", "" },
    { "return ps:destroyParticles{}", "0", "" },
    { "return ps:queryRegion('a', 0, 1, 1)", "",
      "physics.queryRegion() requires 4 parameters (number, number, number, number)" },
    { "ps.particleCount = 5 ps.particleMass = 5 ps.rayCast = 5 return ps.particleCount, type(ps.rayCast)",
      "1 function", "" },
    { "ps.particleMaxCount = 'many' return ps.particleMaxCount", "0", "" },
    { "ps.particleStrictContactCheck = 'yes' ps.particlePaused = 0 return ps.particleStrictContactCheck, "
      "ps.particlePaused",
      "true true", "" },
    { "local o = physics.newParticleSystem{ filename = 'drop.png', strictContactCheck = 'yes', destroyByAge = 1 }\n"
      "local a, d = o.particleStrictContactCheck, o.particleDestructionByAge o:removeSelf() return a, d",
      "false true", "" },
};

TEST(PhysicsAnswers, EachWrongOrMissingValueGetsItsDocumentedAnswerWithoutAnError)
{
    ParticleGame g("radius = 3", kSetup);
    g.RunFrames(30); // the box rests on the ground: `kept` is a stale contact
    ASSERT_EQ("userdata", g.Eval("type(kept)"));
    for (const Answer& answer : kAnswers)
    {
        std::string log;
        EXPECT_EQ(answer.results, g.Results(answer.chunk, &log)) << answer.chunk << "\n" << log;
        if (answer.logged[0])
        {
            EXPECT_TRUE(Contains(log, answer.logged)) << answer.chunk << "\n" << log;
        }
        else
        {
            EXPECT_EQ("", log) << answer.chunk;
        }
    }
}

} // namespace
