/*
 * Exposes Box2D joints to Lua as "physics.joint" userdata. CreateAndPush builds the joint, stores
 * a Record in its user data and gives it a UserdataWrapper. Index and NewIndex hash the key to a
 * Key, filter it through the common and per-kind bit masks, then read or write the joint,
 * converting meters to pixels and radians to degrees. Methods fetched through Index take the
 * object as argument 1 and do nothing once it is stale. Finalize detaches the wrapper and marks
 * the record, Forget frees the record, and Collect drops the record's pointer to a collected
 * wrapper.
 */
#include "Physics/LuaPhysicsJoint.h"

#include "Core/StringHash.h"
#include "Lua/Lua.h"
#include "Lua/LuaArgs.h"
#include "Runtime/LuaContext.h"
#include "Physics/LuaLibPhysics.h"
#include "Physics/PhysicsWorld.h"
#include "Runtime/Runtime.h"
#include "Lua/UserdataWrapper.h"

#include <box2d/b2_body.h>
#include <box2d/b2_distance_joint.h>
#include <box2d/b2_friction_joint.h>
#include <box2d/b2_gear_joint.h>
#include <box2d/b2_mouse_joint.h>
#include <box2d/b2_prismatic_joint.h>
#include <box2d/b2_pulley_joint.h>
#include <box2d/b2_revolute_joint.h>
#include <box2d/b2_weld_joint.h>
#include <box2d/b2_wheel_joint.h>
#include <box2d/b2_world.h>

#include <algorithm>
#include <cmath>
#include <cstring>

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

namespace Kel {

const char LuaPhysicsJoint::kMetatableName[] = "physics.joint";

// One record per joint made by CreateAndPush, kept in the joint's Box2D user data; it outlives the
// Lua object and is freed only by Forget.
struct LuaPhysicsJoint::Record
{
    // The Lua-level kind, which alone tells a rope from a distance joint, since both are Box2D
    // distance joints.
    Kind kind;
    UserdataWrapper* wrapper; // null once the Lua object was collected or the joint removed
    // Set by Finalize and never cleared, so repeated Finalize calls on the same joint return at
    // once.
    bool finalized;
    // Spring frequency in hertz, where 0 or less means no spring; ApplySpring recomputes Box2D
    // stiffness from it and the damping ratio.
    float frequency;
    float dampingRatio;
};

namespace {

// Indexed by LuaPhysicsJoint::Kind, so the order must match that enum; KindForName returns the
// position found here.
const char* const kKindNames[LuaPhysicsJoint::kKindCount] = {
    "pivot", "distance", "piston", "friction", "weld", "wheel", "pulley", "touch", "gear", "rope",
};

// Every key of every kind; the common ones first, in lookup order.
enum Key
{
    kGetAnchorA,
    kGetAnchorB,
    kGetReactionForce,
    kReactionTorque,
    kRemoveSelf,
    kIsActive,
    kIsCollideConnected,
    kGetLocalAnchorA,
    kGetLocalAnchorB,
    kLength,
    kFrequency,
    kDampingRatio,
    kMaxForce,
    kMaxTorque,
    kSetTarget,
    kGetTarget,
    kMaxLength,
    kLimitState,
    kIsMotorEnabled,
    kMotorSpeed,
    kMotorTorque,
    kMaxMotorTorque,
    kMotorForce,
    kMaxMotorForce,
    kReferenceAngle,
    kJointAngle,
    kJointSpeed,
    kJointTranslation,
    kIsLimitEnabled,
    kSetRotationLimits,
    kGetRotationLimits,
    kSetLimits,
    kGetLimits,
    kGetLocalAxisA,
    kSpringFrequency,
    kSpringDampingRatio,
    kGetGroundAnchorA,
    kGetGroundAnchorB,
    kLength1,
    kLength2,
    kRatio,
    kJoint1,
    kJoint2,

    kKeyCount
};

// Indexed by Key, so the names must stay in enum order; KeyHash maps each name back to its
// position.
const char* const kKeys[kKeyCount] = {
    "getAnchorA", "getAnchorB", "getReactionForce", "reactionTorque", "removeSelf", "isActive",
    "isCollideConnected", "getLocalAnchorA", "getLocalAnchorB", "length", "frequency", "dampingRatio",
    "maxForce", "maxTorque", "setTarget", "getTarget", "maxLength", "limitState", "isMotorEnabled",
    "motorSpeed", "motorTorque", "maxMotorTorque", "motorForce", "maxMotorForce", "referenceAngle",
    "jointAngle", "jointSpeed", "jointTranslation", "isLimitEnabled", "setRotationLimits",
    "getRotationLimits", "setLimits", "getLimits", "getLocalAxisA", "springFrequency",
    "springDampingRatio", "getGroundAnchorA", "getGroundAnchorB", "length1", "length2", "ratio", "joint1",
    "joint2",
};

// One bit per key in a 64-bit mask, so Key can hold at most 64 entries (43 here); for example
// kLength, which is 9, gives 512.
constexpr uint64_t Bit(Key key)
{
    return uint64_t(1) << key;
}

// Keys every kind answers on read; NewIndex checks only kKindKeys, so none of these can be
// written.
constexpr uint64_t kCommonKeys = Bit(kGetAnchorA) | Bit(kGetAnchorB) | Bit(kGetReactionForce) | Bit(kReactionTorque)
    | Bit(kRemoveSelf) | Bit(kIsActive) | Bit(kIsCollideConnected);
constexpr uint64_t kAnchorKeys = Bit(kGetLocalAnchorA) | Bit(kGetLocalAnchorB);

// The keys each kind answers, by LuaPhysicsJoint::Kind.
const uint64_t kKindKeys[LuaPhysicsJoint::kKindCount] = {
    // pivot
    kAnchorKeys | Bit(kIsMotorEnabled) | Bit(kMotorSpeed) | Bit(kMotorTorque) | Bit(kMaxMotorTorque)
        | Bit(kReferenceAngle) | Bit(kJointAngle) | Bit(kJointSpeed) | Bit(kIsLimitEnabled)
        | Bit(kSetRotationLimits) | Bit(kGetRotationLimits),
    // distance
    kAnchorKeys | Bit(kLength) | Bit(kFrequency) | Bit(kDampingRatio),
    // piston
    kAnchorKeys | Bit(kIsMotorEnabled) | Bit(kMotorSpeed) | Bit(kMotorForce) | Bit(kMaxMotorForce)
        | Bit(kReferenceAngle) | Bit(kJointTranslation) | Bit(kJointSpeed) | Bit(kIsLimitEnabled) | Bit(kSetLimits)
        | Bit(kGetLimits) | Bit(kGetLocalAxisA),
    // friction
    kAnchorKeys | Bit(kMaxForce) | Bit(kMaxTorque),
    // weld
    kAnchorKeys | Bit(kFrequency) | Bit(kDampingRatio) | Bit(kReferenceAngle),
    // wheel
    kAnchorKeys | Bit(kIsMotorEnabled) | Bit(kMotorSpeed) | Bit(kMotorTorque) | Bit(kMaxMotorTorque)
        | Bit(kJointTranslation) | Bit(kJointSpeed) | Bit(kGetLocalAxisA) | Bit(kSpringFrequency)
        | Bit(kSpringDampingRatio),
    // pulley
    Bit(kGetGroundAnchorA) | Bit(kGetGroundAnchorB) | Bit(kLength1) | Bit(kLength2) | Bit(kRatio),
    // touch
    Bit(kFrequency) | Bit(kDampingRatio) | Bit(kMaxForce) | Bit(kSetTarget) | Bit(kGetTarget),
    // gear
    Bit(kRatio) | Bit(kJoint1) | Bit(kJoint2),
    // rope
    kAnchorKeys | Bit(kMaxLength) | Bit(kLimitState),
};

// Built once on first use from kKeys; Lookup gives the Key index of a name, and a negative result
// is treated as an unknown key by both metamethods.
const StringHash& KeyHash()
{
    // On the process allocator: it outlives every runtime.
    static const StringHash sHash(nullptr, kKeys, kKeyCount, 0, 1, __FILE__, __LINE__);
    return sHash;
}

// Scale from Box2D meters to Lua pixels, 30 when the state has no world owner, so 2 meters are
// pushed as 60.
float PixelsPerMeter(lua_State* L)
{
    PhysicsWorld* world = LuaLibPhysics::GetWorldOwner(L);
    return world ? world->GetPixelsPerMeter() : 30.0f;
}

// Inverse time step for Box2D reaction queries, taken as the runtime's frame rate: at 60 fps
// reactions are computed with 60.
float InverseTimeStep(lua_State* L)
{
    Runtime* runtime = LuaContext::GetRuntime(L);
    return runtime ? float(runtime->GetFPS()) : 30.0f;
}

// Pushes two numbers, so every method built on it returns two values; (2, 0.5) meters at scale 30
// are pushed as 60 and 15.
int PushVector(lua_State* L, const b2Vec2& v, float scale)
{
    lua_pushnumber(L, v.x * scale);
    lua_pushnumber(L, v.y * scale);
    return 2;
}

int PushDegrees(lua_State* L, float radians)
{
    lua_pushnumber(L, PhysicsWorld::RadiansToDegrees(radians));
    return 1;
}

// The joint at argument 1 of a method; null (and nothing to do) when stale.
b2Joint* Self(lua_State* L)
{
    return LuaPhysicsJoint::ToJoint(L, 1);
}

// Arguments first.. of a method as finite numbers; one error line naming
// the method otherwise.
bool ReadFinite(lua_State* L, int first, int count, const char* method, float* out)
{
    // Stops at the first bad argument; out must have room for count floats.
    for (int i = 0; i < count; ++i)
    {
        if (!LuaLibPhysics::ReadFinite(L, first + i, method, out[i]))
        {
            return false;
        }
    }
    return true;
}

// Methods ------------------------------------------------------------------

int getAnchorA(lua_State* L)
{
    b2Joint* joint = Self(L);
    // World-space anchor, converted to pixels.
    return joint ? PushVector(L, joint->GetAnchorA(), PixelsPerMeter(L)) : 0;
}

int getAnchorB(lua_State* L)
{
    b2Joint* joint = Self(L);
    return joint ? PushVector(L, joint->GetAnchorB(), PixelsPerMeter(L)) : 0;
}

int getReactionForce(lua_State* L)
{
    b2Joint* joint = Self(L);
    // Scale 1: the force stays in Box2D units, unlike positions.
    return joint ? PushVector(L, joint->GetReactionForce(InverseTimeStep(L)), 1.0f) : 0;
}

int removeSelf(lua_State* L)
{
    // Only marks the record finalized and detaches the Lua object, together with any gear on this
    // joint; the object is stale at once.
    if (b2Joint* joint = Self(L))
    {
        LuaPhysicsJoint::Finalize(joint);
    }
    return 0;
}

int getLocalAnchorA(lua_State* L)
{
    b2Joint* joint = Self(L);
    return joint ? PushVector(L, LuaPhysicsJoint::GetLocalAnchorA(joint), PixelsPerMeter(L)) : 0;
}

int getLocalAnchorB(lua_State* L)
{
    b2Joint* joint = Self(L);
    return joint ? PushVector(L, LuaPhysicsJoint::GetLocalAnchorB(joint), PixelsPerMeter(L)) : 0;
}

int getLocalAxisA(lua_State* L)
{
    b2Joint* joint = Self(L);
    if (!joint)
    {
        return 0;
    }
    // Only the piston and wheel kinds list this key; the zero vector covers any other type, and
    // the axis goes through the same pixel scale as positions.
    const b2Vec2 axis = e_prismaticJoint == joint->GetType() ? static_cast<b2PrismaticJoint*>(joint)->GetLocalAxisA()
        : e_wheelJoint == joint->GetType()                   ? static_cast<b2WheelJoint*>(joint)->GetLocalAxisA()
                                                             : b2Vec2(0.0f, 0.0f);
    return PushVector(L, axis, PixelsPerMeter(L));
}

int setTarget(lua_State* L)
{
    b2Joint* joint = Self(L);
    float v[2];
    // Any failure leaves the target unchanged; ReadFinite has already reported a bad argument.
    if (!joint || e_mouseJoint != joint->GetType() || !ReadFinite(L, 2, 2, "joint:setTarget()", v))
    {
        return 0;
    }
    const float scale = PixelsPerMeter(L);
    // Pixels back to meters: (300, 150) at scale 30 gives (10, 5).
    const b2Vec2 target(v[0] / scale, v[1] / scale);
    // Dividing finite values can still give a non-finite result, so the converted target is
    // checked before Box2D sees it.
    if (target.IsValid())
    {
        static_cast<b2MouseJoint*>(joint)->SetTarget(target);
    }
    return 0;
}

int getTarget(lua_State* L)
{
    b2Joint* joint = Self(L);
    if (!joint || e_mouseJoint != joint->GetType())
    {
        return 0;
    }
    return PushVector(L, static_cast<b2MouseJoint*>(joint)->GetTarget(), PixelsPerMeter(L));
}

int setRotationLimits(lua_State* L)
{
    b2Joint* joint = Self(L);
    float v[2];
    if (!joint || e_revoluteJoint != joint->GetType() || !ReadFinite(L, 2, 2, "joint:setRotationLimits()", v))
    {
        return 0;
    }
    // Box2D needs lower <= upper; unordered limits would fight each other.
    const float a = PhysicsWorld::DegreesToRadians(v[0]);
    const float b = PhysicsWorld::DegreesToRadians(v[1]);
    static_cast<b2RevoluteJoint*>(joint)->SetLimits(std::min(a, b), std::max(a, b));
    return 0;
}

int getRotationLimits(lua_State* L)
{
    b2Joint* joint = Self(L);
    if (!joint || e_revoluteJoint != joint->GetType())
    {
        return 0;
    }
    b2RevoluteJoint* revolute = static_cast<b2RevoluteJoint*>(joint);
    // Each PushDegrees pushes one value, so two are returned.
    PushDegrees(L, revolute->GetLowerLimit());
    PushDegrees(L, revolute->GetUpperLimit());
    return 2;
}

int setLimits(lua_State* L)
{
    b2Joint* joint = Self(L);
    float v[2];
    if (!joint || e_prismaticJoint != joint->GetType() || !ReadFinite(L, 2, 2, "joint:setLimits()", v))
    {
        return 0;
    }
    const float scale = PixelsPerMeter(L);
    // Pixels to meters, as for positions: 60 at scale 30 is 2.
    const float a = v[0] / scale;
    const float b = v[1] / scale;
    // The converted values are checked again, as in setTarget.
    if (std::isfinite(a) && std::isfinite(b))
    {
        static_cast<b2PrismaticJoint*>(joint)->SetLimits(std::min(a, b), std::max(a, b));
    }
    return 0;
}

int getLimits(lua_State* L)
{
    b2Joint* joint = Self(L);
    if (!joint || e_prismaticJoint != joint->GetType())
    {
        return 0;
    }
    b2PrismaticJoint* prismatic = static_cast<b2PrismaticJoint*>(joint);
    const float scale = PixelsPerMeter(L);
    // Prismatic limits are translations in meters, scaled to pixels.
    lua_pushnumber(L, prismatic->GetLowerLimit() * scale);
    lua_pushnumber(L, prismatic->GetUpperLimit() * scale);
    return 2;
}

int getGroundAnchorA(lua_State* L)
{
    b2Joint* joint = Self(L);
    if (!joint || e_pulleyJoint != joint->GetType())
    {
        return 0;
    }
    return PushVector(L, static_cast<b2PulleyJoint*>(joint)->GetGroundAnchorA(), PixelsPerMeter(L));
}

int getGroundAnchorB(lua_State* L)
{
    b2Joint* joint = Self(L);
    if (!joint || e_pulleyJoint != joint->GetType())
    {
        return 0;
    }
    return PushVector(L, static_cast<b2PulleyJoint*>(joint)->GetGroundAnchorB(), PixelsPerMeter(L));
}

// Property writes ------------------------------------------------------------

// A number written to key: a number or numeric string that is finite (and,
// with notNegative, not below 0). Other types are ignored in silence; a
// non-finite or negative number is logged.
bool WrittenNumber(lua_State* L, int index, const char* key, bool notNegative, float& out)
{
    lua_Number v = 0;
    const LuaArgs::Problem problem = LuaArgs::ToNumber(L, index, LuaArgs::kReal, v);
    // A value of the wrong type, such as a table, changes nothing and logs nothing.
    if (LuaArgs::kWrongType == problem)
    {
        return false;
    }
    // Beyond what a float holds is as good as infinite here.
    if (LuaArgs::kFine != problem)
    {
        LuaArgs::WarnProperty(L, index, key, LuaArgs::kNotFinite, "number", &LuaArgs::kFinite);
        return false;
    }
    const float value = float(v);
    // Example: -2 written to maxForce is logged and leaves the property unchanged, while 2.5 is
    // stored as given.
    if (notNegative && value < 0.0f)
    {
        LuaArgs::ErrorLine(L, "joint property %s requires a number not below 0, got %g\n", key, double(value));
        return false;
    }
    out = value;
    return true;
}

bool WrittenBoolean(lua_State* L, int index, bool& out)
{
    // Only true Lua booleans count; nil, 0 or a string leave the property unchanged.
    if (LUA_TBOOLEAN != lua_type(L, index))
    {
        return false;
    }
    out = 0 != lua_toboolean(L, index);
    return true;
}

// A distance joint without a spring is rigid: its length is its minimum and
// maximum. With one, it is free between 0 and unbounded.
void SetDistanceRigid(b2DistanceJoint* joint, bool rigid)
{
    if (rigid)
    {
        const float length = joint->GetLength();
        // The maximum is raised first so the old maximum cannot cap the new minimum; then both
        // bounds are set to the current length, so a 3 m joint gets a minimum and maximum of 3.
        joint->SetMaxLength(b2_maxFloat);
        joint->SetMinLength(length);
        joint->SetMaxLength(length);
    }
    else
    {
        // Maximum first again, then a minimum of 0, so the length is no longer held between tight
        // bounds.
        joint->SetMaxLength(b2_maxFloat);
        joint->SetMinLength(0.0f);
    }
}

} // namespace

// ---------------------------------------------------------------------------

const char* LuaPhysicsJoint::KindName(Kind kind)
{
    // An out-of-range kind gives the empty string.
    return kind >= 0 && kind < kKindCount ? kKindNames[kind] : "";
}

int LuaPhysicsJoint::KindForName(const char* name)
{
    // A null name or no match gives -1.
    for (int i = 0; name && i < kKindCount; ++i)
    {
        if (0 == std::strcmp(name, kKindNames[i]))
        {
            return i;
        }
    }
    return -1;
}

void LuaPhysicsJoint::Initialize(lua_State* L)
{
    static const luaL_Reg kFunctions[] = {
        { "__index", KEL_LUA_CHECKED(Index) },
        { "__newindex", KEL_LUA_CHECKED(NewIndex) },
        { "__gc", KEL_LUA_CHECKED(Collect) },
        { nullptr, nullptr },
    };
    Lua::InitializeMetatable(L, kMetatableName, kFunctions);
}

LuaPhysicsJoint::Record* LuaPhysicsJoint::GetRecord(b2Joint* joint)
{
    // The Record is stored as an integer in Box2D user data; a null joint or a joint without one
    // gives null.
    return joint ? reinterpret_cast<Record*>(joint->GetUserData().pointer) : nullptr;
}

int LuaPhysicsJoint::CreateAndPush(lua_State* L, PhysicsWorld& world, const b2JointDef& def, Kind kind,
                                   float frequency, float dampingRatio)
{
    // Nothing is created, and 0 is returned, when there is no Box2D world, no VM context or the
    // state has closed.
    Runtime* runtime = LuaContext::GetRuntime(L);
    LuaContext* context = runtime ? runtime->GetVMContext() : nullptr;
    if (!world.GetWorld() || !context || !context->GetStateHandle().IsValid())
    {
        return 0;
    }
    // Making the Lua object may run a finalizer: it may not stop the world
    // (deleting the joint) before the pair is made.
    PhysicsWorld::LockScope lock(world);
    b2Joint* joint = world.GetWorld()->CreateJoint(&def);
    // The record is attached before the wrapper exists, with a null wrapper, so the joint carries
    // a record from the moment it is made.
    Record* record = new Record{ kind, nullptr, false, frequency, dampingRatio };
    joint->GetUserData().pointer = reinterpret_cast<uintptr_t>(record);
    record->wrapper = new UserdataWrapper(context->GetStateHandle(), joint, kMetatableName);
    // Spring settings come from the record; a distance joint whose frequency is not above 0 (NaN
    // included) is made rigid at its current length.
    ApplySpring(joint);
    if (kDistance == kind)
    {
        SetDistanceRigid(static_cast<b2DistanceJoint*>(joint), !(frequency > 0.0f));
    }
    // The wrapper's push result is returned as the count of values.
    return record->wrapper->Push();
}

b2Joint* LuaPhysicsJoint::ToJoint(lua_State* L, int index)
{
    // Raises a Lua argument error unless the value is a physics.joint userdata; gives null once
    // the joint has gone.
    UserdataWrapper* wrapper = static_cast<UserdataWrapper*>(Lua::CheckUserdata(L, index, kMetatableName));
    return wrapper ? static_cast<b2Joint*>(wrapper->GetObject()) : nullptr;
}

LuaPhysicsJoint::Kind LuaPhysicsJoint::KindOf(b2Joint* joint)
{
    // The record's kind wins, since it alone can tell a rope from a distance joint.
    if (const Record* record = GetRecord(joint))
    {
        return record->kind;
    }
    // Without a record the Box2D type decides, and every type not listed, distance joints
    // included, reads as distance.
    switch (joint->GetType())
    {
        case e_revoluteJoint: return kPivot;
        case e_prismaticJoint: return kPiston;
        case e_frictionJoint: return kFriction;
        case e_weldJoint: return kWeld;
        case e_wheelJoint: return kWheel;
        case e_pulleyJoint: return kPulley;
        case e_mouseJoint: return kTouch;
        case e_gearJoint: return kGear;
        default: return kDistance;
    }
}

void LuaPhysicsJoint::Finalize(b2Joint* joint)
{
    Record* record = GetRecord(joint);
    // No record or already finalized: nothing to do, which also ends the gear recursion.
    if (!record || record->finalized)
    {
        return;
    }
    if (record->wrapper)
    {
        // Clears the wrapper's object so the Lua side goes stale at once; the record drops the
        // wrapper but stays on the joint.
        record->wrapper->ClearObject();
        record->wrapper = nullptr;
    }
    record->finalized = true;
    // A gear cannot outlive the joints it joins: it goes with them.
    for (b2Joint* other = joint->GetBodyA()->GetWorld()->GetJointList(); other; other = other->GetNext())
    {
        if (e_gearJoint == other->GetType())
        {
            b2GearJoint* gear = static_cast<b2GearJoint*>(other);
            if (gear->GetJoint1() == joint || gear->GetJoint2() == joint)
            {
                Finalize(gear);
            }
        }
    }
}

bool LuaPhysicsJoint::IsFinalized(b2Joint* joint)
{
    const Record* record = GetRecord(joint);
    return record && record->finalized;
}

void LuaPhysicsJoint::Forget(b2Joint* joint)
{
    // A joint without a record has nothing to forget.
    Record* record = GetRecord(joint);
    if (!record)
    {
        return;
    }
    if (record->wrapper)
    {
        // The wrapper goes stale but is left for __gc to delete.
        record->wrapper->ClearObject();
    }
    delete record;
    // Zeroed so GetRecord never returns the freed record.
    joint->GetUserData().pointer = 0;
}

void LuaPhysicsJoint::ApplySpring(b2Joint* joint)
{
    const Record* record = GetRecord(joint);
    if (!record)
    {
        return;
    }
    // Zero stiffness and damping are written when there is no spring, so setting the frequency to
    // 0 removes an earlier spring.
    float stiffness = 0.0f;
    float damping = 0.0f;
    const bool spring = record->frequency > 0.0f;
    switch (record->kind)
    {
        case kDistance:
        {
            if (spring)
            {
                // Computes stiffness and damping from the frequency, the damping ratio and the two
                // bodies' masses.
                b2LinearStiffness(stiffness, damping, record->frequency, record->dampingRatio, joint->GetBodyA(),
                                  joint->GetBodyB());
            }
            b2DistanceJoint* distance = static_cast<b2DistanceJoint*>(joint);
            distance->SetStiffness(stiffness);
            distance->SetDamping(damping);
            break;
        }
        case kWeld:
        {
            if (spring)
            {
                // The angular variant, for the weld's rotational spring.
                b2AngularStiffness(stiffness, damping, record->frequency, record->dampingRatio, joint->GetBodyA(),
                                   joint->GetBodyB());
            }
            b2WeldJoint* weld = static_cast<b2WeldJoint*>(joint);
            weld->SetStiffness(stiffness);
            weld->SetDamping(damping);
            break;
        }
        case kTouch:
        {
            if (spring)
            {
                b2LinearStiffness(stiffness, damping, record->frequency, record->dampingRatio, joint->GetBodyA(),
                                  joint->GetBodyB());
            }
            b2MouseJoint* mouse = static_cast<b2MouseJoint*>(joint);
            mouse->SetStiffness(stiffness);
            mouse->SetDamping(damping);
            break;
        }
        case kWheel:
        {
            if (spring)
            {
                b2LinearStiffness(stiffness, damping, record->frequency, record->dampingRatio, joint->GetBodyA(),
                                  joint->GetBodyB());
            }
            b2WheelJoint* wheel = static_cast<b2WheelJoint*>(joint);
            wheel->SetStiffness(stiffness);
            wheel->SetDamping(damping);
            break;
        }
        // Other kinds, rope included, keep no spring settings.
        default:
            break;
    }
}

bool LuaPhysicsJoint::HasLocalAnchors(b2Joint* joint)
{
    // The types whose local anchors GetLocalAnchorA and GetLocalAnchorB can read.
    switch (joint->GetType())
    {
        case e_revoluteJoint:
        case e_prismaticJoint:
        case e_distanceJoint:
        case e_wheelJoint:
        case e_weldJoint:
        case e_frictionJoint:
            return true;
        default:
            return false;
    }
}

b2Vec2 LuaPhysicsJoint::GetLocalAnchorA(b2Joint* joint)
{
    switch (joint->GetType())
    {
        case e_revoluteJoint: return static_cast<b2RevoluteJoint*>(joint)->GetLocalAnchorA();
        case e_prismaticJoint: return static_cast<b2PrismaticJoint*>(joint)->GetLocalAnchorA();
        case e_distanceJoint: return static_cast<b2DistanceJoint*>(joint)->GetLocalAnchorA();
        case e_wheelJoint: return static_cast<b2WheelJoint*>(joint)->GetLocalAnchorA();
        case e_weldJoint: return static_cast<b2WeldJoint*>(joint)->GetLocalAnchorA();
        case e_frictionJoint: return static_cast<b2FrictionJoint*>(joint)->GetLocalAnchorA();
        // Zero for types without local anchors.
        default: return b2Vec2(0.0f, 0.0f);
    }
}

b2Vec2 LuaPhysicsJoint::GetLocalAnchorB(b2Joint* joint)
{
    switch (joint->GetType())
    {
        case e_revoluteJoint: return static_cast<b2RevoluteJoint*>(joint)->GetLocalAnchorB();
        case e_prismaticJoint: return static_cast<b2PrismaticJoint*>(joint)->GetLocalAnchorB();
        case e_distanceJoint: return static_cast<b2DistanceJoint*>(joint)->GetLocalAnchorB();
        case e_wheelJoint: return static_cast<b2WheelJoint*>(joint)->GetLocalAnchorB();
        case e_weldJoint: return static_cast<b2WeldJoint*>(joint)->GetLocalAnchorB();
        case e_frictionJoint: return static_cast<b2FrictionJoint*>(joint)->GetLocalAnchorB();
        // Zero for types without local anchors.
        default: return b2Vec2(0.0f, 0.0f);
    }
}

// Metamethods ----------------------------------------------------------------

namespace {

// The key at index 2 of a metamethod: a string or a number.
int KeyOf(lua_State* L)
{
    // A key that is neither string nor number raises a type error; lua_isstring also accepts
    // numbers.
    if (!lua_isstring(L, 2))
    {
        LuaArgs::TypeError(L, 2, "string");
    }
    return KeyHash().Lookup(lua_tostring(L, 2));
}

} // namespace

int LuaPhysicsJoint::Index(lua_State* L)
{
    UserdataWrapper* wrapper = static_cast<UserdataWrapper*>(Lua::CheckUserdata(L, 1, kMetatableName));
    if (!wrapper || !wrapper->GetObject())
    {
        // A stale object has no value for any key, its methods included; a
        // method read before it went stale answers with nothing.
        return 0;
    }
    // A number key turns into a string, which may start a finalizer that
    // stops the world: the joint is read from the wrapper (which the stack
    // keeps) once the key is read.
    const int key = KeyOf(L);
    b2Joint* joint = static_cast<b2Joint*>(wrapper->GetObject());
    // An unknown name gives a negative key, and the joint may have gone while the key was
    // converted.
    if (key < 0 || !joint)
    {
        return 0;
    }
    const Kind kind = KindOf(joint);
    // A key is answered only if it is common or listed for this kind; for example, frequency on a
    // pivot gives nothing.
    if (0 == ((kCommonKeys | kKindKeys[kind]) & Bit(Key(key))))
    {
        return 0;
    }
    // Null for a joint without a record, in which case frequency and damping read as 0.
    const Record* record = GetRecord(joint);
    const float scale = PixelsPerMeter(L);
    const b2JointType type = joint->GetType();
    // Cast only once the type is known: a joint is one kind.
    auto revolute = [joint] { return static_cast<b2RevoluteJoint*>(joint); };
    auto prismatic = [joint] { return static_cast<b2PrismaticJoint*>(joint); };
    auto wheel = [joint] { return static_cast<b2WheelJoint*>(joint); };
    switch (Key(key))
    {
        case kGetAnchorA: lua_pushcfunction(L, getAnchorA); return 1;
        case kGetAnchorB: lua_pushcfunction(L, getAnchorB); return 1;
        case kGetReactionForce: lua_pushcfunction(L, getReactionForce); return 1;
        // Torque is a number property, not a method, and is not scaled.
        case kReactionTorque: lua_pushnumber(L, joint->GetReactionTorque(InverseTimeStep(L))); return 1;
        case kRemoveSelf: lua_pushcfunction(L, removeSelf); return 1;
        case kIsActive: lua_pushboolean(L, joint->IsEnabled()); return 1;
        case kIsCollideConnected: lua_pushboolean(L, joint->GetCollideConnected()); return 1;
        case kGetLocalAnchorA: lua_pushcfunction(L, getLocalAnchorA); return 1;
        case kGetLocalAnchorB: lua_pushcfunction(L, getLocalAnchorB); return 1;
        // Meters to pixels: 3 m at scale 30 reads as 90.
        case kLength: lua_pushnumber(L, static_cast<b2DistanceJoint*>(joint)->GetLength() * scale); return 1;
        case kFrequency:
        case kSpringFrequency: lua_pushnumber(L, record ? record->frequency : 0.0f); return 1;
        case kDampingRatio:
        case kSpringDampingRatio: lua_pushnumber(L, record ? record->dampingRatio : 0.0f); return 1;
        case kMaxForce:
            // Only the touch and friction kinds list maxForce, hence the two-way choice.
            lua_pushnumber(L, e_mouseJoint == type ? static_cast<b2MouseJoint*>(joint)->GetMaxForce()
                                                   : static_cast<b2FrictionJoint*>(joint)->GetMaxForce());
            return 1;
        case kMaxTorque: lua_pushnumber(L, static_cast<b2FrictionJoint*>(joint)->GetMaxTorque()); return 1;
        case kSetTarget: lua_pushcfunction(L, setTarget); return 1;
        case kGetTarget: lua_pushcfunction(L, getTarget); return 1;
        case kMaxLength: lua_pushnumber(L, static_cast<b2DistanceJoint*>(joint)->GetMaxLength() * scale); return 1;
        case kLimitState:
        {
            // Box2D 2.4.1 keeps no limit states: a rope is at its upper
            // limit while it is taut.
            b2DistanceJoint* rope = static_cast<b2DistanceJoint*>(joint);
            // Taut means within b2_linearSlop of the maximum length.
            lua_pushstring(L, rope->GetCurrentLength() >= rope->GetMaxLength() - b2_linearSlop ? "upper" : "inactive");
            return 1;
        }
        case kIsMotorEnabled:
            // Only the pivot, piston and wheel kinds list this key.
            lua_pushboolean(L, e_revoluteJoint == type ? revolute()->IsMotorEnabled()
                               : e_prismaticJoint == type ? prismatic()->IsMotorEnabled()
                                                          : wheel()->IsMotorEnabled());
            return 1;
        case kMotorSpeed:
            if (e_revoluteJoint == type)
            {
                // A pivot's motor speed is pushed in degrees; the others are scaled by pixels per
                // meter.
                return PushDegrees(L, revolute()->GetMotorSpeed());
            }
            lua_pushnumber(L, (e_prismaticJoint == type ? prismatic()->GetMotorSpeed() : wheel()->GetMotorSpeed())
                                  * scale);
            return 1;
        case kMotorTorque:
            lua_pushnumber(L, e_revoluteJoint == type ? revolute()->GetMotorTorque(InverseTimeStep(L))
                                                      : wheel()->GetMaxMotorTorque());
            return 1;
        case kMaxMotorTorque:
            lua_pushnumber(L, e_revoluteJoint == type ? revolute()->GetMaxMotorTorque() : wheel()->GetMaxMotorTorque());
            return 1;
        case kMotorForce: lua_pushnumber(L, prismatic()->GetMotorForce(InverseTimeStep(L))); return 1;
        case kMaxMotorForce: lua_pushnumber(L, prismatic()->GetMaxMotorForce()); return 1;
        case kReferenceAngle:
            // Pivot, piston and weld all carry a reference angle, pushed in degrees.
            return PushDegrees(L, e_revoluteJoint == type    ? revolute()->GetReferenceAngle()
                                  : e_prismaticJoint == type ? prismatic()->GetReferenceAngle()
                                                             : static_cast<b2WeldJoint*>(joint)->GetReferenceAngle());
        case kJointAngle: return PushDegrees(L, revolute()->GetJointAngle());
        case kJointSpeed:
            if (e_revoluteJoint == type)
            {
                return PushDegrees(L, revolute()->GetJointSpeed());
            }
            // A wheel's speed is how fast it turns relative to its car, in
            // the units of its motorSpeed; the suspension's own speed along
            // its axis is not what a game reads.
            lua_pushnumber(L, (e_prismaticJoint == type ? prismatic()->GetJointSpeed() : wheel()->GetJointAngularSpeed())
                                  * scale);
            return 1;
        case kJointTranslation:
            lua_pushnumber(L, (e_prismaticJoint == type ? prismatic()->GetJointTranslation()
                                                        : wheel()->GetJointTranslation())
                                  * scale);
            return 1;
        case kIsLimitEnabled:
            // Only the pivot and piston kinds list isLimitEnabled.
            lua_pushboolean(L, e_revoluteJoint == type ? revolute()->IsLimitEnabled() : prismatic()->IsLimitEnabled());
            return 1;
        case kSetRotationLimits: lua_pushcfunction(L, setRotationLimits); return 1;
        case kGetRotationLimits: lua_pushcfunction(L, getRotationLimits); return 1;
        case kSetLimits: lua_pushcfunction(L, setLimits); return 1;
        case kGetLimits: lua_pushcfunction(L, getLimits); return 1;
        case kGetLocalAxisA: lua_pushcfunction(L, getLocalAxisA); return 1;
        case kGetGroundAnchorA: lua_pushcfunction(L, getGroundAnchorA); return 1;
        case kGetGroundAnchorB: lua_pushcfunction(L, getGroundAnchorB); return 1;
        case kLength1: lua_pushnumber(L, static_cast<b2PulleyJoint*>(joint)->GetLengthA() * scale); return 1;
        case kLength2: lua_pushnumber(L, static_cast<b2PulleyJoint*>(joint)->GetLengthB() * scale); return 1;
        case kRatio:
            lua_pushnumber(L, e_pulleyJoint == type ? static_cast<b2PulleyJoint*>(joint)->GetRatio()
                                                    : static_cast<b2GearJoint*>(joint)->GetRatio());
            return 1;
        case kJoint1:
        case kJoint2:
        {
            // A gear lives no longer than its two joints (PhysicsWorld).
            b2GearJoint* gear = static_cast<b2GearJoint*>(joint);
            // The geared joint's Lua object is returned only while it exists; after its __gc or
            // Finalize there is nothing to push.
            const Record* geared = GetRecord(kJoint1 == key ? gear->GetJoint1() : gear->GetJoint2());
            if (geared && geared->wrapper)
            {
                return geared->wrapper->Push();
            }
            return 0;
        }
        default:
            return 0;
    }
}

int LuaPhysicsJoint::NewIndex(lua_State* L)
{
    // A stale object takes nothing, whatever the key.
    UserdataWrapper* wrapper = static_cast<UserdataWrapper*>(Lua::CheckUserdata(L, 1, kMetatableName));
    if (!wrapper || !wrapper->GetObject())
    {
        return 0;
    }
    const int key = KeyOf(L);
    b2Joint* joint = static_cast<b2Joint*>(wrapper->GetObject());
    // Only keys listed for the kind can be written, so common and unknown keys are ignored.
    if (!joint || key < 0 || 0 == (kKindKeys[KindOf(joint)] & Bit(Key(key))))
    {
        return 0;
    }
    Record* record = GetRecord(joint);
    const char* name = kKeys[key];
    const float scale = PixelsPerMeter(L);
    const b2JointType type = joint->GetType();
    float value = 0.0f;
    bool flag = false;
    switch (Key(key))
    {
        case kLength:
        {
            if (WrittenNumber(L, 3, name, true, value))
            {
                b2DistanceJoint* distance = static_cast<b2DistanceJoint*>(joint);
                // Pixels to meters, so 90 at scale 30 is 3; a joint without a spring is then made
                // rigid at that length.
                distance->SetLength(value / scale);
                if (!(record && record->frequency > 0.0f))
                {
                    SetDistanceRigid(distance, true);
                }
            }
            break;
        }
        case kFrequency:
        case kDampingRatio:
        case kSpringFrequency:
        case kSpringDampingRatio:
            if (record && WrittenNumber(L, 3, name, true, value))
            {
                // Both frequency names share one record field, and so do both damping names.
                const bool wasSpring = record->frequency > 0.0f;
                if (kFrequency == key || kSpringFrequency == key)
                {
                    record->frequency = value;
                }
                else
                {
                    record->dampingRatio = value;
                }
                ApplySpring(joint);
                const bool isSpring = record->frequency > 0.0f;
                // A distance joint that gains or loses its spring toggles rigidity, so writing
                // frequency 0 fixes it at its current length.
                if (kDistance == record->kind && wasSpring != isSpring)
                {
                    SetDistanceRigid(static_cast<b2DistanceJoint*>(joint), !isSpring);
                }
            }
            break;
        case kMaxForce:
            // Zero is allowed, but negatives are logged and ignored.
            if (WrittenNumber(L, 3, name, true, value))
            {
                if (e_mouseJoint == type)
                {
                    static_cast<b2MouseJoint*>(joint)->SetMaxForce(value);
                }
                else
                {
                    static_cast<b2FrictionJoint*>(joint)->SetMaxForce(value);
                }
            }
            break;
        case kMaxTorque:
            if (WrittenNumber(L, 3, name, true, value))
            {
                static_cast<b2FrictionJoint*>(joint)->SetMaxTorque(value);
            }
            break;
        case kMaxLength:
            if (WrittenNumber(L, 3, name, true, value))
            {
                b2DistanceJoint* rope = static_cast<b2DistanceJoint*>(joint);
                rope->SetMaxLength(value / scale);
                // The rest length follows the new maximum.
                rope->SetLength(rope->GetMaxLength());
            }
            break;
        case kIsMotorEnabled:
            if (WrittenBoolean(L, 3, flag))
            {
                if (e_revoluteJoint == type)
                {
                    static_cast<b2RevoluteJoint*>(joint)->EnableMotor(flag);
                }
                else if (e_prismaticJoint == type)
                {
                    static_cast<b2PrismaticJoint*>(joint)->EnableMotor(flag);
                }
                else
                {
                    static_cast<b2WheelJoint*>(joint)->EnableMotor(flag);
                }
            }
            break;
        case kMotorSpeed:
            // Negative speeds are allowed here, unlike the other numeric writes.
            if (WrittenNumber(L, 3, name, false, value))
            {
                if (e_revoluteJoint == type)
                {
                    // Degrees to radians for pivots; pixels to meters for the other two.
                    static_cast<b2RevoluteJoint*>(joint)->SetMotorSpeed(PhysicsWorld::DegreesToRadians(value));
                }
                else if (e_prismaticJoint == type)
                {
                    static_cast<b2PrismaticJoint*>(joint)->SetMotorSpeed(value / scale);
                }
                else
                {
                    static_cast<b2WheelJoint*>(joint)->SetMotorSpeed(value / scale);
                }
            }
            break;
        case kMaxMotorTorque:
            if (WrittenNumber(L, 3, name, true, value))
            {
                if (e_revoluteJoint == type)
                {
                    static_cast<b2RevoluteJoint*>(joint)->SetMaxMotorTorque(value);
                }
                else
                {
                    static_cast<b2WheelJoint*>(joint)->SetMaxMotorTorque(value);
                }
            }
            break;
        case kMaxMotorForce:
            if (WrittenNumber(L, 3, name, true, value))
            {
                static_cast<b2PrismaticJoint*>(joint)->SetMaxMotorForce(value);
            }
            break;
        case kIsLimitEnabled:
            if (WrittenBoolean(L, 3, flag))
            {
                if (e_revoluteJoint == type)
                {
                    static_cast<b2RevoluteJoint*>(joint)->EnableLimit(flag);
                }
                else
                {
                    static_cast<b2PrismaticJoint*>(joint)->EnableLimit(flag);
                }
            }
            break;
        case kRatio:
            // The pulley's ratio is fixed at creation.
            if (e_gearJoint == type && WrittenNumber(L, 3, name, false, value))
            {
                static_cast<b2GearJoint*>(joint)->SetRatio(value);
            }
            break;
        default:
            break; // read-only
    }
    return 0;
}

int LuaPhysicsJoint::Collect(lua_State* L)
{
    // Lua's __gc for a physics.joint userdata.
    UserdataWrapper* wrapper = static_cast<UserdataWrapper*>(Lua::ToUserdata(L, 1));
    if (!wrapper)
    {
        return 0;
    }
    // The joint stays in the world and keeps acting, without a Lua object.
    if (Record* record = GetRecord(static_cast<b2Joint*>(wrapper->GetObject())))
    {
        // Nulled before the delete so Finalize and Forget never reach the deleted wrapper.
        record->wrapper = nullptr;
    }
    delete wrapper;
    return 0;
}

} // namespace Kel
