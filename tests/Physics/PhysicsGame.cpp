#include "tests/Physics/PhysicsGame.h"

#include "Display/DisplayObject.h"
#include "Physics/DisplayObjectExtensions.h"
#include "Physics/PhysicsWorld.h"
#include "Runtime.h"

#include <box2d/b2_body.h>
#include <box2d/b2_world.h>

namespace Kel
{
namespace Test
{

PhysicsGame::PhysicsGame(int fps, const std::string& mainLua)
{
    Write("config.lua", "application = { content = { width = 320, height = 480, fps = " + std::to_string(fps) + " } }\n");
    Write("main.lua", "physics = require 'physics'\n" + mainLua + "\n");
    Start();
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
    for (b2Body* body = World() ? World()->GetBodyList() : nullptr; body; body = body->GetNext())
    {
        count += body != Owner().GetGroundBody();
    }
    return count;
}

} // namespace Test
} // namespace Kel
