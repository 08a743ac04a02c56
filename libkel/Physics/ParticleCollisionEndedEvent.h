// A particle stopped touching a body's fixture. Delivered like the "began"
// event; the table has no contact normal.
#ifndef KEL_PARTICLE_COLLISION_ENDED_EVENT_H
#define KEL_PARTICLE_COLLISION_ENDED_EVENT_H

#include "Events/EventBase.h"

namespace Kel {

struct ParticleFixture;
struct ParticleSystem;

class ParticleCollisionEndedEvent : public EventBase
{
public:
    ParticleCollisionEndedEvent(Runtime& runtime, const ParticleFixture& fixture, const ParticleSystem& system, int particleIndex);

    const char* Name() const override;
    int Push(lua_State* L) const override;
    void Dispatch(lua_State* L, Runtime& runtime) const override;

    static const char kName[];

private:
    Runtime& fRuntime;
    const ParticleFixture& fFixture;
    const ParticleSystem& fSystem;
    int fIndex;
};

} // namespace Kel

#endif
