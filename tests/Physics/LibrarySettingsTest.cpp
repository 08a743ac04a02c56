// The physics library's world control and settings from Lua: the guards
// and their messages, the settings with their conversions, the engine
// tunables reaching Box2D, and the values that must never reach it (NaN,
// infinities, a scale of 0) refused with an error line, changing nothing.
#include "tests/Physics/PhysicsGame.h"

#include "Display/Scene/Display.h"
#include "Physics/PhysicsWorld.h"

#include <box2d/b2_common.h>
#include <box2d/b2_world.h>

#include <gtest/gtest.h>

#include <string>

using Kel::Test::Contains;
using Kel::Test::PhysicsGame;

namespace {

class PhysicsSettings : public ::testing::Test
{
protected:
    // Runs each chunk: its results, and either no error or warning line at
    // all (log "") or a line holding log.
    struct Case
    {
        const char* chunk;
        const char* results;
        const char* log;
    };
    // Unlike the prefix matches in the joints tests, results must match exactly.
    void Expect(PhysicsGame& g, const Case& c)
    {
        std::string log;
        EXPECT_EQ(c.results, g.Results(c.chunk, &log)) << c.chunk;
        if (c.log[0])
        {
            EXPECT_TRUE(Contains(log, c.log)) << c.chunk << "\nlogged: " << log;
        }
        else
        {
            // With no expected log text, both error and warning lines count as failures.
            EXPECT_FALSE(Contains(log, "ERROR") || Contains(log, "WARNING")) << c.chunk << "\nlogged: " << log;
        }
    }
};

TEST_F(PhysicsSettings, GuardsAndSettingsAnswerAsDocumented)
{
    PhysicsGame g(60);
    // Guards log an error and return nothing or false before physics.start(). Version, getMKS and
    // unit conversion answer without a world, and unit names are matched regardless of case.
    // toMKS('LENGTH', 30) gives 1 at 30 units per metre, and fromMKS('velocity', 2) gives 60. An
    // unknown unit returns the value unchanged. Time scale and the collision-report switches keep
    // what was set across a start and stop.
    const Case beforeStart[] = {
        { "return physics.pause()", "", "ERROR: test.lua:1: physics.start() must be called before physics.pause()" },
        { "return physics.getGravity()", "", "physics.start() must be called before physics.getGravity()" },
        { "return physics.stop()", "false", "physics.start() must be called before physics.stop()" },
        { "return physics.setMKS('velocityThreshold', 2)", "false", "physics.start() must be called before physics.setMKS()" },
        { "return physics.rayCast(0, 0, 10, 10)", "", "physics.start() must be called before physics.RayCast()" },
        { "return physics.addBody(display.newRect(0, 0, 1, 1))", "false", "before physics.addBody()" },
        { "return physics.engineVersion", "Box2D 2.4.1 with Zolvin Particles 1.0.0", "" },
        // The plain tolerance, not its square (in single precision).
        { "return math.abs(physics.getMKS('linearSleepTolerance') - 0.01) < 1e-9, physics.getMKS('maxSubSteps')", "true 8", "" },
        { "return physics.toMKS('LENGTH', 30), physics.fromMKS('velocity', 2)", "1 60", "" },
        { "return physics.toMKS('angularVelocity', 180) == math.pi", "false", "" }, // single precision
        { "return math.abs(physics.toMKS('angularVelocity', 180) - math.pi) < 1e-6", "true", "" },
        { "return physics.toMKS('furlong', 5)", "5", "ERROR: test.lua:1: physics.toMKS() unit type 'furlong' not recognized" },
        { "return physics.fromMKS(nil, 5)", "5", "physics.fromMKS() unit type 'nil' not recognized" },
        { "physics.setVelocityIterations(20) physics.start() physics.stop() "
          "physics.setTimeScale(0.5) physics.setReportCollisionsInContentCoordinates(true) "
          "physics.setAverageCollisionPositions(true) physics.setDebugErrorsEnabled(1) "
          "return physics.getTimeScale(), physics.getReportCollisionsInContentCoordinates(), "
          "physics.getAverageCollisionPositions(), physics.getDebugErrorsEnabled()", "0.5 true true true", "" },
        { "physics.setReportCollisionsInContentCoordinates(1)", "",
          "physics.setReportCollisionsInContentCoordinates() requires 1 parameter (boolean)" },
        { "physics.setTimeScale(1)", "", "" },
    };
    for (const Case& c : beforeStart)
    {
        Expect(g, c);
    }
    // A new world starts at 8 and 3 iterations whatever was set before.
    g.Run("physics.setVelocityIterations(20) physics.setPositionIterations(9) physics.start()");
    // Both counts are read from the running world owner, not from the Lua calls made before start.
    EXPECT_EQ(8, g.Owner().GetVelocityIterations());
    EXPECT_EQ(3, g.Owner().GetPositionIterations());

    // String arguments to setGravity are converted, and 9.8 reads back with single-precision
    // noise. An MKS value survives a stop and start. The gravity property only warns, and wrong
    // argument types raise errors through pcall. A newJoint with no bodies logs an error, while a
    // particle system without a filename raises one.
    const Case afterStart[] = {
        { "physics.setGravity('0', '9.8') return physics.getGravity()", "0 9.8000001907349", "" },
        { "physics.setGravity(1)", "", "physics.setGravity() requires 2 parameters (number, number)" },
        { "physics.setTimeStep('0.02')", "", "physics.setTimeStep() requires 1 parameter (number)" },
        { "physics.setDrawMode('Debug')", "", "physics.setDrawMode() parameter must be one of 'normal', 'hybrid' or 'debug'" },
        { "return physics.setMKS('velocityThreshold', 2), physics.getMKS('velocityThreshold')", "true 2", "" },
        { "physics.stop() physics.start() return physics.getMKS('velocityThreshold')", "2", "" },
        { "return physics.setMKS('gravity', 2)", "false", "WARNING: test.lua:1: physics.setMKS() does not support the gravity property" },
        { "return physics.getMKS('gravity')", "0", "WARNING: test.lua:1: physics.getMKS() does not support the gravity property" },
        { "return pcall(physics.setContinuous)", "false bad argument #1 to '?' (boolean expected, got no value)", "" },
        { "return pcall(physics.setMKS, 'timeToSleep', {})", "false bad argument #2 to '?' (number expected, got table)", "" },
        { "physics.setContinuous(false) physics.setVelocityIterations(20)", "", "" },
        { "return physics.newJoint('pivot')", "", "ERROR: test.lua:1: physics.newJoint() requires argument 2 to have a physics body attached to the display object" },
        { "return physics.newParticleSystem({})", "error: test.lua:1: \"filename\" is missing.", "" },
    };
    for (const Case& c : afterStart)
    {
        Expect(g, c);
    }
    // Unlike the counts set before start, setVelocityIterations(20) after start reaches the world.
    EXPECT_EQ(20, g.Owner().GetVelocityIterations());
    EXPECT_FALSE(g.World()->GetContinuousPhysics());
    g.Run("physics.setDrawMode('debug')");
    // The draw mode names are passed to the display, where 'normal' reads back as kDefault.
    EXPECT_EQ(Kel::Display::kDebug, g.Display().GetDrawMode());
    g.Run("physics.setDrawMode('normal')");
    EXPECT_EQ(Kel::Display::kDefault, g.Display().GetDrawMode());
}

// The events are built only while someone listens: the first listener
// sets the world's bit, the last one to go clears it.
TEST_F(PhysicsSettings, ListenersSetTheWorldsEventBits)
{
    PhysicsGame g(60);
    using Kel::PhysicsWorld;
    g.Run("f = function() end\n"
          "box = display.newRect(0, 0, 10, 10)\n"
          "Runtime:addEventListener('collision', f)\n"
          "box:addEventListener('collision', f)\n"
          "box:addEventListener('postCollision', f)");
    // Two listeners for collision, on Runtime and on box, set one bit, and postCollision sets its
    // own.
    EXPECT_EQ(uint32_t(PhysicsWorld::kCollisionListener | PhysicsWorld::kPostCollisionListener), g.Owner().GetProperties());
    g.Run("Runtime:removeEventListener('collision', f) box:removeEventListener('postCollision', f)");
    // The collision bit stays while box still listens for collision, even after the Runtime
    // listener is gone.
    EXPECT_EQ(uint32_t(PhysicsWorld::kCollisionListener), g.Owner().GetProperties());
    g.Run("box:removeEventListener('collision', f) Runtime:addEventListener('preCollision', f) "
          "Runtime:addEventListener('particleCollision', f)");
    // Removing the last collision listener clears its bit, and the two new listener kinds set
    // theirs.
    EXPECT_EQ(uint32_t(PhysicsWorld::kPreCollisionListener | PhysicsWorld::kParticleCollisionListener),
              g.Owner().GetProperties());
}

TEST_F(PhysicsSettings, TunablesReachBox2D)
{
    PhysicsGame g(60);
    g.Run("physics.start()\n"
          "assert(physics.setMKS('velocityThreshold', 3))\n"
          "assert(physics.setMKS('timeToSleep', 0.25))\n"
          "assert(physics.setMKS('maxSubSteps', 4.7))\n"
          "assert(physics.setMKS('linearSleepTolerance', 0.5))\n"
          "assert(physics.setMKS('angularSleepTolerance', 0.1))");
    EXPECT_FLOAT_EQ(3.0f, b2_velocityThreshold);
    EXPECT_FLOAT_EQ(0.25f, b2_timeToSleep);
    // 4.7 is cut down to the whole number 4.
    EXPECT_EQ(4, b2_maxSubSteps);
    EXPECT_FLOAT_EQ(0.5f, b2_linearSleepTolerance);
    // Box2D's squared tolerances follow each setting: 0.5² = 0.25 and 0.1² = 0.01.
    EXPECT_FLOAT_EQ(0.25f, b2_linearSleepToleranceSquared);
    EXPECT_FLOAT_EQ(0.1f, b2_angularSleepTolerance);
    EXPECT_FLOAT_EQ(0.01f, b2_angularSleepToleranceSquared);
    // getMKS answers with the plain tolerance, not its square.
    EXPECT_EQ("0.5", g.Eval("physics.getMKS('linearSleepTolerance')"));

    // The solver reads the threshold: a ball that meets the ground at about
    // 2.3 m/s bounces with the default of 1 m/s and not with 3.
    for (const char* threshold : { "3", "1" })
    {
        // Each pass builds its own ground and ball, and removes them at its end so the second pass
        // starts clean.
        g.Run(std::string("physics.setMKS('velocityThreshold', ") + threshold + ")\n"
              "ground = display.newRect(160, 400, 320, 20)\n"
              "physics.addBody(ground, 'static')\n"
              "ball = display.newCircle(160, 372, 10)\n"
              "physics.addBody(ball, { radius = 10, bounce = 1 })");
        double last = 0;
        bool rose = false;
        for (int i = 0; i < 60; ++i)
        {
            g.RunFrames(1);
            const double y = g.Number("ball.y");
            // y grows downwards, so a drop of more than half a unit between frames means the ball
            // is rising after its bounce.
            rose = rose || (i > 0 && y < last - 0.5);
            last = y;
        }
        // Only the pass with threshold 1 may see the ball rise.
        EXPECT_EQ(std::string(threshold) == "1", rose) << "threshold " << threshold;
        g.Run("ground:removeSelf() ball:removeSelf()");
    }
}

TEST_F(PhysicsSettings, ValuesBox2DCannotTakeAreRefusedAndChangeNothing)
{
    PhysicsGame g(60);
    // Known values are set first so that each refused call can be shown to leave them as they
    // were.
    g.Run("physics.start() physics.setGravity(1, 2) physics.setScale(40) physics.setTimeScale(0.5)");
    const Case cases[] = {
        { "physics.setGravity(0/0, 1)", "", "ERROR: test.lua:1: physics.setGravity() requires a finite number, got" },
        { "physics.setGravity(1, -1/0)", "", "physics.setGravity() requires a finite number, got -inf" },
        { "physics.setGravity(1e39, 1)", "", "physics.setGravity() requires a finite number, got 1e+39" },
        { "physics.setScale(0)", "", "physics.setScale() requires a finite number above 0, got 0" },
        { "physics.setScale(-30)", "", "physics.setScale() requires a finite number above 0, got -30" },
        { "physics.setScale(1/0)", "", "physics.setScale() requires a finite number above 0, got inf" },
        { "physics.setTimeScale(0/0)", "", "physics.setTimeScale() requires a finite number" },
        { "physics.setTimeStep(1/0)", "", "physics.setTimeStep() requires a finite number, got inf" },
        { "physics.setVelocityIterations(0/0)", "", "physics.setVelocityIterations() requires a whole number that fits in 32 bits" },
        { "physics.setPositionIterations(1e12)", "", "physics.setPositionIterations() requires a whole number that fits in 32 bits" },
        { "return physics.setMKS('timeToSleep', 0/0)", "false", "physics.setMKS() requires a finite number" },
        { "return physics.setMKS('maxSubSteps', 1/0)", "false", "physics.setMKS() requires a whole number that fits in 32 bits, got inf" },
    };
    for (const Case& c : cases)
    {
        Expect(g, c);
    }
    EXPECT_EQ("1 2", g.Results("return physics.getGravity()"));
    EXPECT_FLOAT_EQ(40.0f, g.Owner().GetPixelsPerMeter());
    EXPECT_EQ("0.5", g.Eval("physics.getTimeScale()"));
    // The iteration counts and Box2D's timeToSleep and maxSubSteps keep their starting values of
    // 8, 3, 0.5 and 8.
    EXPECT_EQ(8, g.Owner().GetVelocityIterations());
    EXPECT_EQ(3, g.Owner().GetPositionIterations());
    EXPECT_FLOAT_EQ(0.5f, b2_timeToSleep);
    EXPECT_EQ(8, b2_maxSubSteps);
    EXPECT_GT(g.Owner().GetTimeStep(), 0.0f);
}

TEST_F(PhysicsSettings, ANewScaleMovesBodiesInMetres)
{
    PhysicsGame g(60);
    g.Run("physics.start() physics.setGravity(0, 0)\n"
          "box = display.newRect(90, 120, 10, 10)\n"
          "physics.addBody(box)\n"
          "physics.setScale(60)");
    g.RunFrames(1);
    // The box sits at (3, 4) m at 30 units per metre, and after the scale changes to 60 it shows
    // at 3·60 = 180 and 4·60 = 240.
    EXPECT_EQ("180 240", g.Results("return box.x, box.y"));
}

} // namespace
