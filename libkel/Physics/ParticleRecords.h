// What the particle collision events read of a particle system, as the
// particle solver hands it to them: the particle as it was at the event
// (position in metres, colour, the display object in its user data), the
// system's display object, the fixture as the events see it, and the
// contact's normal. A copy, not the solver's buffers: a particle's "ended"
// comes after it has left them (destroyed, expired), with its last
// position and colour.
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
