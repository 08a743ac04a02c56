// A particle began touching a body's fixture. Delivered to the body's display
// object, then to the particle system's, then to Runtime, until one handles it.
#ifndef KEL_PARTICLE_COLLISION_BEGAN_EVENT_H
#define KEL_PARTICLE_COLLISION_BEGAN_EVENT_H

#include "Events/EventBase.h"

namespace Kel {

struct ParticleBodyContact;
struct ParticleSystem;

class ParticleCollisionBeganEvent : public EventBase
{
public:
    ParticleCollisionBeganEvent(Runtime& runtime, const ParticleSystem& system, const ParticleBodyContact& contact);

    const char* Name() const override;
    int Push(lua_State* L) const override;
    void Dispatch(lua_State* L, Runtime& runtime) const override;

    static const char kName[];

private:
    Runtime& fRuntime;
    const ParticleSystem& fSystem;
    const ParticleBodyContact& fContact;
};

} // namespace Kel

#endif
