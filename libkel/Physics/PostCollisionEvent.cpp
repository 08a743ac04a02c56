/*
 * Defines the "postCollision" event. Its Push adds the contact's force and friction to the table
 * that the base collision Push leaves on the stack.
 */
#include "Physics/PostCollisionEvent.h"

extern "C" {
#include "lua.h"
}

namespace Kel {

const char PostCollisionEvent::kName[] = "postCollision";

PostCollisionEvent::PostCollisionEvent(DisplayObject& object1, DisplayObject& object2, float x, float y, int element1, int element2, float force, float friction)
:   CollisionEventBase(object1, object2, x, y, element1, element2),
    fForce(force),
    fFriction(friction)
{
}

const char* PostCollisionEvent::Name() const
{
    return kName;
}

int PostCollisionEvent::Push(lua_State* L) const
{
    CollisionEventBase::Push(L);
    SetNumber(L, "force", fForce);
    SetNumber(L, "friction", fFriction);
    // Answers 1, the event table the base Push left on top.
    return 1;
}

} // namespace Kel
