// The "physics.contact" Lua object: what a collision listener reads and
// changes of the contact its event is about (isTouching, isEnabled,
// friction, bounce, tangentSpeed). It reaches the Box2D contact only while
// that event is being delivered: afterwards the object is stale, reads give
// nothing and writes do nothing, since Box2D may have freed the contact.
#ifndef KEL_PHYSICS_LUA_PHYSICS_CONTACT_H
#define KEL_PHYSICS_LUA_PHYSICS_CONTACT_H

struct lua_State;
class b2Contact;

namespace Kel {

struct LuaStateHandle;
class UserdataWrapper;

class LuaPhysicsContact
{
public:
    static const char kMetatableName[]; // "physics.contact"

    // Registers the metatable (the library's opener).
    static void Initialize(lua_State* L);
    // A wrapper over the contact with its userdata; the userdata's __gc
    // deletes it. Null when the state has closed.
    static UserdataWrapper* Wrap(const LuaStateHandle& handle, b2Contact* contact);
    // The contact behind the "physics.contact" userdata at index (a Lua
    // argument error for any other value); null for a stale one.
    static b2Contact* ToContact(lua_State* L, int index);

private:
    static int Index(lua_State* L);
    static int NewIndex(lua_State* L);
    static int Finalize(lua_State* L);
};

} // namespace Kel

#endif
