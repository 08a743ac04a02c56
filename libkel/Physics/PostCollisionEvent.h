// A contact was resolved, with the force and friction applied.
#ifndef KEL_POST_COLLISION_EVENT_H
#define KEL_POST_COLLISION_EVENT_H

#include "Physics/CollisionEventBase.h"

namespace Kel {

class PostCollisionEvent : public CollisionEventBase
{
public:
    PostCollisionEvent(DisplayObject& object1, DisplayObject& object2, float x, float y, int element1, int element2, float force, float friction);

    const char* Name() const override;
    int Push(lua_State* L) const override;
    static const char kName[];

private:
    float fForce;
    float fFriction;
};

} // namespace Kel

#endif
