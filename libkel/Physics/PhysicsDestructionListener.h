// Told by the engine world when it destroys a joint or a fixture implicitly,
// because their body went. A joint's Lua object must then stop reaching it.
#ifndef KEL_PHYSICS_PHYSICS_DESTRUCTION_LISTENER_H
#define KEL_PHYSICS_PHYSICS_DESTRUCTION_LISTENER_H

#include <box2d/b2_world_callbacks.h>

namespace Kel {

class PhysicsDestructionListener : public b2DestructionListener
{
public:
    // Clears the Lua wrapper's link to the joint (unless the joint was
    // already marked finalized).
    void SayGoodbye(b2Joint* joint) override;
    void SayGoodbye(b2Fixture* fixture) override;
};

} // namespace Kel

#endif
