/*
 * A headless test game set up for physics: the constructor records Box2D's process-wide tunables,
 * writes config.lua with the given frame rate and a main.lua that requires the physics library
 * ahead of the caller's chunk, then starts; the destructor writes the recorded values back. Owner,
 * World, Body and BodyCount all reach the engine through the runtime's physics world.
 */
#include "tests/Physics/PhysicsGame.h"

#include "Display/Objects/DisplayObject.h"
#include "Physics/DisplayObjectExtensions.h"
#include "Physics/PhysicsWorld.h"
#include "Runtime/Runtime.h"

#include <box2d/b2_body.h>
#include <box2d/b2_common.h>
#include <box2d/b2_world.h>

namespace Kel
{
namespace Test
{

// The tunables are read in the initializer list, before Start runs any Lua that could change them.
PhysicsGame::PhysicsGame(int fps, const std::string& mainLua)
:   fTunables{ b2_velocityThreshold, b2_timeToSleep, b2_linearSleepTolerance, b2_linearSleepToleranceSquared,
               b2_angularSleepTolerance, b2_angularSleepToleranceSquared, b2_maxSubSteps }
{
    Write("config.lua", "application = { content = { width = 320, height = 480, fps = " + std::to_string(fps) + " } }\n");
    Write("main.lua", "physics = require 'physics'\n" + mainLua + "\n");
    Start();
}

PhysicsGame::~PhysicsGame()
{
    b2_velocityThreshold = fTunables.velocityThreshold;
    b2_timeToSleep = fTunables.timeToSleep;
    b2_linearSleepTolerance = fTunables.linear;
    b2_linearSleepToleranceSquared = fTunables.linearSquared;
    b2_angularSleepTolerance = fTunables.angular;
    b2_angularSleepToleranceSquared = fTunables.angularSquared;
    b2_maxSubSteps = fTunables.maxSubSteps;
}

Kel::PhysicsWorld& PhysicsGame::Owner() const
{
    return Runtime().GetPhysicsWorld();
}

b2World* PhysicsGame::World() const
{
    return Owner().GetWorld();
}

b2Body* PhysicsGame::Body(const char* global) const
{
    Kel::DisplayObject* object = Object(global);
    Kel::DisplayObjectExtensions* extensions = object ? Kel::DisplayObjectExtensions::From(*object) : nullptr;
    return extensions ? extensions->GetBody() : nullptr;
}

int PhysicsGame::BodyCount() const
{
    int count = 0;
    // A stopped world has no engine world, so the count is zero.
    for (b2Body* body = World() ? World()->GetBodyList() : nullptr; body; body = body->GetNext())
    {
        // The comparison adds 1 for every body except the ground body.
        count += body != Owner().GetGroundBody();
    }
    return count;
}

} // namespace Test
} // namespace Kel
