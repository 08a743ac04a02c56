// What the particle solver is made from and what it makes: the system's
// definition (its 21 parameters), a particle's and a group's definition,
// and the particle and group flags. Lengths are metres, times seconds,
// angles radians, as in the engine world.
#ifndef KEL_PHYSICS_PARTICLE_DEFINITIONS_H
#define KEL_PHYSICS_PARTICLE_DEFINITIONS_H

#include <box2d/b2_math.h>

#include <cstdint>

namespace Kel {

// Each flag is a bit ORed into a particle's flags, and a contact carries the OR of its two
// particles' flags. A step runs a behaviour's pass only when some live particle has that bit (see
// GetAllFlags in the solver).
enum ParticleFlag : uint32_t
{
    // Zero: a plain water particle is one with no behaviour bit set, so testing for it with &
    // never matches.
    kWaterParticle = 0,
    // A zombie is removed at the start of the next step. The destruction listener hears of it only
    // if the particle also has kDestructionListenerParticle.
    kZombieParticle = 0x2,
    kWallParticle = 0x4,
    kSpringParticle = 0x8,
    kElasticParticle = 0x10,
    kViscousParticle = 0x20,
    kPowderParticle = 0x40,
    kTensileParticle = 0x80,
    kColorMixingParticle = 0x100,
    kDestructionListenerParticle = 0x200,
    kBarrierParticle = 0x400,
    kStaticPressureParticle = 0x800,
    kReactiveParticle = 0x1000,
    kRepulsiveParticle = 0x2000,
    kFixtureContactListenerParticle = 0x4000,
    kParticleContactListenerParticle = 0x8000,
    kFixtureContactFilterParticle = 0x10000,
    kParticleContactFilterParticle = 0x20000,
};

// The solver reads kSolidParticleGroup (SolveSolid) and kRigidParticleGroup (SolveRigid,
// BondReactiveParticles). The mask is the OR of the two bits that follow, 0x8 | 0x10 = 0x18.
enum ParticleGroupFlag : uint32_t
{
    kSolidParticleGroup = 0x1,
    kRigidParticleGroup = 0x2,
    kParticleGroupCanBeEmpty = 0x4,
    kParticleGroupWillBeDestroyed = 0x8,
    kParticleGroupNeedsUpdateDepth = 0x10,
    kParticleGroupInternalMask = 0x18,
};

struct ParticleColor
{
    uint8_t r = 255, g = 255, b = 255, a = 255;
};

struct ParticleSystemDef
{
    bool strictContactCheck = false;
    float density = 1.0f;
    float gravityScale = 1.0f;
    float radius = 1.0f;
    // With a limit set, Reserve refuses to grow past it. MakeRoom then removes the oldest particle
    // when destroyByAge is set, and otherwise the new particle is refused.
    int32_t maxCount = 0; // 0: no limit
    float pressureStrength = 0.05f;
    float dampingStrength = 1.0f;
    float elasticStrength = 0.25f;
    float springStrength = 0.25f;
    float viscousStrength = 0.25f;
    float surfaceTensionPressureStrength = 0.2f;
    float surfaceTensionNormalStrength = 0.2f;
    float repulsiveStrength = 1.0f;
    float powderStrength = 0.5f;
    float ejectionStrength = 0.5f;
    float staticPressureStrength = 0.2f;
    float staticPressureRelaxation = 0.2f;
    // SolveStaticPressure clamps this to 0..100. Zero leaves each particle's static pressure where
    // it was.
    int32_t staticPressureIterations = 8;
    float colorMixingStrength = 0.5f;
    bool destroyByAge = true;
    // Lifetimes are rounded up to whole ticks of this length. For example, 0.05 s at 1/60 s is
    // ceil(3 - 1e-6) = 3 ticks, and any positive lifetime lasts at least one tick.
    float lifetimeGranularity = 1.0f / 60.0f;
};

struct ParticleDef
{
    uint32_t flags = 0;
    b2Vec2 position = b2Vec2(0.0f, 0.0f);
    b2Vec2 velocity = b2Vec2(0.0f, 0.0f);
    ParticleColor color;
    void* userData = nullptr;
    // Append gives any lifetime of 0 or less no expiry.
    float lifetime = 0.0f; // 0: none
};

struct ParticleGroupDef
{
    uint32_t flags = 0;
    uint32_t groupFlags = 0;
    b2Vec2 position = b2Vec2(0.0f, 0.0f);
    float angle = 0.0f;
    b2Vec2 linearVelocity = b2Vec2(0.0f, 0.0f);
    float angularVelocity = 0.0f;
    ParticleColor color;
    // Scales the pull of elastic groups, and is stored on each spring or barrier pair the group is
    // made with.
    float strength = 1.0f;
    float stride = 0.0f; // 0: 0.75 diameters
    float lifetime = 0.0f;
    void* userData = nullptr;
};

} // namespace Kel

#endif
