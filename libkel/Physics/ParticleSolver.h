// The engine's own particle solver: water, soft bodies and powder of small
// particles in the engine world, solved after each engine step (the world
// owner's list, inside its lock).
//
// Buffers are dense, indexed 0..count-1: position, velocity, colour, flags,
// user data, group, expiry and a serial number that only grows, so the
// buffers stay sorted by it and a destroyed particle's gap closes by moving
// the rest down in order. Capacity doubles from 256 up to maxCount.
//
// One step: drop zombies and expired particles; gravity and the forces
// given since the last step; contacts within one diameter between
// particles (weight 1 - distance / diameter) and with the non-sensor
// fixtures near them (with the strict contact check, less the contacts
// hidden by a nearer fixture); the bonds of reactive particles; pressure,
// damping, the flags' behaviours, the speed limit (one diameter a step),
// continuous collision with fixtures, rigid groups, walls held,
// integration. Particles and dynamic bodies exchange equal and opposite
// impulses; Box2D applies them to the bodies in its next step. Systems
// never see each other.
//
// Bonds (pairs): a spring pulls its two particles back to the distance
// they were made at, an elastic bond does the same with the elastic
// strength, a barrier bond stops what crosses the segment between them.
// Groups of spring or barrier particles are bonded inside when made. A
// reactive particle bonds, in the first step it takes part in, with every
// particle it touches then that can hold a bond (a wall, spring or elastic
// particle, or one of a rigid group) and is of another group: the bond's
// kind is the spring, elastic and barrier flags of the two. Then it is an
// ordinary particle; a reactive particle that touches nothing then bonds
// with nothing.
//
// The strict contact check: where fixtures meet (a floor of tiles, a box
// on a box), a particle near the seam is within reach of the next fixture's
// corner as well, and that contact pushes it sideways, against the flat
// surface it sits on, and reports a touch of a fixture it does not lie on.
// With the check, a particle's contact with a fixture is dropped when the
// point it touches on that fixture lies in (or on) a fixture the particle
// is nearer to: only the surfaces that are outside the union of the
// fixtures count.
//
// Everything runs on the calling thread, in a fixed order: the same calls
// give bit-identical buffers on every run.
#ifndef KEL_PHYSICS_PARTICLE_SOLVER_H
#define KEL_PHYSICS_PARTICLE_SOLVER_H

#include "Physics/MPhysicsParticleSystem.h"
#include "Physics/ParticleDefinitions.h"

#include <box2d/b2_collision.h>
#include <box2d/b2_math.h>

#include <cstdint>
#include <vector>

class b2Body;
class b2Fixture;
class b2Shape;
class b2World;

namespace Kel {

class PhysicsWorld;

class ParticleSolver : public MPhysicsParticleSystem
{
public:
    // What a ray cast callback answers: the fraction to clip the ray to
    // (0 stops, 1 goes on unclipped, the hit's own fraction keeps the
    // closest).
    typedef float (*RayCallback)(void* context, int index, const b2Vec2& point, const b2Vec2& normal,
                                 float fraction);

    ParticleSolver(PhysicsWorld& owner, const ParticleSystemDef& def);
    ~ParticleSolver() override;

    ParticleSolver(const ParticleSolver&) = delete;
    ParticleSolver& operator=(const ParticleSolver&) = delete;

    // MPhysicsParticleSystem
    void Step(float seconds) override;
    void DrawDebug(PhysicsDebugDraw& drawer) override;
    bool IsRetired() const override { return fRetired; }

    // Once retired (its display object went while the world owner was
    // stepping) the solver reports nothing and the owner deletes it after
    // the step.
    void Retire();
    // The slot is cleared when the solver is deleted (physics.stop()).
    void SetOwnerSlot(ParticleSolver** slot) { fOwnerSlot = slot; }
    // The display object the events name as the particle system.
    void SetObject(void* object) { fObject = object; }
    void* GetObject() const { return fObject; }

    // The index of the new particle, or -1 when refused (at capacity
    // without destroyByAge, or a value the solver cannot take).
    int CreateParticle(const ParticleDef& def);
    // Particles at the fill points of the shapes (in the group's frame),
    // placed by def's position and angle. Answers how many were made.
    int CreateGroup(const ParticleGroupDef& def, const std::vector<const b2Shape*>& shapes);
    // Removes the particles inside shape placed by xf at once, without the
    // destruction listener; answers how many.
    int DestroyInShape(const b2Shape& shape, const b2Transform& xf);

    // Δv = dt F / m for every particle at the next step.
    void ApplyForce(int first, int last, const b2Vec2& force);
    // Δv = I / m now.
    void ApplyLinearImpulse(int first, int last, const b2Vec2& impulse);

    // The particles strictly inside box, in index order.
    void QueryAABB(const b2AABB& box, std::vector<int>& out) const;
    // Each particle is a circle of one diameter's radius; a ray starting
    // inside one hits it where it leaves.
    void RayCast(const b2Vec2& p1, const b2Vec2& p2, RayCallback callback, void* context) const;

    int GetCount() const { return int(fPosition.size()); }
    int GetCapacity() const { return fCapacity; }
    const b2Vec2* GetPositions() const { return fPosition.data(); }
    b2Vec2* GetPositions() { return fPosition.data(); }
    const b2Vec2* GetVelocities() const { return fVelocity.data(); }
    b2Vec2* GetVelocities() { return fVelocity.data(); }
    const ParticleColor* GetColors() const { return fColor.data(); }
    const uint32_t* GetFlags() const { return fFlags.data(); }
    void* const* GetUserData() const { return fUserData.data(); }
    const int32_t* GetGroups() const { return fGroup.data(); }
    int GetGroupCount() const { return int(fGroups.size()); }
    uint32_t GetAllFlags() const;

    const ParticleSystemDef& GetDef() const { return fDef; }
    float GetRadius() const { return fDef.radius; }
    void SetRadius(float radius);
    float GetDiameter() const { return 2.0f * fDef.radius; }
    float GetDensity() const { return fDef.density; }
    void SetDensity(float density) { fDef.density = density; }
    // density x (0.75 diameters) squared
    float GetParticleMass() const;
    void SetDamping(float damping) { fDef.dampingStrength = damping; }
    void SetGravityScale(float scale) { fDef.gravityScale = scale; }
    void SetStrictContactCheck(bool on) { fDef.strictContactCheck = on; }
    void SetMaxCount(int32_t count) { fDef.maxCount = count; }
    void SetDestructionByAge(bool on) { fDef.destroyByAge = on; }
    bool IsPaused() const { return fPaused; }
    void SetPaused(bool paused) { fPaused = paused; }

    // The fixture goes: its contacts end at once.
    void FixtureDestroyed(b2Fixture* fixture);

    // The stride a group of this definition uses.
    float GetGroupStride(const ParticleGroupDef& def) const;

private:
    struct Contact
    {
        int a, b;
        float weight;
        b2Vec2 normal; // from a to b
        uint32_t flags;
    };
    struct BodyContact
    {
        int index;
        b2Body* body;
        b2Fixture* fixture;
        float weight;
        b2Vec2 normal; // from the particle into the fixture
        float mass;
        int32_t child; // the fixture's shape piece (a chain's edge)
    };
    struct Pair
    {
        int a, b;
        uint32_t flags;
        float strength;
        float distance;
    };
    struct Group
    {
        uint32_t groupFlags;
        float strength;
        int count;
        // Rigid groups: mass properties of the step.
        float mass, inertia;
        b2Vec2 center, linearVelocity;
        float angularVelocity;
    };
    struct FixtureTouch
    {
        uint64_t serial;
        b2Fixture* fixture;
        bool operator<(const FixtureTouch& o) const
        {
            return serial != o.serial ? serial < o.serial : fixture < o.fixture;
        }
        bool operator==(const FixtureTouch& o) const { return serial == o.serial && fixture == o.fixture; }
    };
    // A touch whose particle went: reported at the next step.
    struct EndedTouch
    {
        FixtureTouch touch;
        b2Vec2 position;
        ParticleColor color;
    };
    struct Proxy
    {
        uint64_t key;
        int index;
        bool operator<(const Proxy& o) const { return key != o.key ? key < o.key : index < o.index; }
    };

    bool Reserve(int count);
    int Append(const ParticleDef& def, int32_t group);
    bool MakeRoom();
    // Removes every particle marked in remove (a 1 per index), keeping the
    // others' order; reports the fixture contacts of the removed ones as
    // ended, and the destruction listener where asked.
    int Compact(const std::vector<uint8_t>& remove, bool tellListener);
    int64_t Ticks() const;

    void RemoveZombiesAndExpired();
    void BuildProxies();
    template <typename F> void ForEachInBox(const b2AABB& box, F&& visit) const;
    void FindContacts();
    void FindBodyContacts();
    void RemoveHiddenBodyContacts();
    void BondReactiveParticles();
    void ReportFixtureContacts();
    void SolvePressure(float dt);
    void SolveStaticPressure(float criticalPressure);
    void SolveDamping(float dt);
    void SolveViscous();
    void SolveRepulsive(float dt);
    void SolvePowder(float dt);
    void SolveTensile(float dt);
    void SolveSolid(float dt);
    void SolveColorMixing();
    void SolveElastic(float dt);
    void SolveSpring(float dt);
    // Pulls the two particles of every bond of flag back toward their
    // distance, with strength.
    void SolveBonds(uint32_t flag, float strength, float dt);
    void SolveBarrier(float dt);
    void LimitVelocity(float dt);
    void SolveCollision(float dt);
    void SolveRigid(float dt);
    void SolveWall();
    void ReportEndedTouches();
    void EndFixtureTouch(const FixtureTouch& touch, const b2Vec2& position, const ParticleColor& color);

    PhysicsWorld& fOwner;
    b2World* fWorld;
    ParticleSystemDef fDef;
    ParticleSolver** fOwnerSlot = nullptr;
    void* fObject = nullptr;
    bool fPaused = false;
    bool fRetired = false;
    int fCapacity = 0;
    double fTime = 0.0;
    uint64_t fNextSerial = 1;

    std::vector<b2Vec2> fPosition;
    std::vector<b2Vec2> fVelocity;
    std::vector<b2Vec2> fForce;
    std::vector<ParticleColor> fColor;
    std::vector<uint32_t> fFlags;
    std::vector<void*> fUserData;
    std::vector<int32_t> fGroup;
    std::vector<int64_t> fExpiry; // in ticks of lifetimeGranularity; 0: none
    std::vector<uint64_t> fSerial;
    std::vector<b2Vec2> fRest;    // elastic groups: offset from the group's centre at creation
    std::vector<float> fStaticPressure;

    std::vector<Group> fGroups;
    std::vector<Pair> fPairs;
    std::vector<Contact> fContacts;
    std::vector<std::vector<Contact>> fBlockContacts;
    std::vector<BodyContact> fBodyContacts;
    std::vector<uint32_t> fBodyContactOrder; // the strict contact check's, kept warm
    std::vector<uint8_t> fHiddenBodyContacts;
    std::vector<uint64_t> fBondKeys; // the reactive bonding's, kept warm
    std::vector<FixtureTouch> fTouches; // sorted
    std::vector<EndedTouch> fEndedTouches;
    std::vector<Proxy> fProxies;
    std::vector<float> fWeight;
    std::vector<float> fAccumulation;
    std::vector<b2Vec2> fAccumulation2;
};

} // namespace Kel

#endif
