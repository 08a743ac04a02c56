// The physics extension of a display object that has a body: the link from
// the object to its Box2D body, and the second property table through which
// Lua reads and writes the body's state (isAwake, bodyType, mass ...) and
// calls its methods (applyForce, getLinearVelocity ...) on the object
// itself. The object's proxy consults it after the object's own table on
// reads and before it on writes.
//
// Ownership: the display object owns the extension; the extension does not
// own the body. When the extension goes (removeBody, removal of the object,
// physics.stop(), deletion of the object, teardown) the body's user data is
// cleared, whatever the object's place in the tree, and the next step of a
// running world destroys the body: no body ever keeps pointing at a deleted
// display object.
#ifndef KEL_PHYSICS_DISPLAY_OBJECT_EXTENSIONS_H
#define KEL_PHYSICS_DISPLAY_OBJECT_EXTENSIONS_H

#include "Display/Objects/MDisplayObjectExtensions.h"

class b2Body;
class b2World;

namespace Kel {

class DisplayObject;
class PhysicsWorld;

class DisplayObjectExtensions : public MDisplayObjectExtensions
{
public:
    DisplayObjectExtensions(DisplayObject& owner, PhysicsWorld& world);
    ~DisplayObjectExtensions() override;

    DisplayObjectExtensions(const DisplayObjectExtensions&) = delete;
    DisplayObjectExtensions& operator=(const DisplayObjectExtensions&) = delete;

    // A different body replaces the current one, which is destroyed
    // through the engine world.
    void SetBody(b2Body* body, b2World* world);
    b2Body* GetBody() const { return fBody; }
    DisplayObject& GetOwner() const { return fOwner; }

    // The extension of a display object, null when it has none.
    static DisplayObjectExtensions* From(const DisplayObject& object);

    int ValueForKey(lua_State* L, const MLuaProxyable& object, const char* key, bool dumping) const override;
    bool SetValueForKey(lua_State* L, MLuaProxyable& object, const char* key, int valueIndex) const override;

    // Moving the object from Lua moves the body at once (and wakes it),
    // unless the object is off the stage or the world is locked: then the
    // next write-back puts the object back where the body is.
    void DidMove(DisplayObject& owner, bool turned) override;

private:
    DisplayObject& fOwner;
    PhysicsWorld& fWorld;
    b2Body* fBody;
};

} // namespace Kel

#endif
