// The "physics.joint" Lua object and the engine side of every joint.
//
// Each Box2D joint carries a record (its user data) with the joint's Lua
// kind (a "rope" is a Box2D distance joint), the spring settings the game
// gave (Box2D 2.4.1 takes stiffness and damping; the game gives a
// frequency and a damping ratio, from which the stiffness and damping are
// derived for the bodies' current masses before every step), whether the
// joint was removed, and the wrapper of its Lua object, if it still has
// one. The Lua object reaches the joint through its wrapper, which loses it
// when the joint is removed (removeSelf), destroyed with a body, or when
// the world stops: a stale object reads nil and ignores writes.
//
// Pairing: the record lives exactly as long as the Box2D joint (Forget is
// called on every road by which a joint goes); the wrapper as long as the
// Lua userdata.
#ifndef KEL_PHYSICS_LUA_PHYSICS_JOINT_H
#define KEL_PHYSICS_LUA_PHYSICS_JOINT_H

#include <box2d/b2_math.h>

struct lua_State;
class b2Joint;
struct b2JointDef;

namespace Kel {

class PhysicsWorld;
class UserdataWrapper;

class LuaPhysicsJoint
{
public:
    static const char kMetatableName[]; // "physics.joint"

    enum Kind
    {
        kPivot,
        kDistance,
        kPiston,
        kFriction,
        kWeld,
        kWheel,
        kPulley,
        kTouch,
        kGear,
        kRope,

        kKindCount
    };

    // The Lua name of a kind ("pivot" ...) and back (-1 when unknown).
    static const char* KindName(Kind kind);
    static int KindForName(const char* name);

    // Registers the metatable (the library's opener).
    static void Initialize(lua_State* L);

    // Creates the joint with its record, pairs it with a new Lua object and
    // pushes that; answers 1 (0 and nothing pushed without an engine world
    // or a live Lua state). frequency and dampingRatio are the spring's
    // (the wheel's suspension for a wheel).
    static int CreateAndPush(lua_State* L, PhysicsWorld& world, const b2JointDef& def, Kind kind, float frequency,
                             float dampingRatio);

    // The joint behind the "physics.joint" userdata at index (a Lua
    // argument error for any other value); null for a stale object.
    static b2Joint* ToJoint(lua_State* L, int index);

    // The joint's Lua kind (a joint without a record counts as its Box2D
    // type's kind).
    static Kind KindOf(b2Joint* joint);
    // removeSelf: the Lua object goes stale and the joint is destroyed
    // after the next step.
    static void Finalize(b2Joint* joint);
    static bool IsFinalized(b2Joint* joint);
    // The joint is going (or the world is): its Lua object goes stale and
    // its record is deleted.
    static void Forget(b2Joint* joint);
    // Stiffness and damping from the stored frequency and damping ratio,
    // for the bodies' current masses.
    static void ApplySpring(b2Joint* joint);

    // Local anchors, in metres, of the kinds that keep them: pivot,
    // piston, distance, wheel, weld, friction and rope; (0, 0) for others.
    static bool HasLocalAnchors(b2Joint* joint);
    static b2Vec2 GetLocalAnchorA(b2Joint* joint);
    static b2Vec2 GetLocalAnchorB(b2Joint* joint);

private:
    struct Record;
    static Record* GetRecord(b2Joint* joint);

    static int Index(lua_State* L);
    static int NewIndex(lua_State* L);
    static int Collect(lua_State* L);
};

} // namespace Kel

#endif
