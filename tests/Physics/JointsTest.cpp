// Joints by behaviour and by their Lua faces: a pivot pendulum's period, a
// distance spring's period, limits, lengths and ropes that hold, touch,
// gear and pulley constraints; every kind's keys and defaults; the refusals
// of physics.newJoint and of bad writes; the life cycle of a joint and its
// Lua object (removeSelf, collection, its body destroyed, physics.stop),
// gears included; and a wheel's speed as a game in the player reads it.
#include "tests/Physics/PhysicsGame.h"
#include "tests/Support/GameFolder.h"
#include "tests/Support/RunZolvin.h"

#include <box2d/b2_world.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using Kel::Test::Contains;
using Kel::Test::LuaCase;
using Kel::Test::PhysicsGame;

namespace {

const double kPi = 3.14159265358979323846;

// Times (seconds) at which the expression crosses level upwards, linearly
// interpolated between frames of 1/60 s.
std::vector<double> UpwardCrossings(PhysicsGame& g, const std::string& expression, double level, int frames)
{
    std::vector<double> times;
    double previous = g.Number(expression);
    for (int i = 1; i <= frames; ++i)
    {
        g.RunFrames(1);
        const double now = g.Number(expression);
        // Only a strict rise from below the level to at or above it counts. A value that rests
        // exactly on the level, or that falls through it, adds no time.
        if (previous < level && now >= level)
        {
            // Sample i is taken i frames in, so the previous sample sits at frame i - 1, and the
            // fraction places the crossing between the two. For example, with previous 158, now
            // 162 and level 160 on the first frame, the fraction is 0.5 and the time is 0.5 / 60 ≈
            // 0.0083 s.
            times.push_back((i - 1 + (level - previous) / (now - previous)) / 60.0);
        }
        previous = now;
    }
    return times;
}

// Averages the spacing of the first and last crossings over the gaps between them. For crossings
// at 0.5, 2.5 and 4.5 s this gives (4.5 - 0.5) / 2 = 2 s. Callers must pass at least two
// crossings, and both tests assert more than that before calling.
double MeanPeriod(const std::vector<double>& crossings)
{
    return (crossings.back() - crossings.front()) / double(crossings.size() - 1);
}

// A static anchor block at (160, 100) and a 20 x 20 bob.
const char kAnchor[] =
    "physics.start()\n"
    "ground = display.newRect(160, 100, 10, 10) physics.addBody(ground, 'static')\n";

TEST(Joints, APivotPendulumSwingsWithThePeriodOfARigidPendulum)
{
    // 5 degrees off the vertical, 90 units (3 m) below the pivot.
    PhysicsGame g(60, std::string(kAnchor) +
                          "local a = math.rad(5)\n"
                          "bob = display.newRect(160 + 90 * math.sin(a), 100 + 90 * math.cos(a), 20, 20)\n"
                          "physics.addBody(bob)\n"
                          "pivot = physics.newJoint('pivot', ground, bob, 160, 100)\n");
    // A square of 2/3 m: I = m (w² + h²) / 12 about its centre.
    const double m = 1.0;
    // 20 units at 30 units per metre, the same scale that makes 90 units 3 m.
    const double side = 20.0 / 30.0;
    // For a square, w² + h² is 2·side², so I = 2·(4/9)/12 ≈ 0.074 with m = 1.
    const double inertia = m * 2.0 * side * side / 12.0;
    const double length = 3.0;
    // The period of a rigid pendulum is 2π·sqrt((I + m·L²)/(m·g·L)). Here that is 2π·sqrt(9.074 /
    // 29.4) ≈ 3.49 s, and m cancels, so its value does not change the result.
    const double expected = 2 * kPi * std::sqrt((inertia + m * length * length) / (m * 9.8 * length));
    // The bob passes x = 160 moving rightwards once per swing. 700 frames is about 11.7 s, or
    // roughly three periods, which is why three crossings are asserted.
    const std::vector<double> crossings = UpwardCrossings(g, "bob.x", 160.0, 700);
    ASSERT_GE(crossings.size(), 3u);
    EXPECT_NEAR(expected, MeanPeriod(crossings), expected * 0.005);
}

// The bob starts 100 units below the anchor while the spring's length is set to 80. It therefore
// oscillates between y = 200 and y = 160 about the rest point y = 180, with no gravity to shift
// that point.
TEST(Joints, ADistanceSpringOfFrequency2HasAPeriodOfHalfASecond)
{
    PhysicsGame g(60, std::string(kAnchor) +
                          "physics.setGravity(0, 0)\n"
                          "bob = display.newRect(160, 200, 20, 20) physics.addBody(bob)\n"
                          "spring = physics.newJoint('distance', ground, bob, 160, 100, 160, 200)\n"
                          "spring.frequency = 2 spring.dampingRatio = 0 spring.length = 80\n");
    EXPECT_EQ("80 2 0", g.Results("return spring.length, spring.frequency, spring.dampingRatio"));
    // One upward crossing of the rest height per cycle. At 2 Hz, 180 frames (3 s) hold about six
    // cycles.
    const std::vector<double> crossings = UpwardCrossings(g, "bob.y", 180.0, 180);
    ASSERT_GE(crossings.size(), 4u);
    EXPECT_NEAR(0.5, MeanPeriod(crossings), 0.5 * 0.03);
    // Back to rigid: the joint holds its new length.
    g.Run("spring.frequency = 0 spring.length = 120");
    g.RunFrames(60);
    EXPECT_NEAR(220.0, g.Number("bob.y"), 1.0);
}

TEST(Joints, LimitsLengthsRopesPistonsAndWeldsHold)
{
    // Every case starts from a bob released beside the anchor; check is
    // true in every frame, reached at least once.
    struct Case
    {
        const char* setup;
        // A Lua expression that must be true after every one of the 150 frames. The first frame
        // where it fails stops the case.
        const char* always;
        // A Lua expression that must become true at least once, which shows the joint was really
        // pushed against its limit rather than resting.
        const char* once;
        // A Lua expression checked only after the last frame.
        const char* atEnd;
    };
    // The pivot limits are given high value first; the keys test shows they read back low first.
    // The distance and rope cases start taut, at 90 and 50 units. The rope reports 'upper' exactly
    // when the bob is within 0.2 units of full length. The piston's vertical axis with limits of
    // ±50 from y = 150 keeps the bob above y = 200, and the weld keeps it in place against
    // gravity.
    const Case cases[] = {
        { "bob = display.newRect(200, 100, 20, 20) physics.addBody(bob)\n"
          "j = physics.newJoint('pivot', ground, bob, 160, 100)\n"
          "j.isLimitEnabled = true j:setRotationLimits(30, -30)",
          // Box2D lets a hit overshoot for a step or so, then pushes back.
          "j.jointAngle <= 33 and j.jointAngle >= -33", "j.jointAngle > 29", "true" },
        { "bob = display.newRect(250, 100, 20, 20) physics.addBody(bob)\n"
          "j = physics.newJoint('distance', ground, bob, 160, 100, 250, 100)\n"
          "function d() local ax, ay = j:getAnchorA() local bx, by = j:getAnchorB()\n"
          "  return math.sqrt((bx - ax)^2 + (by - ay)^2) end",
          "math.abs(d() - 90) < 0.5 and math.abs(j.length - 90) < 1e-3", "bob.y > 180", "true" },
        { "bob = display.newRect(200, 100, 20, 20) physics.addBody(bob)\n"
          "other = display.newRect(250, 100, 10, 10) physics.addBody(other, 'static')\n"
          "j = physics.newJoint('rope', other, bob, 0, 0, 0, 0)\n"
          "function d() return math.sqrt((bob.x - 250)^2 + (bob.y - 100)^2) end",
          "d() < 50.5 and (j.limitState == 'upper') == (d() > 50 - 0.2)",
          "j.limitState == 'upper' and bob.y > 140", "true" },
        { "bob = display.newRect(160, 150, 20, 20) physics.addBody(bob)\n"
          "j = physics.newJoint('piston', ground, bob, 160, 150, 0, 1)\n"
          "j.isLimitEnabled = true j:setLimits(50, -50)",
          "bob.y < 200.5 and math.abs(bob.x - 160) < 0.01", "bob.y > 199 and j.jointTranslation > 49", "true" },
        { "bob = display.newRect(200, 100, 20, 20) physics.addBody(bob)\n"
          "j = physics.newJoint('weld', ground, bob, 180, 100)",
          "math.abs(bob.y - 100) < 0.5 and math.abs(bob.x - 200) < 0.5 and math.abs(bob.rotation) < 0.5", "true", "true" },
    };
    for (const Case& c : cases)
    {
        // Each case gets a fresh game, so no body or joint carries over from the case before.
        PhysicsGame g(60, std::string(kAnchor) + c.setup);
        bool reached = false;
        for (int i = 0; i < 150; ++i)
        {
            g.RunFrames(1);
            // ASSERT ends the case at the first frame that breaks the rule, and reports the setup
            // and frame number with it.
            ASSERT_EQ("true", g.Eval(c.always)) << c.setup << "\nframe " << i;
            // Once reached is true, the || skips the Eval, so the once expression is no longer
            // run.
            reached = reached || "true" == g.Eval(c.once);
        }
        EXPECT_TRUE(reached) << c.setup;
        EXPECT_EQ("true", g.Eval(c.atEnd)) << c.setup;
    }
}

TEST(Joints, TouchGearAndPulleyKeepTheirConstraints)
{
    PhysicsGame touch(60, "physics.start()\n"
                          "box = display.newRect(100, 300, 20, 20) physics.addBody(box)\n"
                          "j = physics.newJoint('touch', box, 100, 300) j:setTarget(200, 150)\n");
    // Two seconds of frames let the touch joint drag the box from (100, 300) to its target.
    touch.RunFrames(120);
    EXPECT_NEAR(200.0, touch.Number("box.x"), 1.0);
    EXPECT_NEAR(150.0, touch.Number("box.y"), 1.0);
    EXPECT_EQ("200 150", touch.Results("return j:getTarget()"));

    // Two wheels on pivots, geared 1 : 2.
    PhysicsGame gear(60, "physics.start() physics.setGravity(0, 0)\n"
                         "ground = display.newRect(160, 240, 300, 10) physics.addBody(ground, 'static')\n"
                         "w1 = display.newCircle(100, 100, 20) physics.addBody(w1, { radius = 20 })\n"
                         "w2 = display.newCircle(220, 100, 20) physics.addBody(w2, { radius = 20 })\n"
                         "j1 = physics.newJoint('pivot', ground, w1, 100, 100)\n"
                         "j2 = physics.newJoint('pivot', ground, w2, 220, 100)\n"
                         "g = physics.newJoint('gear', w1, w2, j1, j2, 2)\n"
                         "w1.angularVelocity = 180\n");
    gear.RunFrames(90);
    // A check that w1 really turned, so the gear relation below is not met just by both wheels
    // sitting still at 0.
    EXPECT_GT(std::fabs(gear.Number("j1.jointAngle")), 20.0);
    // With ratio 2 and both angles starting at 0, the gear keeps angle1 + 2·angle2 at 0. For
    // example, w1 at +40 degrees puts w2 at -20.
    EXPECT_NEAR(0.0, gear.Number("j1.jointAngle + 2 * j2.jointAngle"), 0.5);
    // Reading joint1 and joint2 gives back the same Lua objects that were passed in.
    EXPECT_EQ("true true 2", gear.Results("return g.joint1 == j1, g.joint2 == j2, g.ratio"));

    // Two boxes of different masses over a pulley of ratio 2.
    PhysicsGame pulley(60, "physics.start()\n"
                           "a = display.newRect(100, 200, 20, 20) physics.addBody(a, { density = 3 })\n"
                           "b = display.newRect(220, 200, 20, 20) physics.addBody(b)\n"
                           "p = physics.newJoint('pulley', a, b, 100, 50, 220, 50, 100, 200, 220, 200, 2)\n"
                           "function lengths()\n"
                           "  local ax, ay = p:getAnchorA() local gx, gy = p:getGroundAnchorA()\n"
                           "  local bx, by = p:getAnchorB() local hx, hy = p:getGroundAnchorB()\n"
                           "  return math.sqrt((ax - gx)^2 + (ay - gy)^2) + 2 * math.sqrt((bx - hx)^2 + (by - hy)^2)\n"
                           "end\n");
    // Each side starts 150 units below its ground anchor. The results also show that a pulley
    // reads isCollideConnected as true.
    EXPECT_EQ("150 150 2 true", pulley.Results("return p.length1, p.length2, p.ratio, p.isCollideConnected"));
    pulley.RunFrames(40);
    // a, with density 3, goes down, so the constant total below is checked while both boxes are
    // moving.
    EXPECT_GT(pulley.Number("a.y"), 210.0);
    // length1 + ratio·length2 stays at its starting value: 150 + 2·150 = 450.
    EXPECT_NEAR(450.0, pulley.Number("lengths()"), 0.5);
}

TEST(Joints, KeysAndDefaultsOfEachKind)
{
    // r() rounds its numbers to 1/1000: lengths cross the scale in floats.
    PhysicsGame g(30, "physics.start() physics.setGravity(0, 0)\n"
                      "a = display.newRect(100, 100, 20, 20) physics.addBody(a, 'static')\n"
                      "b = display.newRect(190, 100, 20, 20) physics.addBody(b)\n"
                      "function r(...)\n"
                      "  local t, n = { ... }, select('#', ...)\n"
                      "  for i = 1, n do if type(t[i]) == 'number' then t[i] = math.floor(t[i] * 1000 + 0.5) / 1000 end end\n"
                      "  return unpack(t, 1, n)\n"
                      "end\n");
    // Each result is matched as a prefix, so "error: " matches any raised error. The cases cover
    // wheel and piston axes, with the extra true flag and with a zero axis; the touch defaults of
    // 1000·mass, 5 and 0.7; and keys that read nil for kinds without them, such as a pivot's
    // length. Limits read back low first. The weld's local anchor is 150 - 100 = 50 from a, and a
    // numeric key reads nil while a boolean key raises an error.
    const LuaCase cases[] = {
        { "return physics.newJoint('wheel', a, b, 190, 100, 1, 0):getLocalAxisA()", "1 0" },
        { "return physics.newJoint('wheel', a, b, 190, 100, 1, 0, true):getLocalAxisA()", "30 0" },
        { "return physics.newJoint('piston', a, b, 190, 100, 0, 5):getLocalAxisA()", "0 30" },
        { "return physics.newJoint('piston', a, b, 190, 100, 0, 0):getLocalAxisA()", "0 0" },
        { "local t = physics.newJoint('touch', b, 190, 100)\n"
          "return math.abs(t.maxForce - 1000 * b.mass) < 1e-3 * t.maxForce, r(t.frequency, t.dampingRatio)",
          "true 5 0.7" },
        { "local j = physics.newJoint('rope', a, b, 5, 5, -7, 3) return r(j.maxLength, j:getLocalAnchorB())", "90 -7 3" },
        { "local w = physics.newJoint('wheel', a, b, 190, 100, 0, 1) w.maxMotorTorque = 12 w.motorTorque = 5\n"
          "return r(w.motorTorque, w.maxMotorTorque, w.springFrequency, w.springDampingRatio)",
          "12 12 2 0.7" },
        { "local p = physics.newJoint('pivot', a, b, 100, 100) p:setRotationLimits(30, -30)\n"
          "return p:getRotationLimits()",
          "-30 30" },
        { "local p = physics.newJoint('piston', a, b, 190, 100, 1, 0) p:setLimits(50, -50) return p:getLimits()",
          "-50 50" },
        { "local d = physics.newJoint('distance', a, b, 100, 100, 190, 100) return r(d.length, d:getAnchorB())",
          "90 190 100" },
        { "local p = physics.newJoint('pivot', a, b, 100, 100) p.motorSpeed = 90 p.isMotorEnabled = true\n"
          "return p.motorSpeed, p.isMotorEnabled, p.referenceAngle, p.length, p.ratio",
          "90 true 0 nil nil" },
        { "local f = physics.newJoint('friction', a, b, 190, 100) f.maxForce = 3 f.maxTorque = 4\n"
          "return f.maxForce, f.maxTorque, f.isActive, f.isCollideConnected, f.frequency",
          "3 4 true false nil" },
        { "local w = physics.newJoint('weld', a, b, 150, 100) return r(w:getLocalAnchorA())", "50 0" },
        { "return physics.newJoint('pivot', a, b, 100, 100)[1]", "nil" },
        { "return physics.newJoint('pivot', a, b, 100, 100)[true]", "error: " },
    };
    for (const LuaCase& c : cases)
    {
        const std::string got = g.Results(c.chunk);
        // find returning 0 means got starts with the expected text.
        EXPECT_EQ(0u, got.find(c.expected)) << c.chunk << "\n -> " << got;
    }
}

TEST(Joints, BadRequestsAndBadWritesAreLoggedAndChangeNothing)
{
    // No physics.start() yet, so the first request must be refused with the start guard's message.
    PhysicsGame g(60);
    EXPECT_TRUE(Contains(g.Logged("j = physics.newJoint('pivot')"),
                         "ERROR: test.lua:1: physics.start() must be called before physics.newJoint()"));
    g.Run("physics.start()\n"
          "a = display.newRect(100, 100, 20, 20) physics.addBody(a, 'static')\n"
          "b = display.newRect(190, 100, 20, 20) physics.addBody(b)\n"
          "c = display.newRect(250, 100, 20, 20) physics.addBody(c, 'static')\n"
          "plain = display.newRect(0, 0, 5, 5)\n"
          "p = physics.newJoint('pivot', a, b, 100, 100)\n"
          "q = physics.newJoint('pivot', b, c, 250, 100)\n"
          "d = physics.newJoint('distance', a, b, 100, 100, 190, 100)\n"
          "t = physics.newJoint('touch', b, 190, 100)\n");
    struct Case
    {
        const char* chunk;
        const char* logged; // "" for nothing logged
        const char* result;
    };
    // A refused request logs a line and returns nothing, except a nil type and a non-joint gear
    // argument, which raise errors instead. A refused write leaves the old value in place, for
    // example the touch joint's default maxForce. A non-boolean write to isMotorEnabled leaves it
    // false, and writes to jointAngle or to an unknown key are dropped without a log line.
    const Case cases[] = {
        { "return physics.newJoint('frob', a)", "requires argument 3 to have a physics body", "" },
        { "return physics.newJoint('pivot', plain, b)", "requires argument 2 to have a physics body", "" },
        { "return physics.newJoint('pivot', b, b, 0, 0)", "object1 and object2 cannot be the same object", "" },
        { "return physics.newJoint('frob', a, b)", "unknown joint type 'frob'", "" },
        { "return physics.newJoint(nil, a, b)", "", "error: " },
        { "return physics.newJoint('pivot', a, b, 0/0, 0)", "requires a finite number, got nan", "" },
        { "return physics.newJoint('pulley', a, b, 0, 0, 1, 0, 0, 1, 1, 1, 0)", "requires a pulley ratio above", "" },
        { "return physics.newJoint('gear', a, b, p, d, 1)", "gear joints join 'pivot' or 'piston' joints", "" },
        { "return physics.newJoint('gear', a, b, p, q, 1)", "second body of argument 5's joint to be dynamic", "" },
        { "return physics.newJoint('gear', a, b, p, p, 1/0)", "requires a finite number", "" },
        { "return physics.newJoint('gear', a, b, p, 7, 1)", "", "error: " },
        { "t.maxForce = -1 return math.abs(t.maxForce - 1000 * b.mass) < 1e-3", "requires a number not below 0", "true" },
        { "t.maxForce = 0/0 return math.abs(t.maxForce - 1000 * b.mass) < 1e-3", "maxForce", "true" },
        { "t.maxForce = 'x' return math.abs(t.maxForce - 1000 * b.mass) < 1e-3", "", "true" },
        { "t:setTarget(1/0, 0) return t:getTarget()", "requires a finite number", "190 100" },
        { "p.maxMotorTorque = -5 p.motorSpeed = 1/0 return p.maxMotorTorque, p.motorSpeed", "maxMotorTorque",
          "0 0" },
        { "d.frequency = -1 d.dampingRatio = 0/0 return d.frequency, d.dampingRatio", "frequency", "0 0" },
        { "p.isMotorEnabled = 1 return p.isMotorEnabled", "", "false" },
        { "p.jointAngle = 5 p.frob = 1 return p.frob", "", "nil" },
    };
    for (const Case& c : cases)
    {
        std::string log;
        const std::string result = g.Results(c.chunk, &log);
        EXPECT_EQ(0u, result.find(c.result)) << c.chunk << " -> " << result;
        // An empty logged text means no ERROR line may appear at all for that chunk.
        if (*c.logged)
        {
            EXPECT_TRUE(Contains(log, c.logged)) << c.chunk << "\n" << log;
        }
        else
        {
            EXPECT_FALSE(Contains(log, "ERROR")) << c.chunk << "\n" << log;
        }
    }
    // Only the four joints made in the setup exist, so none of the refused requests left a joint
    // in the world.
    EXPECT_EQ(4, g.World()->GetJointCount());

    // Inside a collision listener the world is locked.
    g.Run("ground = display.newRect(160, 400, 300, 20) physics.addBody(ground, 'static')\n"
          "box = display.newRect(160, 380, 20, 20) physics.addBody(box)\n"
          "Runtime:addEventListener('collision', function(e) inside = physics.newJoint('weld', box, ground, 0, 0) end)");
    // Captures the log lines written while the frames run, since the listener's error is logged
    // during a step and not during a Run call.
    Kel::Test::LogCapture capture;
    g.RunFrames(5);
    EXPECT_TRUE(Contains(capture.Take(), "physics.newJoint() cannot be called when the world is locked"));
    // The refused call inside the listener returned nil, so the global was never set.
    EXPECT_EQ("nil", g.Eval("inside"));
}

TEST(Joints, TheLifeCycleOfAJointAndItsLuaObject)
{
    PhysicsGame g(60, std::string(kAnchor) +
                          "bob = display.newRect(250, 100, 20, 20) physics.addBody(bob)\n"
                          "j = physics.newJoint('pivot', ground, bob, 160, 100)\n");
    // removeSelf: stale at once, in the world until the next step ends. A
    // stale object has no value for any key, its methods included; a method
    // read before answers with nothing.
    g.Run("getA = j.getAnchorA j:removeSelf()");
    // select('#', ...) counts the values returned, so 0 means the method read before removal
    // returns nothing at all, not even nil.
    EXPECT_EQ("nil nil nil nil 0", g.Results("return j.isActive, j.removeSelf, j.getAnchorA, j.frob, "
                                              "select('#', getA(j))"));
    EXPECT_TRUE(Contains(g.Try("j:removeSelf()"), "attempt to call method 'removeSelf' (a nil value)"));
    EXPECT_EQ("nil", g.Results("return j[{}]")) << "no key is looked at";
    // The Box2D joint is still in the world until the step after removeSelf ends.
    EXPECT_EQ(1, g.World()->GetJointCount());
    g.RunFrames(1);
    EXPECT_EQ(0, g.World()->GetJointCount());

    // Collected: the joint stays and keeps the bob on its circle.
    g.Run("bob.x, bob.y = 250, 100 bob:setLinearVelocity(0, 0)\n"
          "physics.newJoint('pivot', ground, bob, 160, 100) collectgarbage() collectgarbage()");
    g.RunFrames(60);
    EXPECT_EQ(1, g.World()->GetJointCount());
    // The joint outlived its collected Lua object: one joint is left and the bob still keeps its
    // 90-unit radius.
    EXPECT_NEAR(90.0, g.Number("math.sqrt((bob.x - 160)^2 + (bob.y - 100)^2)"), 0.5);

    // Its body destroyed: the joint goes and its object goes stale.
    g.Run("k = physics.newJoint('distance', ground, bob, 160, 100, bob.x, bob.y) display.remove(bob)");
    g.RunFrames(1);
    EXPECT_EQ(0, g.World()->GetJointCount());
    EXPECT_EQ("nil nil", g.Results("return k.isActive, k.length"));

    // physics.stop(): every object goes stale before the world goes.
    g.Run("bob = display.newRect(250, 100, 20, 20) physics.addBody(bob)\n"
          "m = physics.newJoint('weld', ground, bob, 200, 100)");
    g.Run("physics.stop()");
    // After stop, even a method name reads nil on the stale object.
    EXPECT_EQ("nil nil nil", g.Results("return m.isActive, m.frequency, m.getAnchorA"));
    // Collecting the stale objects after their world is gone must run without raising anything for
    // the test to pass.
    g.Run("m = nil k = nil j = nil collectgarbage() collectgarbage()");
}

TEST(Joints, AGearGoesBeforeTheJointsItJoinsAndTheirBodies)
{
    const char* const kGear =
        "physics.start() physics.setGravity(0, 0)\n"
        "ground = display.newRect(160, 240, 300, 10) physics.addBody(ground, 'static')\n"
        "w1 = display.newCircle(100, 100, 20) physics.addBody(w1, { radius = 20 })\n"
        "w2 = display.newCircle(220, 100, 20) physics.addBody(w2, { radius = 20 })\n"
        "j1 = physics.newJoint('pivot', ground, w1, 100, 100)\n"
        "j2 = physics.newJoint('piston', ground, w2, 220, 100, 1, 0)\n"
        "g = physics.newJoint('gear', w1, w2, j1, j2, 1)\n"
        "w1.angularVelocity = 90\n";
    struct Case
    {
        const char* removal;
        // The number of joints left in the world once the removal has taken effect.
        int jointsLeft;
    };
    // Removing either geared joint or w2 takes the gear with it and leaves one joint. The ground
    // is the first body of both j1 and j2, so removing it takes all three.
    const Case cases[] = {
        { "j1:removeSelf()", 1 },
        { "j2:removeSelf()", 1 },
        { "display.remove(w2)", 1 },
        // The geared joints' first body: no joint edge ties it to the gear.
        { "display.remove(ground)", 0 },
    };
    for (const Case& c : cases)
    {
        PhysicsGame game(60, kGear);
        // Two frames first, so the wheels are turning and the joints have stepped before anything
        // is removed.
        game.RunFrames(2);
        game.Run(c.removal);
        // removeSelf makes the gear stale at once, before any frame runs. After display.remove the
        // gear is checked only once frames have run.
        if (Contains(c.removal, "removeSelf"))
        {
            EXPECT_EQ("nil nil", game.Results("return g.ratio, g.joint1")) << c.removal;
        }
        game.RunFrames(10);
        EXPECT_EQ(c.jointsLeft, game.World()->GetJointCount()) << c.removal;
        EXPECT_EQ("nil nil", game.Results("return g.ratio, g.joint1")) << c.removal;
    }

    // A joint's Lua object collected: the gear reads nil for it.
    PhysicsGame game(60, kGear);
    game.Run("j1 = nil collectgarbage() collectgarbage()");
    // Collecting j1's Lua object does not remove the joint. Only the gear's link to that object
    // reads nil, while joint2 still gives back j2.
    EXPECT_EQ("nil true", game.Results("return g.joint1, g.joint2 == j2"));
}

// A wheel joint's jointSpeed is its wheel's turning speed relative to the
// body it hangs from, in motorSpeed's units (radians per second times
// pixels per metre): the motor that turns the wheel at motorSpeed reads
// motorSpeed back, and the suspension, which does not move, reads no
// translation. Played by the zolvin player at two scales.
TEST(Joints, AWheelJointsSpeedIsItsWheelsTurningSpeed)
{
    const struct
    {
        int scale;
        int motorSpeed;
        // With motorSpeed 30 at scale 30, the wheel turns at 30 / 30 = 1 rad/s, which is 57.3
        // degrees per second. At scale 60 it turns at 0.5 rad/s, or 28.6, and -60 at scale 30
        // gives -2 rad/s, or -114.6.
        const char* answer; // jointSpeed, jointTranslation, the wheel's angularVelocity
    } kCases[] = {
        { 30, 30, "speed=30.00 translation=0.00 turning=57.3" },
        { 60, 30, "speed=30.00 translation=0.00 turning=28.6" },
        { 30, -60, "speed=-60.00 translation=0.00 turning=-114.6" },
    };
    for (const auto& c : kCases)
    {
        // Declares the case's values as Lua locals ahead of the game's own code, so that code can
        // read scale and motorSpeed.
        const std::string setup = "local scale, motorSpeed = " + std::to_string(c.scale) + ", " +
                                  std::to_string(c.motorSpeed) + "\n";
        // Labels every failure inside this loop with the case's setup line.
        SCOPED_TRACE(setup);
        Kel::Test::GameFolder game;
        // The values are printed from the applicationExit event, so what is read is the state
        // after the player's last frame.
        game.Write("main.lua", setup + R"LUA(
local physics = require( "physics" )
physics.start()
physics.setScale( scale )
physics.setGravity( 0, 0 )
local car = display.newRect( 160, 200, 80, 20 )
physics.addBody( car, "static" )
local wheel = display.newCircle( 160, 240, 15 )
physics.addBody( wheel, { radius = 15, density = 1 } )
local axle = physics.newJoint( "wheel", car, wheel, 160, 240, 0, 1 )
axle.isMotorEnabled = true
axle.maxMotorTorque = 1000
axle.motorSpeed = motorSpeed
-- Rounded, without the sign of a zero.
local function shown( v, places )
	local text = ( "%." .. places .. "f" ):format( v )
	return tonumber( text ) == 0 and ( "%." .. places .. "f" ):format( 0 ) or text
end
Runtime:addEventListener( "system", function( e )
	if e.type == "applicationExit" then
		print( "WHEEL speed=" .. shown( axle.jointSpeed, 2 ) .. " translation=" .. shown( axle.jointTranslation, 2 ) ..
			" turning=" .. shown( wheel.angularVelocity, 1 ) )
	end
end )
)LUA");
        // Runs 30 frames without a window. A non-zero exit status ends the case and shows the
        // player's output.
        const Kel::Test::RunResult run = Kel::Test::RunZolvin("--headless --frames 30 " + game.Path());
        ASSERT_EQ(0, run.status) << run.output;
        // The trailing newline keeps a longer number, such as turning=57.35, from matching the
        // expected text.
        EXPECT_NE(std::string::npos, run.output.find(std::string("WHEEL ") + c.answer + "\n")) << run.output;
    }
}

} // namespace
