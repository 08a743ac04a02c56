// A particle system as the physics world owner sees it: something it steps
// after each engine step of the world and deletes before the engine world.
#ifndef KEL_PHYSICS_M_PHYSICS_PARTICLE_SYSTEM_H
#define KEL_PHYSICS_M_PHYSICS_PARTICLE_SYSTEM_H

class b2Fixture;

namespace Kel {

class PhysicsDebugDraw;

class MPhysicsParticleSystem
{
public:
    virtual ~MPhysicsParticleSystem() = default;

    // One step of seconds (greater than 0) after the engine world's step,
    // while the world owner's lock is held.
    virtual void Step(float seconds) = 0;
    // Its particles in the debug drawing: white filled circles of half the
    // particle diameter where they are shown (drawer.DrawParticles).
    virtual void DrawDebug(PhysicsDebugDraw& drawer) { (void)drawer; }
    // A system whose owner went while the world owner was stepping: the
    // owner deletes it after the step.
    virtual bool IsRetired() const { return false; }
    // The fixture is going (its body was destroyed): contacts with it end.
    virtual void FixtureDestroyed(b2Fixture* fixture) { (void)fixture; }
};

} // namespace Kel

#endif
