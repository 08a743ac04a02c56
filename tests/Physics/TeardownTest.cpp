// Bodies on objects that are roots of their own hierarchy (the stage, a
// snapshot's group) or that go with their parent: when the object goes, its
// body lets go of it at once, so that neither the world's sweep nor the
// teardown's stop ever reads a deleted object (the sanitizer build checks).
#include "tests/Physics/PhysicsGame.h"

#include <gtest/gtest.h>

using Kel::Test::PhysicsGame;

namespace {

const char kScene[] = R"lua(
    physics.start()
    stage = display.getCurrentStage()
    assert(physics.addBody(stage, "static", { chain = { 0, 470, 320, 470 } }))
    snapshot = display.newSnapshot(100, 100)
    inside = display.newRect(0, 0, 10, 10)
    snapshot.group:insert(inside)
    assert(physics.addBody(snapshot.group, "static", { radius = 5 }))
    assert(physics.addBody(inside))
    group = display.newGroup()
    child = display.newRect(50, 0, 10, 10)
    group:insert(child)
    assert(physics.addBody(child))
    ball = display.newCircle(160, 400, 10)
    assert(physics.addBody(ball, { radius = 10 }))
)lua";

TEST(PhysicsTeardown, BodiesOfRootsAndTheirChildrenSurviveTheRuntimesEnd)
{
    PhysicsGame g(60);
    g.Run(kScene);
    g.RunFrames(60);
    // The stage's own body holds the ball.
    EXPECT_NEAR(470.0 - 10.0 - 0.3, g.Number("ball.y"), 0.5);
    EXPECT_EQ(5, g.BodyCount());
    g.Destroy();
}

TEST(PhysicsTeardown, ARemovedSnapshotOrGroupReleasesItsBodies)
{
    PhysicsGame g(60);
    g.Run(kScene);
    g.RunFrames(2);
    g.Run("snapshot:removeSelf() group:removeSelf() snapshot, inside, group, child = nil, nil, nil, nil");
    g.RunFrames(40);
    EXPECT_EQ(2, g.BodyCount());
    g.Run("physics.stop()");
    EXPECT_EQ("nil", g.Eval("stage.bodyType"));
    g.Destroy();
}

TEST(PhysicsTeardown, TheWorldStoppedFirstLeavesNothingForTheTeardown)
{
    PhysicsGame g(60);
    g.Run(kScene);
    g.RunFrames(2);
    g.Run("physics.stop() physics.start() assert(physics.addBody(stage))");
    g.RunFrames(2);
    g.Destroy();
}

} // namespace
