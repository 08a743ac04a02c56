/*
 * Reports a particle that stopped touching a fixture as a "particleCollision" event with phase
 * "ended", and builds the table that the began event extends. Dispatch tries the fixture's object,
 * then the system's object, then Runtime, and stops at the first one that handles it.
 */
#include "Physics/ParticleCollisionEndedEvent.h"

#include "Runtime/Runtime.h"
#include "Display/Objects/DisplayObject.h"
#include "Physics/ParticleRecords.h"
#include "Physics/PhysicsWorld.h"

extern "C" {
#include "lua.h"
}

namespace Kel {

const char ParticleCollisionEndedEvent::kName[] = "particleCollision";

ParticleCollisionEndedEvent::ParticleCollisionEndedEvent(Runtime& runtime, const ParticleFixture& fixture, const ParticleSystem& system, int particleIndex)
:   fRuntime(runtime),
    fFixture(fixture),
    fSystem(system),
    fIndex(particleIndex)
{
}

const char* ParticleCollisionEndedEvent::Name() const
{
    return kName;
}

static void PushObjectField(lua_State* L, const char* field, const DisplayObject* object)
{
    // A missing object leaves the field absent, so Lua reads nil.
    if (object)
    {
        object->PushProxy(L);
        lua_setfield(L, -2, field);
    }
}

int ParticleCollisionEndedEvent::Push(lua_State* L) const
{
    EventBase::Push(L);
    SetString(L, "phase", "ended");
    PushObjectField(L, "object", fFixture.object);
    SetNumber(L, "element", fFixture.element);
    // An index outside 0 to count - 1 gives no particle, and the table then lacks particleSystem,
    // position and colour.
    const ParticleData* particle = (fIndex >= 0 && fIndex < fSystem.count) ? &fSystem.particles[fIndex] : nullptr;
    if (particle)
    {
        PushObjectField(L, "particleSystem", particle->userData);
        // Particle positions are in metres: at 30 pixels per metre, x = 2.5 gives 75.
        double scale = fRuntime.GetPhysicsWorld().GetPixelsPerMeter();
        SetNumber(L, "x", particle->x * scale);
        SetNumber(L, "y", particle->y * scale);
        // Colour bytes become values from 0 to 1: 255 gives 1, and 51 gives 0.2.
        SetNumber(L, "r", particle->color[0] / 255.0);
        SetNumber(L, "g", particle->color[1] / 255.0);
        SetNumber(L, "b", particle->color[2] / 255.0);
        SetNumber(L, "a", particle->color[3] / 255.0);
    }
    return 1;
}

void ParticleCollisionEndedEvent::Dispatch(lua_State* L, Runtime&) const
{
    // A receiver may remove and collect the next one.
    PhysicsWorld::KeepObjectsScope keep;
    const DisplayObject* targets[] = { fFixture.object, fSystem.object };
    for (const DisplayObject* target : targets)
    {
        if (target && target->DispatchEvent(L, *this))
        {
            return;
        }
    }
    DispatchToRuntime(L, *this, 0);
}

} // namespace Kel
