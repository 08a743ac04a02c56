// Kel::Test::PhysicsGame: a headless game (no display surface) at a given
// frame rate whose Lua global `physics` is the physics library, with the
// Box2D side of its bodies at hand for the checks that Lua cannot make.
// Box2D's tunables belong to the process (physics.setMKS changes them): the
// game puts back on its end what it found, so that tests run in one process
// do not meet each other's settings.
//
//     PhysicsGame g(60);
//     g.Run("physics.start() box = display.newRect(0, 0, 10, 10) physics.addBody(box)");
//     g.RunFrames(10);                        // ten engine steps of 1/60 s
//     b2Body* body = g.Body("box");
#ifndef KEL_TESTS_PHYSICS_PHYSICS_GAME_H
#define KEL_TESTS_PHYSICS_PHYSICS_GAME_H

#include "tests/Support/HeadlessGame.h"

#include <string>

class b2Body;
class b2World;

namespace Kel
{

class PhysicsWorld;

namespace Test
{

class PhysicsGame : public HeadlessGame
{
public:
    // Content of 320 x 480 units; main.lua requires the library.
    explicit PhysicsGame(int fps = 60, const std::string& mainLua = "");
    ~PhysicsGame();

    Kel::PhysicsWorld& Owner() const;
    // Null while the world is stopped.
    b2World* World() const;
    // The body of the display object held by a global; null without one.
    b2Body* Body(const char* global) const;
    // Bodies of the engine world, the ground body left out.
    int BodyCount() const;

private:
    struct Tunables
    {
        float velocityThreshold, timeToSleep, linear, linearSquared, angular, angularSquared;
        int maxSubSteps;
    };
    Tunables fTunables;
};

} // namespace Test
} // namespace Kel

#endif
