// Turns Box2D's contact reports into the game's `collision`,
// `preCollision` and `postCollision` events, and the particle solver's
// particle-body reports into `particleCollision`, dispatched at once: the
// contact events inside Box2D's step, the particle events while the
// particle systems are solved after it. An event kind costs one bit test while no Lua listener for it
// exists anywhere (PhysicsWorld's listener bits).
//
// A contact event reaches the game only when both bodies have a display
// object on a stage. Its "physics.contact" object is valid while the event
// is delivered and stale afterwards.
#ifndef KEL_PHYSICS_PHYSICS_CONTACT_LISTENER_H
#define KEL_PHYSICS_PHYSICS_CONTACT_LISTENER_H

#include <box2d/b2_world_callbacks.h>

namespace Kel {

class CollisionEventBase;
class Runtime;
struct ParticleBodyContact;
struct ParticleFixture;
struct ParticleSystem;

class PhysicsContactListener : public b2ContactListener
{
public:
    explicit PhysicsContactListener(Runtime& runtime) : fRuntime(runtime) {}

    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;
    void PreSolve(b2Contact* contact, const b2Manifold* oldManifold) override;
    void PostSolve(b2Contact* contact, const b2ContactImpulse* impulse) override;

    // Called by the particle solver for systems whose particles listen for
    // fixture contacts.
    void BeginParticleContact(const ParticleSystem& system, const ParticleBodyContact& contact);
    void EndParticleContact(const ParticleFixture& fixture, const ParticleSystem& system, int particleIndex);

private:
    enum Kind
    {
        kBegan,
        kEnded,
        kPreSolve,
        kPostSolve,
    };

    void Report(Kind kind, b2Contact* contact, const b2ContactImpulse* impulse);
    void Deliver(CollisionEventBase& event, b2Contact* contact);

    Runtime& fRuntime;
};

} // namespace Kel

#endif
