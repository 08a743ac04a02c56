// Two bodies are about to be resolved for a contact.
#ifndef KEL_PRE_COLLISION_EVENT_H
#define KEL_PRE_COLLISION_EVENT_H

#include "Physics/CollisionEventBase.h"

namespace Kel {

class PreCollisionEvent : public CollisionEventBase
{
public:
    PreCollisionEvent(DisplayObject& object1, DisplayObject& object2, float x, float y, int element1, int element2);

    const char* Name() const override;
    static const char kName[];
};

} // namespace Kel

#endif
