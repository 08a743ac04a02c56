// Every function of the physics library and every body property and method,
// each given each kind of bad value in turn in each of its arguments: nothing
// may stop the program (in the checked run, nothing may reach one of
// Box2D's assertions), and the world must go on stepping with finite
// positions. What each refusal says is checked by the other tests.
#include "tests/Physics/PhysicsGame.h"

#include <box2d/b2_body.h>
#include <box2d/b2_world.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Kel::Test::PhysicsGame;

namespace {

// The values are spliced into Lua source as they stand, so "'abc'" arrives as a string, "{}" as a
// new table and "function() end" as a function. "removed" names the global the test's setup points
// at a display object already removed with removeSelf.
const char* const kBadValues[] = {
    "nil", "0/0", "1/0", "-1/0", "1e300", "-1e300", "-1", "0", "1e-300", "'abc'", "'12'", "{}", "function() end",
    "removed",
};

// Calls with $ standing for the bad value; every other argument is valid.
const char* const kCalls[] = {
    "physics.setGravity($, 9.8)", "physics.setGravity(0, $)",
    "physics.setScale($)", "physics.setTimeStep($)", "physics.setTimeScale($)",
    "physics.setVelocityIterations($)", "physics.setPositionIterations($)",
    "physics.setMKS('velocityThreshold', $)", "physics.setMKS('maxSubSteps', $)", "physics.setMKS($, 1)",
    "physics.getMKS($)", "physics.toMKS('length', $)", "physics.fromMKS($, 1)",
    "physics.setDrawMode($)", "physics.setContinuous($)",
    "physics.setReportCollisionsInContentCoordinates($)", "physics.setAverageCollisionPositions($)",
    "physics.rayCast($, 0, 300, 400)", "physics.rayCast(0, 0, $, 400)", "physics.rayCast(0, 0, 300, 400, $)",
    "physics.reflectRay(0, 0, $)", "physics.reflectRay($, 0, { position = { x = $ }, normal = { y = $ } })",
    "physics.queryRegion($, 0, 300, 400)", "physics.queryRegion(0, 0, 300, $)",
    "physics.addBody($)", "physics.addBody(fresh(), $)", "physics.addBody(fresh(), 'dynamic', $)",
    "physics.addBody(fresh(), { radius = $ })", "physics.addBody(fresh(), { circle = { radius = 5, x = $, y = $ } })",
    "physics.addBody(fresh(), { box = { halfWidth = $, halfHeight = 5, x = 1, y = 1, angle = $ } })",
    "physics.addBody(fresh(), { shape = { 0, 0, $, 0, 0, 10 } })", "physics.addBody(fresh(), { shape = $ })",
    "physics.addBody(fresh(), { chain = { 0, 0, 10, $ }, connectFirstAndLastChainVertex = $ })",
    "physics.addBody(fresh(), { outline = { 0, 0, 10, 0, 10, $, 0, 10 } })",
    "physics.addBody(fresh(), { density = $, friction = $, bounce = $, isSensor = $ })",
    "physics.addBody(fresh(), { filter = { categoryBits = $, maskBits = $, groupIndex = $ } })",
    "physics.removeBody($)",
    "box.isAwake = $", "box.isBodyActive = $", "box.isBullet = $", "box.isSleepingAllowed = $",
    "box.isFixedRotation = $", "box.angularVelocity = $", "box.linearDamping = $", "box.angularDamping = $",
    "box.bodyType = $", "box.isSensor = $", "box.gravityScale = $",
    "box:setLinearVelocity($, 0)", "box:setLinearVelocity(0, $)", "box:applyForce($, 0, 0, 0)",
    "box:applyForce(0, 0, 0, $)", "box:applyTorque($)", "box:applyLinearImpulse(0, $, 0, 0)",
    "box:applyLinearImpulse(0, 0, $, 0)", "box:applyAngularImpulse($)", "box:getWorldVector($, 0)",
    "box:getLinearVelocityFromWorldPoint($, 0)", "box:getLinearVelocityFromLocalPoint(0, $)",
    "box.setLinearVelocity($, 1, 1)", "box.resetMassData($)", "box:translate($, 0)", "box:rotate($)",
    "box.x = $", "box.rotation = $",
};

// Replaces every '$', so a call with two placeholders gets the same bad value in both. For
// example, "box:rotate($)" with "0/0" gives "box:rotate(0/0)".
std::string Substitute(const std::string& call, const std::string& value)
{
    std::string out;
    for (char c : call)
    {
        // Builds a one-character string from a character that isn't '$' so both branches of the
        // conditional are strings.
        out += c == '$' ? value : std::string(1, c);
    }
    return out;
}

// Runs each of the 14 bad values through every call in kCalls, all on one world that is never
// rebuilt.
TEST(PhysicsBadValues, NoValueStopsTheProgramOrTheWorld)
{
    PhysicsGame g(60);
    // fresh() makes a new rectangle on each call, so every addBody case starts from an object
    // without a body. box is the dynamic body checked after each call, and ground is a static body
    // under it.
    g.Run("physics.start()\n"
          "removed = display.newRect(0, 0, 1, 1) removed:removeSelf()\n"
          "function fresh() return display.newRect(100, 100, 20, 20) end\n"
          "ground = display.newRect(160, 470, 320, 20) physics.addBody(ground, 'static')\n"
          "box = display.newRect(160, 300, 20, 20) physics.addBody(box)");
    for (const char* call : kCalls)
    {
        for (const char* value : kBadValues)
        {
            const std::string chunk = Substitute(call, value);
            std::string log;
            // pcall keeps a raising call from ending the chunk. The lines after it reset scale,
            // time scale, time step, running state and gravity, and give box a body again if the
            // call took it away, so one bad value does not change the world the next call sees.
            g.Results("pcall(function() " + chunk + " end)\n"
                      "physics.setScale(30) physics.setTimeScale(1) physics.setTimeStep(-1) physics.start()\n"
                      "physics.setGravity(0, 9.8)\n"
                      "if not box.bodyType then physics.addBody(box) end",
                      &log);
            // One frame steps the world with whatever the call left, so a bad number that got into
            // Box2D shows in the position checks below.
            g.RunFrames(1);
            b2Body* body = g.Body("box");
            // ASSERT ends the test at the first failing call, and the streamed chunk names that
            // call.
            ASSERT_TRUE(body) << chunk;
            ASSERT_TRUE(body->GetPosition().IsValid() && std::isfinite(body->GetAngle())) << chunk;
        }
    }
    // Bodies made by fresh() stay in the world, so this final pass checks every one of them, not
    // just box, for finite position and velocity.
    for (b2Body* b = g.World()->GetBodyList(); b; b = b->GetNext())
    {
        EXPECT_TRUE(b->GetPosition().IsValid() && b->GetLinearVelocity().IsValid());
    }
}

} // namespace
