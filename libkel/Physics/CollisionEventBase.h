// Base of the physics contact events. Delivered first to the first body's
// display object, then to the second's, then to Runtime, until one of them
// handles it. While it is delivered to one of the two objects, `other` names
// the other one and the table says which element is whose.
#ifndef KEL_COLLISION_EVENT_BASE_H
#define KEL_COLLISION_EVENT_BASE_H

#include "Events/EventBase.h"

namespace Kel {

class DisplayObject;
class UserdataWrapper;

class CollisionEventBase : public EventBase
{
public:
    CollisionEventBase(DisplayObject& object1, DisplayObject& object2, float x, float y, int element1, int element2);

    int Push(lua_State* L) const override;
    void Dispatch(lua_State* L, Runtime& runtime) const override;

    // The physics contact as a Lua value; valid only during the delivery.
    void SetContact(UserdataWrapper* contact) { fContact = contact; }

private:
    DisplayObject& fObject1;
    DisplayObject& fObject2;
    float fX;
    float fY;
    int fElement1;
    int fElement2;
    mutable DisplayObject* fOther; // set while delivered to one of the objects
    UserdataWrapper* fContact;
};

} // namespace Kel

#endif
