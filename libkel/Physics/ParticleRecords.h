// What the particle collision events read of a particle system: per
// particle its position in metres, its colour and the display object
// recorded in its user data; the system's own display object; a fixture as
// the particle events see it; one contact of a particle with a body. Kept
// until the particle solver brings its own buffers.
#ifndef KEL_PHYSICS_PARTICLE_RECORDS_H
#define KEL_PHYSICS_PARTICLE_RECORDS_H

#include <cstdint>

namespace Kel {

class DisplayObject;

struct ParticleData
{
    float x, y;
    uint8_t color[4];
    DisplayObject* userData;
};

struct ParticleSystem
{
    DisplayObject* object;
    const ParticleData* particles;
    int count;
};

// Its body's display object (null when none) and its index within the body.
struct ParticleFixture
{
    DisplayObject* object;
    int element;
};

struct ParticleBodyContact
{
    const ParticleFixture* fixture;
    int index; // the particle
    float normalX, normalY;
};

} // namespace Kel

#endif
