// Told by the engine world when it destroys a joint or a fixture implicitly,
// because their body went. A joint's Lua object must then stop reaching it;
// a fixture's particle contacts end.
#ifndef KEL_PHYSICS_PHYSICS_DESTRUCTION_LISTENER_H
#define KEL_PHYSICS_PHYSICS_DESTRUCTION_LISTENER_H

#include <box2d/b2_world_callbacks.h>

namespace Kel {

class MPhysicsParticleSystem;
class PhysicsWorld;

class PhysicsDestructionListener : public b2DestructionListener
{
public:
    explicit PhysicsDestructionListener(PhysicsWorld& owner) : fOwner(owner) {}

    // The joint's Lua object goes stale and its record goes.
    void SayGoodbye(b2Joint* joint) override;
    void SayGoodbye(b2Fixture* fixture) override;
    // Told by the particle solver when it destroys a particle group or a
    // particle implicitly; nothing on the Lua side holds either.
    void SayGoodbyeToParticleGroup(MPhysicsParticleSystem& system, int group);
    void SayGoodbyeToParticle(MPhysicsParticleSystem& system, int index);

private:
    PhysicsWorld& fOwner;
};

} // namespace Kel

#endif
