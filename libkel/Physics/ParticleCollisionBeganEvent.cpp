/*
 * Reports a particle that began touching a fixture as a "particleCollision" event with phase
 * "began". It keeps references to the runtime, the system and the contact, so it must be pushed
 * and dispatched while they live.
 */
#include "Physics/ParticleCollisionBeganEvent.h"

#include "Physics/ParticleCollisionEndedEvent.h"
#include "Runtime/Runtime.h"
#include "Display/Objects/DisplayObject.h"
#include "Physics/ParticleRecords.h"
#include "Physics/PhysicsWorld.h"

extern "C" {
#include "lua.h"
}

namespace Kel {

const char ParticleCollisionBeganEvent::kName[] = "particleCollision";

ParticleCollisionBeganEvent::ParticleCollisionBeganEvent(Runtime& runtime, const ParticleSystem& system, const ParticleBodyContact& contact)
:   fRuntime(runtime),
    fSystem(system),
    fContact(contact)
{
}

const char* ParticleCollisionBeganEvent::Name() const
{
    return kName;
}

int ParticleCollisionBeganEvent::Push(lua_State* L) const
{
    // The shared fields are the ended event's; the normal is ours alone.
    ParticleCollisionEndedEvent shared(fRuntime, *fContact.fixture, fSystem, fContact.index);
    shared.Push(L);
    lua_pushstring(L, "began");
    // This is set after the ended event's fields, so it replaces their "ended" phase.
    lua_setfield(L, -2, "phase");
    SetNumber(L, "normalX", fContact.normalX);
    SetNumber(L, "normalY", fContact.normalY);
    return 1;
}

void ParticleCollisionBeganEvent::Dispatch(lua_State* L, Runtime&) const
{
    // A receiver may remove and collect the next one.
    PhysicsWorld::KeepObjectsScope keep;
    const DisplayObject* targets[] = { fContact.fixture->object, fSystem.object };
    for (const DisplayObject* target : targets)
    {
        // A true answer means the target handled the event, so the later targets and Runtime do
        // not get it.
        if (target && target->DispatchEvent(L, *this))
        {
            return;
        }
    }
    DispatchToRuntime(L, *this, 0);
}

} // namespace Kel
