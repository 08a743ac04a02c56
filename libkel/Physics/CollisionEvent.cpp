/*
 * Adds the contact phase to the base collision table. Push leaves that one table on the stack,
 * with phase taken from the stored pointer.
 */
#include "Physics/CollisionEvent.h"

extern "C" {
#include "lua.h"
}

namespace Kel {

const char CollisionEvent::kName[] = "collision";

CollisionEvent::CollisionEvent(DisplayObject& object1, DisplayObject& object2, float x, float y, int element1, int element2, const char* phase)
:   CollisionEventBase(object1, object2, x, y, element1, element2),
    fPhase(phase)
{
}

const char* CollisionEvent::Name() const
{
    return kName;
}

int CollisionEvent::Push(lua_State* L) const
{
    CollisionEventBase::Push(L);
    SetString(L, "phase", fPhase);
    return 1;
}

} // namespace Kel
