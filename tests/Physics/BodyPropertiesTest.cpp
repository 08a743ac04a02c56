// The body's properties and methods on its display object, from Lua: units
// and conversions, the keys' quirks, what static and kinematic bodies
// ignore, and the values that never reach Box2D (NaN, infinities, negative
// damping) refused with an error line, the body unchanged.
#include "tests/Physics/PhysicsGame.h"

#include <box2d/b2_body.h>

#include <gtest/gtest.h>

#include <string>

using Kel::Test::Contains;
using Kel::Test::LuaCase;
using Kel::Test::PhysicsGame;

namespace {

class PhysicsBodyProperties : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g.Run("physics.start() physics.setGravity(0, 0)\n"
              "box = display.newRect(60, 90, 30, 30)\n"
              "physics.addBody(box, { density = 1 })");
    }

    PhysicsGame g{60};
};

TEST_F(PhysicsBodyProperties, KeysAndMethodsAnswerInContentUnitsAndDegrees)
{
    const LuaCase cases[] = {
        { "box.isSensor = true return box.isSensor", "nil" },
        { "box.isSensor = false box.angularVelocity = 180 return box.angularVelocity, box.isAwake", "180 true" },
        { "box.bodyType = 'Static' return box.bodyType", "dynamic" },
        { "box.bodyType = 'kinematic' local t = box.bodyType box.bodyType = 'dynamic' return t", "kinematic" },
        { "box.bodyType = {} return box.bodyType", "dynamic" },
        { "return box.mass, box.gravityScale, box.linearDamping, box.isBodyActive, box.isBullet", "1 1 0 true false" },
        { "box.linearDamping = 0.5 box.angularDamping = '2' box.gravityScale = -1 box.isBullet = 1 "
          "return box.linearDamping, box.angularDamping, box.gravityScale, box.isBullet", "0.5 2 -1 true" },
        { "box:setLinearVelocity(30, 0) return box:getLinearVelocity()", "30 0" },
        { "return box:getWorldVector(30, 0)", "1 0" },
        { "box:setLinearVelocity(0, 0) box.angularVelocity = 0 return box:getMassWorldCenter()", "60 90" },
        { "return box:getMassLocalCenter()", "0 0" },
        // Inertia about the origin, times the scale: m (w² + h²) / 12 * 30.
        { "return math.abs(box:getInertia() - 1 * (1 + 1) / 12 * 30) < 1e-5", "true" },
        { "box.angularVelocity = 180 return box:getLinearVelocityFromLocalPoint(30, 0)", "0 3.1415927410126" },
        { "return box:getLinearVelocityFromWorldPoint(60, 120)", "-3.1415927410126 0" },
        // A write outside the body's keys is the object's or a plain field.
        { "box.mass = 5 return box.mass", "5" },
        { "box.isAwake = false return box.isAwake, box:getLinearVelocity()", "false 0 0" },
        // Methods on something that is no body object do nothing.
        { "return (box.getLinearVelocity(display.newRect(0, 0, 1, 1))), (box.getLinearVelocity(42))", "nil nil" },
        { "return box[1], box.applyForce == box.applyForce", "nil true" },
    };
    for (const LuaCase& c : cases)
    {
        EXPECT_EQ(c.expected, g.Results(c.chunk)) << c.chunk;
    }
    EXPECT_TRUE(Contains(g.Eval("box._properties"), "\"bodyType\": \"dynamic\"")) << g.Eval("box._properties");
}

TEST_F(PhysicsBodyProperties, ForcesImpulsesAndWhatStaticAndKinematicBodiesIgnore)
{
    // A torque and an "angular impulse" of the same value do the same.
    g.Run("a = display.newRect(60, 200, 30, 30) physics.addBody(a, { density = 1 })\n"
          "b = display.newRect(160, 200, 30, 30) physics.addBody(b, { density = 1 })\n"
          "a:applyTorque(5) b:applyAngularImpulse(5)");
    g.RunFrames(1);
    EXPECT_EQ("true", g.Eval("a.angularVelocity == b.angularVelocity and a.angularVelocity > 0"));

    // An impulse at the centre changes the velocity by impulse / mass; one
    // off the centre turns the body as well.
    EXPECT_EQ("30 0 0", g.Results("box:applyLinearImpulse(1, 0, 60, 90)\n"
                                  "local vx, vy = box:getLinearVelocity() return vx, vy, box.angularVelocity"));
    EXPECT_EQ("true", g.Results("box:applyLinearImpulse(0, 1, 75, 90) return box.angularVelocity > 0"));

    // A force at the centre for one step of 1/60 s.
    g.Run("c = display.newRect(60, 300, 30, 30) physics.addBody(c, { density = 1 }) c:applyForce(60, 0, 60, 300)");
    g.RunFrames(1);
    EXPECT_EQ("true", g.Results("local vx = c:getLinearVelocity() return math.abs(vx - 30) < 1e-4"));

    const LuaCase still[] = {
        { "s = display.newRect(0, 0, 10, 10) physics.addBody(s, 'static')\n"
          "s:applyForce(1, 1, 0, 0) s:applyTorque(1) s:applyLinearImpulse(1, 1, 0, 0) s:applyAngularImpulse(1)\n"
          "s:setLinearVelocity(30, 30) s.angularVelocity = 90\n"
          "local vx, vy = s:getLinearVelocity() return vx, vy, s.angularVelocity", "0 0 0" },
        { "k = display.newRect(0, 0, 10, 10) physics.addBody(k, 'kinematic')\n"
          "k:applyForce(1, 1, 0, 0) k:applyTorque(1) k:applyLinearImpulse(1, 1, 0, 0) k:applyAngularImpulse(1)\n"
          "local before = k.angularVelocity\n"
          "k:setLinearVelocity(30, 60) return before, k:getLinearVelocity()", "0 30 60" },
    };
    for (const LuaCase& c : still)
    {
        EXPECT_EQ(c.expected, g.Results(c.chunk)) << c.chunk;
    }
}

TEST_F(PhysicsBodyProperties, ValuesBox2DCannotTakeAreRefused)
{
    struct Case { const char* chunk; const char* log; };
    const Case cases[] = {
        { "box.angularVelocity = 0/0", "ERROR: test.lua:1: display object property angularVelocity requires a finite number, got nan" },
        { "box.angularVelocity = 1e39", "display object property angularVelocity requires a finite number, got 1e+39" },
        { "box.linearDamping = -1", "display object property linearDamping requires a number not below 0, got -1" },
        { "box.angularDamping = 1/0", "display object property angularDamping requires a finite number, got inf" },
        { "box.gravityScale = -1/0", "display object property gravityScale requires a finite number, got -inf" },
        { "box:setLinearVelocity(0/0, 0)", "object:setLinearVelocity() requires a finite number, got nan" },
        { "box:applyForce(1, 1/0, 0, 0)", "object:applyForce() requires a finite number, got inf" },
        { "box:applyForce(1, 1, 0, 0/0)", "object:applyForce() requires a finite number, got nan" },
        { "box:applyTorque(1/0)", "object:applyTorque() requires a finite number, got inf" },
        { "box:applyLinearImpulse(0/0, 0, 0, 0)", "object:applyLinearImpulse() requires a finite number, got nan" },
        { "box:applyAngularImpulse(-1/0)", "object:applyAngularImpulse() requires a finite number, got -inf" },
        { "physics.setScale(1e-38) box:setLinearVelocity(1e3, 0) physics.setScale(30)",
          "object:setLinearVelocity() requires a point that is finite in metres" },
    };
    b2Body* body = g.Body("box");
    for (const Case& c : cases)
    {
        std::string log;
        EXPECT_EQ("", g.Results(c.chunk, &log)) << c.chunk;
        EXPECT_TRUE(Contains(log, c.log)) << c.chunk << "\nlogged: " << log;
        EXPECT_TRUE(body->GetPosition().IsValid() && body->GetLinearVelocity() == b2Vec2(0, 0)) << c.chunk;
        EXPECT_EQ(0.0f, body->GetAngularVelocity()) << c.chunk;
        EXPECT_EQ(0.0f, body->GetLinearDamping()) << c.chunk;
        EXPECT_EQ(0.0f, body->GetAngularDamping()) << c.chunk;
        EXPECT_EQ(1.0f, body->GetGravityScale()) << c.chunk;
    }
    g.RunFrames(2);
    EXPECT_EQ("60 90 0", g.Results("return box.x, box.y, box.rotation"));

    // An object moved where its body cannot follow (not finite in metres)
    // moves alone; the body stays and the next step puts the object back.
    std::string log;
    g.Results("physics.setScale(1e-38) box.x = 100 physics.setScale(30)", &log);
    EXPECT_TRUE(Contains(log, "ERROR: a display object with a body was moved to (100, 90)")) << log;
    EXPECT_FLOAT_EQ(2.0f, body->GetPosition().x);
    g.RunFrames(1);
    EXPECT_EQ("60", g.Eval("box.x"));
}

} // namespace
