/*
 * Funnels all four Box2D contact callbacks into Report, which returns early unless the world's
 * listener bit for that kind is set and both bodies have display objects on a stage. Report then
 * works out a position in pixels and reads each fixture's element number, and builds the matching
 * event. Deliver wraps the b2Contact as a Lua userdata, holds it on the stack while the runtime
 * dispatches the event, and then detaches the userdata from the contact. Particle contacts skip
 * the position and wrapper work and are dispatched directly when the particle listener bit is set.
 */
#include "Physics/PhysicsContactListener.h"

#include "Display/Objects/DisplayObject.h"
#include "Runtime/LuaContext.h"
#include "Physics/CollisionEvent.h"
#include "Physics/LuaPhysicsContact.h"
#include "Physics/ParticleCollisionBeganEvent.h"
#include "Physics/ParticleCollisionEndedEvent.h"
#include "Physics/PhysicsWorld.h"
#include "Physics/PostCollisionEvent.h"
#include "Physics/PreCollisionEvent.h"
#include "Runtime/Runtime.h"
#include "Lua/UserdataWrapper.h"

#include <box2d/b2_contact.h>
#include <box2d/b2_fixture.h>

#include <algorithm>

extern "C" {
#include "lua.h"
}

namespace Kel {

namespace {

// Indexed by Kind, so began and ended share one bit: a `collision` listener turns on both reports.
const uint32_t kBits[] = {
    PhysicsWorld::kCollisionListener,
    PhysicsWorld::kCollisionListener,
    PhysicsWorld::kPreCollisionListener,
    PhysicsWorld::kPostCollisionListener,
};

// The fixture's user data pointer, cut to 32 bits, becomes the element number passed to the event
// for that side.
int Element(const b2Fixture* fixture)
{
    return int(int32_t(const_cast<b2Fixture*>(fixture)->GetUserData().pointer));
}

} // namespace

void PhysicsContactListener::BeginContact(b2Contact* contact)
{
    Report(kBegan, contact, nullptr);
}

void PhysicsContactListener::EndContact(b2Contact* contact)
{
    Report(kEnded, contact, nullptr);
}

void PhysicsContactListener::PreSolve(b2Contact* contact, const b2Manifold*)
{
    Report(kPreSolve, contact, nullptr);
}

void PhysicsContactListener::PostSolve(b2Contact* contact, const b2ContactImpulse* impulse)
{
    Report(kPostSolve, contact, impulse);
}

void PhysicsContactListener::Report(Kind kind, b2Contact* contact, const b2ContactImpulse* impulse)
{
    const PhysicsWorld& world = fRuntime.GetPhysicsWorld();
    if (!world.IsProperty(kBits[kind]))
    {
        return;
    }

    b2Fixture* fixtureA = contact->GetFixtureA();
    b2Fixture* fixtureB = contact->GetFixtureB();
    DisplayObject* object1 = PhysicsWorld::GetDisplayObject(fixtureA->GetBody());
    DisplayObject* object2 = PhysicsWorld::GetDisplayObject(fixtureB->GetBody());
    // A missing object or an object off the stage drops the report before any event or Lua
    // userdata is made.
    if (!object1 || !object2 || !object1->GetStage() || !object2->GetStage())
    {
        return;
    }

    // The position: the manifold's first point, or the mean of its points;
    // in world coordinates or as the manifold keeps them (local).
    float x = 0.0f;
    float y = 0.0f;
    const b2Manifold* manifold = contact->GetManifold();
    if (manifold->pointCount > 0)
    {
        // With averaging off only the first point counts. For example, with averaging on, points
        // (1,2) and (3,4), and 30 pixels per metre: the sum is (4,6), k is 0.5 × 30 = 15, and the
        // result is (60,90).
        const int count = world.GetAverageCollisionPositions() ? manifold->pointCount : 1;
        b2Vec2 sum(0.0f, 0.0f);
        if (world.GetReportCollisionsInContentCoordinates())
        {
            b2WorldManifold worldManifold;
            contact->GetWorldManifold(&worldManifold);
            for (int i = 0; i < count; ++i)
            {
                sum += worldManifold.points[i];
            }
        }
        else
        {
            for (int i = 0; i < count; ++i)
            {
                sum += manifold->points[i].localPoint;
            }
        }
        const float k = (1.0f / float(count)) * world.GetPixelsPerMeter();
        x = sum.x * k;
        y = sum.y * k;
    }

    // Read before the switch because every event kind carries both numbers.
    const int element1 = Element(fixtureA);
    const int element2 = Element(fixtureB);
    switch (kind)
    {
        case kBegan:
        case kEnded:
        {
            CollisionEvent event(*object1, *object2, x, y, element1, element2, kBegan == kind ? "began" : "ended");
            Deliver(event, contact);
            break;
        }
        case kPreSolve:
        {
            PreCollisionEvent event(*object1, *object2, x, y, element1, element2);
            Deliver(event, contact);
            break;
        }
        case kPostSolve:
        {
            float force = 0.0f;
            float friction = 0.0f;
            // Force and friction are the largest normal and tangent impulses over the manifold's
            // points. They stay 0 when no impulse is given.
            for (int i = 0; impulse && i < manifold->pointCount; ++i)
            {
                force = std::max(force, impulse->normalImpulses[i]);
                friction = std::max(friction, impulse->tangentImpulses[i]);
            }
            PostCollisionEvent event(*object1, *object2, x, y, element1, element2, force, friction);
            Deliver(event, contact);
            break;
        }
    }
}

void PhysicsContactListener::Deliver(CollisionEventBase& event, b2Contact* contact)
{
    LuaContext* context = fRuntime.GetVMContext();
    // Without a live Lua state the event is dropped, and no userdata is made for it.
    if (!context || !context->GetStateHandle().IsValid())
    {
        return;
    }
    lua_State* L = context->GetStateHandle().state;
    UserdataWrapper* wrapper;
    {
        // Making the userdata may run a finalizer, which may remove and
        // collect the event's objects.
        PhysicsWorld::KeepObjectsScope keep;
        wrapper = LuaPhysicsContact::Wrap(context->GetStateHandle(), contact);
        // The stack holds the userdata for the whole delivery: between two
        // receivers nothing else may, and a collection then would delete
        // the wrapper under the event.
        wrapper->Push();
    }
    event.SetContact(wrapper);
    fRuntime.DispatchEvent(event);
    // From here on Box2D may free the contact.
    wrapper->ClearObject();
    // Pops the userdata pushed above, leaving the stack as Deliver found it.
    lua_pop(L, 1);
}

void PhysicsContactListener::BeginParticleContact(const ParticleSystem& system, const ParticleBodyContact& contact)
{
    // These events need no stage test or contact userdata. They are built and dispatched straight
    // away when any particle collision listener exists.
    if (fRuntime.GetPhysicsWorld().IsProperty(PhysicsWorld::kParticleCollisionListener))
    {
        ParticleCollisionBeganEvent event(fRuntime, system, contact);
        fRuntime.DispatchEvent(event);
    }
}

void PhysicsContactListener::EndParticleContact(const ParticleFixture& fixture, const ParticleSystem& system,
                                                int particleIndex)
{
    if (fRuntime.GetPhysicsWorld().IsProperty(PhysicsWorld::kParticleCollisionListener))
    {
        ParticleCollisionEndedEvent event(fRuntime, fixture, system, particleIndex);
        fRuntime.DispatchEvent(event);
    }
}

} // namespace Kel
