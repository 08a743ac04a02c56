/*
 * Names the "preCollision" event. It carries only the base collision fields and pushes them
 * through the inherited Push.
 */
#include "Physics/PreCollisionEvent.h"

extern "C" {
#include "lua.h"
}

namespace Kel {

const char PreCollisionEvent::kName[] = "preCollision";

PreCollisionEvent::PreCollisionEvent(DisplayObject& object1, DisplayObject& object2, float x, float y, int element1, int element2)
:   CollisionEventBase(object1, object2, x, y, element1, element2)
{
}

const char* PreCollisionEvent::Name() const
{
    return kName;
}

} // namespace Kel
