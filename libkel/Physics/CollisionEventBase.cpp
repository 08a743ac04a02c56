/*
 * Fills a contact's Lua table in one of two shapes and runs the three-step delivery. fOther
 * chooses the shape, so it is set before each object's delivery and cleared before Runtime's.
 */
#include "Physics/CollisionEventBase.h"

#include "Display/Objects/DisplayObject.h"
#include "Physics/PhysicsWorld.h"
#include "Lua/UserdataWrapper.h"

extern "C" {
#include "lua.h"
}

namespace Kel {

CollisionEventBase::CollisionEventBase(DisplayObject& object1, DisplayObject& object2, float x, float y, int element1, int element2)
:   fObject1(object1),
    fObject2(object2),
    fX(x),
    fY(y),
    fElement1(element1),
    fElement2(element2),
    fOther(nullptr),
    fContact(nullptr)
{
}

int CollisionEventBase::Push(lua_State* L) const
{
    EventBase::Push(L);
    if (fOther)
    {
        // fOther is object1 only while object2 receives the event, so the elements flip: with
        // elements 3 and 7, object2 sees selfElement 7 and otherElement 3.
        bool toObject2 = (fOther == &fObject1);
        fOther->PushProxy(L);
        lua_setfield(L, -2, "other");
        SetNumber(L, "selfElement", toObject2 ? fElement2 : fElement1);
        SetNumber(L, "otherElement", toObject2 ? fElement1 : fElement2);
    }
    SetNumber(L, "x", fX);
    SetNumber(L, "y", fY);
    // With no fOther, as for Runtime, both objects and both elements are given by position.
    if (!fOther)
    {
        fObject1.PushProxy(L);
        lua_setfield(L, -2, "object1");
        fObject2.PushProxy(L);
        lua_setfield(L, -2, "object2");
        SetNumber(L, "element1", fElement1);
        SetNumber(L, "element2", fElement2);
    }
    if (fContact)
    {
        fContact->Push();
        lua_setfield(L, -2, "contact");
    }
    return 1;
}

void CollisionEventBase::Dispatch(lua_State* L, Runtime&) const
{
    // A listener may remove either object and collect it at once
    // (collectgarbage("collect")): the event still reaches the others with both.
    PhysicsWorld::KeepObjectsScope keep;
    fOther = &fObject2;
    bool handled = fObject1.DispatchEvent(L, *this);
    if (!handled)
    {
        fOther = &fObject1;
        handled = fObject2.DispatchEvent(L, *this);
    }
    fOther = nullptr;
    if (!handled)
    {
        DispatchToRuntime(L, *this, 0);
    }
}

} // namespace Kel
