// The physics world steps once per frame and writes its bodies into their
// display objects: bodies fall and bounce by the numbers; fixed and
// elapsed-time stepping take the steps they should (at most 0.25 s worth in
// one frame); the world owner's lock holds through the whole step, particle
// systems on its list included.
#include "tests/Physics/PhysicsGame.h"

#include "Physics/MPhysicsParticleSystem.h"
#include "Physics/PhysicsWorld.h"

#include <box2d/b2_body.h>
#include <box2d/b2_world.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

using Kel::Test::Contains;
using Kel::Test::PhysicsGame;

namespace {

TEST(PhysicsStepping, FreeFallFollowsTheClosedFormAt60Fps)
{
    PhysicsGame g(60);
    g.Run("physics.start()\n"
          "box = display.newRect(100, 50, 20, 20)\n"
          "box.rotation = 30\n"
          "physics.addBody(box)");
    const uint64_t before = g.Owner().GetStepCount();
    // Semi-implicit Euler: v(n) = g dt n, y(n) = y0 + g dt² n(n + 1) / 2.
    const double ppm = 30.0, gravity = 9.8, dt = 1.0 / 60.0;
    int n = 0;
    for (int target : { 1, 10, 60, 120 })
    {
        g.RunFrames(target - n);
        n = target;
        ASSERT_EQ(uint64_t(n), g.Owner().GetStepCount() - before);
        EXPECT_NEAR(50.0 + ppm * gravity * dt * dt * n * (n + 1) / 2.0, g.Number("box.y"), 0.01) << n;
        EXPECT_NEAR(100.0, g.Number("box.x"), 1e-4) << n;
        EXPECT_NEAR(30.0, g.Number("box.rotation"), 1e-4) << n;
    }
}

TEST(PhysicsStepping, ADynamicBodyOfMasslessEdgesFallsAsOneKilogram)
{
    PhysicsGame g(60);
    g.Run("physics.start()\n"
          "rope = display.newRect(100, 50, 1, 1)\n"
          "physics.addBody(rope, { chain = { -20, 0, 0, 10, 20, 0 } })\n"
          "box = display.newRect(200, 50, 20, 20)\n"
          "physics.addBody(box)");
    EXPECT_NEAR(1.0, g.Number("rope.mass"), 1e-6);
    g.RunFrames(30);
    // Gravity moves a body whatever it weighs: the chain falls with the box.
    EXPECT_GT(g.Number("rope.y"), 60.0);
    EXPECT_NEAR(g.Number("box.y"), g.Number("rope.y"), 0.01);
    g.Run("rope:applyLinearImpulse(2, 0, rope.x, rope.y)");
    g.RunFrames(1);
    g.Run("vx = rope:getLinearVelocity()");
    // 2 N·s on 1 kg: 2 m/s, 60 content units a second at 30 per metre.
    EXPECT_NEAR(60.0, g.Number("vx"), 0.5);
}

TEST(PhysicsStepping, ABallWithBounceHalfReboundsToAQuarterOfItsDrop)
{
    PhysicsGame g(60);
    g.Run("physics.start()\n"
          "ground = display.newRect(160, 470, 320, 20)\n"
          "physics.addBody(ground, 'static')\n"
          "ball = display.newCircle(160, 100, 10)\n"
          "physics.addBody(ball, { radius = 10, bounce = 0.5 })");
    std::vector<double> ys;
    for (int i = 0; i < 400; ++i)
    {
        g.RunFrames(1);
        ys.push_back(g.Number("ball.y"));
    }
    // Where the ball rests once it has stopped bouncing.
    g.RunFrames(600);
    const double rest = g.Number("ball.y");
    ASSERT_GT(rest, 400.0);

    // The first rebound: the lowest y after the ball first moved up.
    size_t i = 1;
    while (i < ys.size() && ys[i] >= ys[i - 1])
    {
        ++i;
    }
    ASSERT_LT(i, ys.size());
    double apex = ys[i];
    for (; i < ys.size() && ys[i] <= apex; ++i)
    {
        apex = ys[i];
    }
    const double ratio = (rest - apex) / (rest - 100.0);
    EXPECT_NEAR(0.25, ratio, 0.02) << "rest " << rest << " apex " << apex;
}

TEST(PhysicsStepping, FixedStepsTakeOneStepPerFrameHoweverLate)
{
    PhysicsGame g(60);
    g.Run("physics.start() box = display.newRect(100, 50, 20, 20) physics.addBody(box)");
    Kel::PhysicsWorld& owner = g.Owner();
    const uint64_t before = owner.GetStepCount();
    owner.StepWorld(1000.0);
    owner.StepWorld(5000.0);
    EXPECT_EQ(2u, owner.GetStepCount() - before);

    // A time scale of 0: steps of no length, nothing moves, the write-back
    // still runs.
    g.Run("physics.setTimeScale(0) y0 = box.y");
    owner.StepWorld(6000.0);
    EXPECT_EQ(3u, owner.GetStepCount() - before);
    EXPECT_EQ("true", g.Eval("box.y == y0"));

    // Paused: no step, nothing moves; started again: everything is still
    // there, settings included.
    g.Run("physics.setTimeScale(1) physics.pause()");
    owner.StepWorld(7000.0);
    EXPECT_EQ(3u, owner.GetStepCount() - before);
    g.Run("physics.setVelocityIterations(20) physics.start()");
    EXPECT_EQ(20, owner.GetVelocityIterations());
    owner.StepWorld(8000.0);
    EXPECT_EQ(4u, owner.GetStepCount() - before);
    EXPECT_EQ("true", g.Eval("box.y > y0"));
}

TEST(PhysicsStepping, ElapsedTimeSteppingTakesAtMostAQuarterSecondPerFrame)
{
    PhysicsGame g(60);
    g.Run("physics.start() physics.setTimeStep(0)");
    Kel::PhysicsWorld& owner = g.Owner();
    ASSERT_EQ(15, owner.GetMaxStepsPerFrame());
    const double frame = 1000.0 / 60.0;
    struct Case { double elapsedMS; uint64_t steps; const char* what; };
    // The times keep clear of whole frames: they are seconds in floats.
    const Case cases[] = {
        { 10000.0, 1, "the first frame after setTimeStep(0) steps one frame interval" },
        { 10000.0 + 1.2 * frame, 1, "1.2 frames later: one step, 0.2 kept" },
        { 10000.0 + 3.5 * frame, 2, "2.3 frames later: two steps, 0.5 kept" },
        { 10000.0 + 4.2 * frame, 1, "the kept 0.5 and 0.7 make one step" },
        { 12000.0, 15, "two seconds late: 15 steps, the rest dropped" },
        { 12000.0 + 1.3 * frame, 1, "and no burst after it" },
    };
    for (const Case& c : cases)
    {
        const uint64_t before = owner.GetStepCount();
        owner.StepWorld(c.elapsedMS);
        EXPECT_EQ(c.steps, owner.GetStepCount() - before) << c.what;
    }

    PhysicsGame slow(30);
    slow.Run("physics.start()");
    EXPECT_EQ(7, slow.Owner().GetMaxStepsPerFrame());
}

// A particle system as the world owner sees it, running Lua from its step
// the way the particle solver's collision events will.
class LuaRunningSystem : public Kel::MPhysicsParticleSystem
{
public:
    LuaRunningSystem(PhysicsGame& game, std::string chunk, std::vector<std::string>& record)
    :   fGame(game), fChunk(std::move(chunk)), fRecord(record) {}

    ~LuaRunningSystem() override
    {
        fRecord.push_back(fGame.World() ? "deleted before the engine world" : "deleted after the engine world");
    }

    void Step(float seconds) override
    {
        fRecord.push_back(std::string("step ") + std::to_string(seconds) + (fGame.Owner().IsLocked() ? " locked" : ""));
        if (!fChunk.empty())
        {
            fRecord.push_back(fGame.Logged(fChunk));
        }
    }

private:
    PhysicsGame& fGame;
    std::string fChunk;
    std::vector<std::string>& fRecord;
};

TEST(PhysicsStepping, TheWorldStaysLockedThroughTheParticleStep)
{
    PhysicsGame g(60);
    g.Run("physics.start()\n"
          "box = display.newRect(100, 50, 20, 20)\n"
          "physics.addBody(box)\n"
          "other = display.newRect(200, 50, 20, 20)");
    std::vector<std::string> record;
    g.Owner().AddParticleSystem(new LuaRunningSystem(g,
        "stopped = physics.stop()\n"
        "added = physics.addBody(other)\n"
        "box.bodyType = 'static'\n"
        "box.isBodyActive = false\n"
        "box.x = 150", record));
    g.RunFrames(1);

    ASSERT_EQ(2u, record.size());
    EXPECT_EQ("step 0.016667 locked", record[0]);
    const std::string& log = record[1];
    const char* const refused[] = {
        "ERROR: test.lua:1: physics.stop() cannot be called when the world is locked",
        "ERROR: test.lua:2: physics.addBody() cannot be called when the world is locked",
        "ERROR: test.lua:3: display object property bodyType cannot be set cannot be called when the world is locked",
        "ERROR: test.lua:4: display object property isBodyActive cannot be set cannot be called when the world is locked",
    };
    for (const char* line : refused)
    {
        EXPECT_TRUE(Contains(log, line)) << line << "\n" << log;
    }
    EXPECT_EQ("false false dynamic true", g.Results("return stopped, added, box.bodyType, box.isBodyActive"));
    // The move of the locked step stayed on screen only: the write-back put
    // the object back on its body.
    EXPECT_NEAR(100.0, g.Number("box.x"), 1e-4);

    // A step of no length does not step the particles; stop deletes them
    // before the engine world.
    g.Run("physics.setTimeScale(0)");
    g.RunFrames(1);
    EXPECT_EQ(2u, record.size());
    g.Run("physics.stop()");
    EXPECT_EQ("deleted before the engine world", record.back());
}

} // namespace
