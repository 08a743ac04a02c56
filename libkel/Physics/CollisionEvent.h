// Two bodies began or ended touching.
#ifndef KEL_COLLISION_EVENT_H
#define KEL_COLLISION_EVENT_H

#include "Physics/CollisionEventBase.h"

namespace Kel {

// Keeps phase as a pointer, not a copy, so its text must outlive every Push of the event.
class CollisionEvent : public CollisionEventBase
{
public:
    CollisionEvent(DisplayObject& object1, DisplayObject& object2, float x, float y, int element1, int element2, const char* phase);

    const char* Name() const override;
    int Push(lua_State* L) const override;
    static const char kName[];

private:
    const char* fPhase;
};

} // namespace Kel

#endif
