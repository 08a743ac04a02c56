// Collision events from Lua: the order of the three events in the step of
// first touch and their receivers, delivery that stops at a true result,
// repetition while touching and awake, one "ended" on separation, sensors,
// the fields each receiver's table has, the three position settings, the
// contact object (switching a contact off, stale after its event), and the
// world lock around structural changes from listeners.
#include "tests/Physics/PhysicsGame.h"

#include "Physics/ParticleRecords.h"
#include "Physics/PhysicsContactListener.h"
#include "Physics/PhysicsWorld.h"

#include <gtest/gtest.h>

#include <string>

using Kel::Test::Contains;
using Kel::Test::PhysicsGame;

namespace {

// A box falling 10 units onto a static ground, listeners on both and on
// Runtime for the three events; every delivery is logged as
// "name:phase:receiver", frame by frame.
const char kFallingBox[] =
    "physics.start()\n"
    "ground = display.newRect(160, 400, 300, 20) ground.id = 'ground'\n"
    "physics.addBody(ground, 'static')\n"
    "box = display.newRect(160, 370, 20, 20) box.id = 'box'\n"
    "physics.addBody(box)\n"
    "log, handled = {}, {}\n"
    "local function listener(who)\n"
    "  return function(e)\n"
    "    log[#log + 1] = e.name .. ':' .. (e.phase or '') .. ':' .. who\n"
    "    if who == 'R' then object1 = e.object1.id end\n"
    "    return handled[e.name .. ':' .. who]\n"
    "  end\n"
    "end\n"
    "for _, name in ipairs{ 'collision', 'preCollision', 'postCollision' } do\n"
    "  ground:addEventListener(name, listener('ground'))\n"
    "  box:addEventListener(name, listener('box'))\n"
    "  Runtime:addEventListener(name, listener('R'))\n"
    "end\n"
    "function take() local t = table.concat(log, ' ') log = {} return t end\n";

// Frames until something was logged (at most limit); what was.
std::string FirstLoggedFrame(PhysicsGame& g, int limit = 120)
{
    // Steps one frame at a time, so the string returned holds only what the first frame with any
    // delivery produced; at 60 frames a second the default limit of 120 gives the box two seconds
    // to land.
    for (int i = 0; i < limit; ++i)
    {
        g.RunFrames(1);
        // take() joins the log and empties it, so each call sees only what this frame added.
        const std::string logged = g.Eval("take()");
        if (!logged.empty())
        {
            return logged;
        }
    }
    // Nothing was delivered within the limit; the empty string then fails any comparison with an
    // expected log.
    return "";
}

TEST(CollisionEvents, FirstTouchGivesBeganPreAndPostToObject1Object2AndRuntime)
{
    PhysicsGame g(60, kFallingBox);
    // The expected order is event by event, not receiver by receiver: all three "collision" began
    // deliveries come before any preCollision, and each event goes to ground, then box, then
    // Runtime.
    EXPECT_EQ("collision:began:ground collision:began:box collision:began:R "
              "preCollision::ground preCollision::box preCollision::R "
              "postCollision::ground postCollision::box postCollision::R",
              FirstLoggedFrame(g));
    // The ground's fixture came first: it is object1.
    EXPECT_EQ("ground", g.Eval("object1"));
}

TEST(CollisionEvents, DeliveryStopsAtTheFirstReceiverThatReturnsTrue)
{
    struct Case
    {
        // A chunk that fills `handled`, whose "name:receiver" keys the listeners return as their
        // result.
        const char* handled;
        const char* expected;
    };
    // Each case stops a different event at a different receiver: a truthy 1 stops like true, false
    // stops nothing, and a stop at the last receiver (Runtime) removes nothing from the log; a
    // stop affects only that one event, never the others of the same step.
    const Case cases[] = {
        { "handled['collision:ground'] = true",
          "collision:began:ground preCollision::ground preCollision::box preCollision::R "
          "postCollision::ground postCollision::box postCollision::R" },
        { "handled['preCollision:box'] = 1",
          "collision:began:ground collision:began:box collision:began:R preCollision::ground preCollision::box "
          "postCollision::ground postCollision::box postCollision::R" },
        { "handled['postCollision:R'] = true handled['collision:box'] = false",
          "collision:began:ground collision:began:box collision:began:R preCollision::ground preCollision::box "
          "preCollision::R postCollision::ground postCollision::box postCollision::R" },
        // A listener's error counts as handled.
        { "ground:addEventListener('postCollision', function() error('boom') end)",
          "collision:began:ground collision:began:box collision:began:R preCollision::ground preCollision::box "
          "preCollision::R postCollision::ground" },
    };
    for (const Case& c : cases)
    {
        // A fresh game per case, because `handled` and the fallen box cannot be reset between
        // cases.
        PhysicsGame g(60, kFallingBox);
        g.Run(c.handled);
        // In the last case the ground's logging listener still logs postCollision before the
        // raising one runs, and box and Runtime get nothing after it.
        EXPECT_EQ(c.expected, FirstLoggedFrame(g)) << c.handled;
    }
}

TEST(CollisionEvents, PreAndPostRepeatWhileTouchingAndAwakeAndEndedComesOnce)
{
    PhysicsGame g(60, kFallingBox);
    // The ground's top is at 400 - 10 = 390 and a 20-tall box at 380 has its bottom at 390, so the
    // box touches from the first frame.
    g.Run("box.y = 380");
    // This consumes the frame of first touch, with its began deliveries, so the loop below sees
    // only repeated steps.
    ASSERT_FALSE(FirstLoggedFrame(g).empty());
    // Resting and awake: every step solves the contact again.
    for (int i = 0; i < 5; ++i)
    {
        g.RunFrames(1);
        const std::string logged = g.Eval("take()");
        EXPECT_TRUE(Contains(logged, "preCollision::R") && Contains(logged, "postCollision::R")) << logged;
        EXPECT_FALSE(Contains(logged, "collision:began")) << logged;
    }
    // Asleep: nothing more.
    for (int i = 0; i < 300 && "true" == g.Eval("box.isAwake"); ++i)
    {
        g.RunFrames(1);
    }
    // Three hundred frames, five seconds, must be enough for the resting box to fall asleep.
    ASSERT_EQ("false", g.Eval("box.isAwake"));
    // Drops what was logged while the box settled, so the ten frames below start from an empty
    // log.
    g.Eval("take()");
    g.RunFrames(10);
    EXPECT_EQ("", g.Eval("take()"));
    // Lifted away: "ended" once, to every receiver.
    g.Run("box.y = 100");
    g.RunFrames(10);
    // Only ended deliveries are expected: no began, preCollision or postCollision follow the lift.
    EXPECT_EQ("collision:ended:ground collision:ended:box collision:ended:R", g.Eval("take()"));
}

TEST(CollisionEvents, ASensorGivesOnlyBeganAndEndedAtTheOrigin)
{
    PhysicsGame g(60,
                  "physics.start()\n"
                  "zone = display.newRect(160, 200, 300, 40)\n"
                  "physics.addBody(zone, 'static', { isSensor = true })\n"
                  "ball = display.newCircle(160, 100, 10)\n"
                  "physics.addBody(ball, { radius = 10 })\n"
                  "log = {}\n"
                  "for _, name in ipairs{ 'collision', 'preCollision', 'postCollision' } do\n"
                  "  Runtime:addEventListener(name, function(e)\n"
                  "    log[#log + 1] = string.format('%s:%s:%g,%g', e.name, e.phase or '', e.x, e.y)\n"
                  "  end)\n"
                  "end\n");
    // The ball falls from 100 through the zone that spans 180 to 220, so 180 frames let it both
    // enter and leave; a sensor gives no pre or post events and reports its position as 0,0.
    g.RunFrames(180);
    EXPECT_EQ("collision:began:0,0 collision:ended:0,0", g.Eval("table.concat(log, ' ')"));
}

TEST(CollisionEvents, EachReceiverSeesItsOwnFields)
{
    // The ground has two elements; the box lands on the second.
    PhysicsGame g(60,
                  "physics.start()\n"
                  "ground = display.newRect(160, 400, 300, 20)\n"
                  "physics.addBody(ground, 'static', { box = { halfWidth = 20, halfHeight = 10, x = -100, y = 0 } },\n"
                  "                                  { box = { halfWidth = 20, halfHeight = 10, x = 0, y = 0 } })\n"
                  "box = display.newRect(160, 370, 20, 20)\n"
                  "physics.addBody(box)\n"
                  "seen = {}\n"
                  "local function keep(who) return function(e) if e.phase == 'began' then seen[who] = e end end end\n"
                  "ground:addEventListener('collision', keep('ground'))\n"
                  "box:addEventListener('collision', keep('box'))\n"
                  "Runtime:addEventListener('collision', keep('R'))\n");
    // Elements are numbered from 1 in the order of the shape tables given to addBody, so the
    // ground's centred box is element 2.
    g.RunFrames(60);
    g.ExpectAll("g, b, r = seen.ground, seen.box, seen.R",
                {
                    "g.name == 'collision' and g.phase == 'began' and g.target == ground",
                    "g.other == box and g.selfElement == 2 and g.otherElement == 1",
                    "b.target == box and b.other == ground and b.selfElement == 1 and b.otherElement == 2",
                    "g.object1 == nil and g.element1 == nil and b.object2 == nil",
                    "r.object1 == ground and r.object2 == box and r.element1 == 2 and r.element2 == 1",
                    "r.other == nil and r.selfElement == nil and r.otherElement == nil",
                    "type(g.x) == 'number' and type(r.y) == 'number'",
                    "type(g.contact) == 'userdata' and g.contact == b.contact and b.contact == r.contact",
                });
}

TEST(CollisionEvents, PositionSettingsGiveLocalWorldAndAveragedPoints)
{
    // Circles at offsets 4 and 6 from their bodies' origins meet: by default
    // the event carries circle B's local centre.
    PhysicsGame circles(60,
                        "physics.start() physics.setGravity(0, 0)\n"
                        "a = display.newRect(100, 200, 4, 4) a.off = 4\n"
                        "physics.addBody(a, { circle = { radius = 10, x = 4, y = 0 } })\n"
                        "b = display.newRect(160, 200, 4, 4) b.off = 6\n"
                        "physics.addBody(b, { circle = { radius = 10, x = 6, y = 0 } })\n"
                        "b:setLinearVelocity(-60, 0)\n"
                        "Runtime:addEventListener('collision', function(e)\n"
                        "  if e.phase == 'began' then hit = { x = e.x, y = e.y, off = e.object2.off } end\n"
                        "end)\n");
    circles.RunFrames(60);
    // The check compares with object2's own offset, so it holds whichever of the two bodies the
    // event makes object2.
    EXPECT_EQ("true", circles.Eval("hit ~= nil and math.abs(hit.x - hit.off) < 1e-4 and hit.y == 0"));

    // A box resting on the ground: a two-point manifold.
    struct Case
    {
        const char* settings;
        const char* check;
    };
    // The box's half size is 10, and its bottom, 380 + 10, lies on the ground's top at 390: local
    // points sit at distance 10 on both axes, content points 10 either side of box.x at y 390, and
    // the average of the two lands under box.x.
    const Case cases[] = {
        { "", "math.abs(math.abs(p.x) - 10) < 0.5 and math.abs(math.abs(p.y) - 10) < 0.5" },
        { "physics.setReportCollisionsInContentCoordinates(true)",
          "math.abs(math.abs(p.x - box.x) - 10) < 0.5 and math.abs(p.y - 390) < 0.5" },
        { "physics.setReportCollisionsInContentCoordinates(true) physics.setAverageCollisionPositions(true)",
          "math.abs(p.x - box.x) < 0.05 and math.abs(p.y - 390) < 0.5" },
    };
    for (const Case& c : cases)
    {
        PhysicsGame g(60,
                      std::string(kFallingBox) + c.settings + "\n"
                      "Runtime:addEventListener('postCollision', function(e) p = { x = e.x, y = e.y } end)\n");
        g.RunFrames(60);
        EXPECT_EQ("true", g.Eval(c.check)) << c.settings << " " << g.Eval("p.x") << "," << g.Eval("p.y");
    }
}

TEST(CollisionEvents, TheContactObjectSwitchesContactsOffAndGoesStaleAfterItsEvent)
{
    const char* const kListener =
        "Runtime:addEventListener('preCollision', function(e)\n"
        "  touching, enabled = e.contact.isTouching, e.contact.isEnabled\n"
        "  e.contact.friction = 0.25 friction = e.contact.friction\n"
        "  e.contact.bounce = 'x' bounce = e.contact.bounce\n"
        "  e.contact.tangentSpeed = 2 speed = e.contact.tangentSpeed\n"
        "  e.contact.isTouching = false\n"
        "  if passThrough then e.contact.isEnabled = false end\n"
        "  kept = e.contact\n"
        "end)\n";
    // The listener runs at every preCollision and keeps the last contact in `kept`, which is stale
    // once the frames have run.
    PhysicsGame g(60, std::string(kFallingBox) + kListener);
    g.RunFrames(60);
    EXPECT_EQ("true", g.Eval("touching == true and enabled == true and friction == 0.25 and bounce == 0 "
                             "and speed == 2"));
    // Writing isTouching as false did not stop the box resting on the ground's top.
    EXPECT_NEAR(380.0, g.Number("box.y"), 1.0);
    // Stored: every key reads nil, writes change nothing.
    EXPECT_EQ("true true", g.Results("kept.friction = 1 kept.isEnabled = false\n"
                                      "return kept.isTouching == nil and kept.friction == nil,\n"
                                      "       kept.isEnabled == nil and kept.foo == nil"));
    // The metamethods check their arguments; a stale contact answers
    // nothing whatever the key (it once raised for a key that is no
    // string), while a live one refuses such a key.
    EXPECT_TRUE(Contains(g.Results("return getmetatable(kept).__index({}, 'friction')"), "physics.contact expected"));
    EXPECT_EQ("nil", g.Results("kept[{}] = 1 return kept[{}]"));
    // Waking the box makes the next step deliver preCollision; pcall returns false and the
    // message, select(2, ...) takes the message, and `liveKey or` keeps the first one.
    g.Run("box.isAwake = true Runtime:addEventListener('preCollision', function(e)\n"
          "  liveKey = liveKey or select(2, pcall(function() return e.contact[{}] end)) end)");
    g.RunFrames(1);
    EXPECT_TRUE(Contains(g.Eval("liveKey"), "string expected")) << g.Eval("liveKey");
    // A non-finite write is refused with a warning.
    g.Run("box.isAwake = true Runtime:addEventListener('preCollision', function(e)\n"
          "  e.contact.friction = 0/0 nanFriction = e.contact.friction end)");
    // The capture begins before the frame, so the warning written during that step is taken below.
    Kel::Test::LogCapture capture;
    g.RunFrames(1);
    EXPECT_TRUE(Kel::Test::Warned(capture.Take(), "friction"));
    // The first listener set 0.25 earlier in the same delivery, and the refused NaN write left
    // that value in place.
    EXPECT_EQ("0.25", g.Eval("nanFriction"));

    // Switched off in preCollision: the box falls through the ground.
    PhysicsGame through(60, std::string(kFallingBox) + "passThrough = true\n" + kListener);
    through.RunFrames(60);
    // The ground's bottom is at 410; a box centre past 420 puts the box's top below it, so the box
    // has fallen clear through.
    EXPECT_GT(through.Number("box.y"), 420.0);
}

TEST(CollisionEvents, ListenersCannotChangeTheWorldsStructure)
{
    PhysicsGame g(60, std::string(kFallingBox) +
                          "Runtime:addEventListener('collision', function(e)\n"
                          "  if e.phase == 'began' then stopped = physics.stop() end\n"
                          "  if e.phase == 'ended' then stoppedOnEnd = physics.stop() end\n"
                          "end)\n");
    g.RunFrames(60);
    // physics.stop() called during a step's collision event answers false, and the world survives.
    EXPECT_EQ("false", g.Eval("stopped"));
    ASSERT_NE(nullptr, g.World());
    // Turning the body static ends its contact at once, outside any step:
    // its listeners still find the world locked.
    const std::string logged = g.Logged("box.bodyType = 'static'");
    EXPECT_EQ("false", g.Eval("stoppedOnEnd"));
    EXPECT_TRUE(Contains(logged, "physics.stop() cannot be called when the world is locked")) << logged;
    ASSERT_NE(nullptr, g.World());
    // And so for isBodyActive.
    g.Run("box.bodyType = 'dynamic' stoppedOnEnd = nil");
    g.RunFrames(5);
    g.Logged("box.isBodyActive = false");
    EXPECT_EQ("false", g.Eval("stoppedOnEnd"));
    ASSERT_NE(nullptr, g.World());
}

TEST(CollisionEvents, AListenerOnADisplayObjectAloneIsEnough)
{
    PhysicsGame g(60,
                  "physics.start()\n"
                  "ground = display.newRect(160, 400, 300, 20) physics.addBody(ground, 'static')\n"
                  "box = display.newRect(160, 370, 20, 20) physics.addBody(box)\n"
                  "n = 0 box:addEventListener('collision', function() n = n + 1 end)\n");
    g.RunFrames(60);
    EXPECT_LE(1.0, g.Number("n"));
    // No Runtime listener was added; the collision counter alone must have set this property on
    // the world's owner.
    EXPECT_TRUE(g.Owner().IsProperty(Kel::PhysicsWorld::kCollisionListener));
}

TEST(CollisionEvents, ParticleContactsReachLuaOnlyWhileSomebodyListens)
{
    PhysicsGame g(60, "physics.start()\n"
                      "rock = display.newRect(100, 100, 20, 20) physics.addBody(rock, 'static')\n"
                      "log = {}\n");
    Kel::DisplayObject* rock = g.Object("rock");
    ASSERT_NE(nullptr, rock);
    // Position (1, 2) is reported as content (30, 60); the colour components 255 and 51 read as r
    // = 1 and b = 51 / 255 = 0.2.
    const Kel::ParticleData particles[] = { { 1.0f, 2.0f, { 255, 0, 51, 255 }, nullptr } };
    const Kel::ParticleSystem system = { nullptr, particles, 1 };
    const Kel::ParticleFixture fixture = { rock, 1 };
    // The last two numbers come back as normalX 0 and normalY 1 in the began event.
    const Kel::ParticleBodyContact contact = { &fixture, 0, 0.0f, 1.0f };
    Kel::PhysicsContactListener* listener = g.Owner().GetContactListener();
    ASSERT_NE(nullptr, listener);

    // With no particleCollision listener yet, the contact must leave the Lua log untouched.
    listener->BeginParticleContact(system, contact);
    EXPECT_EQ("0", g.Eval("#log"));
    g.Run("Runtime:addEventListener('particleCollision', function(e)\n"
          "  log[#log + 1] = string.format('%s %s %g,%g %s %s %g %g', e.phase, tostring(e.object == rock), e.x, e.y,\n"
          "                                tostring(e.normalX), tostring(e.normalY), e.r, e.b)\n"
          "end)");
    listener->BeginParticleContact(system, contact);
    listener->EndParticleContact(fixture, system, 0);
    // The ended event repeats the position and colour but carries no normal: both normal fields
    // read nil.
    EXPECT_EQ("began true 30,60 0 1 1 0.2|ended true 30,60 nil nil 1 0.2", g.Eval("table.concat(log, '|')"));
}

} // namespace
