/*
 * Relays the engine world's implicit destructions: a joint's Lua record is forgotten, and every
 * particle system the owner holds hears of a destroyed fixture.
 */
#include "Physics/PhysicsDestructionListener.h"

#include "Physics/LuaPhysicsJoint.h"
#include "Physics/MPhysicsParticleSystem.h"
#include "Physics/PhysicsWorld.h"

#include <box2d/b2_joint.h>

namespace Kel {

void PhysicsDestructionListener::SayGoodbye(b2Joint* joint)
{
    LuaPhysicsJoint::Forget(joint);
}

void PhysicsDestructionListener::SayGoodbye(b2Fixture* fixture)
{
    // Every registered system is told, whichever body the fixture was on.
    for (MPhysicsParticleSystem* system : fOwner.GetParticleSystems())
    {
        system->FixtureDestroyed(fixture);
    }
}

void PhysicsDestructionListener::SayGoodbyeToParticleGroup(MPhysicsParticleSystem&, int)
{
}

void PhysicsDestructionListener::SayGoodbyeToParticle(MPhysicsParticleSystem&, int)
{
}

} // namespace Kel
