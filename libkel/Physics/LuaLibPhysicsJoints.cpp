// physics.newJoint: the ten joint kinds from their Lua arguments. The Lua
// joint object itself is LuaPhysicsJoint.
#include "Physics/LuaLibPhysics.h"

#include "Display/Objects/DisplayObject.h"
#include "Lua/LuaArgs.h"
#include "Display/Objects/LuaDisplayArgs.h"
#include "Physics/DisplayObjectExtensions.h"
#include "Physics/LuaPhysicsJoint.h"
#include "Physics/PhysicsWorld.h"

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

#include <cmath>
#include <cstring>

extern "C" {
#include "lua.h"
}

namespace Kel {

namespace {

// Every error line starts with this name, so a message reads "physics.newJoint() requires ...".
const char kName[] = "physics.newJoint()";

// Resolves a Lua argument to the Box2D body of its display object. It gives null when the argument
// is not a display object, has no extensions, or has no body. The problem filled in by the
// conversion is dropped, so each caller writes its own error line.
b2Body* BodyAt(lua_State* L, int index)
{
    LuaArgs::Problem problem;
    DisplayObject* object = LuaDisplayArgs::ToDisplayObject(L, index, problem);
    DisplayObjectExtensions* extensions = object ? DisplayObjectExtensions::From(*object) : nullptr;
    return extensions ? extensions->GetBody() : nullptr;
}

// count numbers from argument first: a missing or non-numeric argument
// reads as 0; NaN and infinities are refused with an error line.
bool Numbers(lua_State* L, int first, int count, float* out)
{
    // Stops at the first refused value. Entries of out before it are already written and later
    // ones are left untouched, so callers must not use out after a false result.
    for (int i = 0; i < count; ++i)
    {
        if (!LuaLibPhysics::ReadFinite(L, first + i, kName, out[i]))
        {
            return false;
        }
    }
    return true;
}

// The point (x, y) from argument first, in metres; refused (with an error
// line) when it is not finite there.
bool ReadPoint(lua_State* L, int first, float scale, b2Vec2& out)
{
    float v[2];
    if (!Numbers(L, first, 2, v))
    {
        return false;
    }
    // Converts pixels to metres: with scale 30, (60, 90) becomes (2, 3). Finite pixels can still
    // give a non-finite result when scale is zero or very small, which is why the result is
    // checked again.
    out.Set(v[0] / scale, v[1] / scale);
    if (!out.IsValid())
    {
        LuaArgs::ErrorLine(L, "%s requires points that are finite in metres\n", kName);
        return false;
    }
    return true;
}

// A joint a gear can join: a live pivot or piston whose second body is
// dynamic (Box2D drives that body).
b2Joint* GearedJoint(lua_State* L, int index)
{
    // ToJoint yields null both for an argument that is not a joint and for a joint already
    // removed, so one message covers both cases.
    b2Joint* joint = LuaPhysicsJoint::ToJoint(L, index);
    if (!joint)
    {
        LuaArgs::ErrorLine(L, "%s requires argument %d to be a joint that was not removed\n", kName, index);
        return nullptr;
    }
    if (e_revoluteJoint != joint->GetType() && e_prismaticJoint != joint->GetType())
    {
        LuaArgs::ErrorLine(L, "%s gear joints join 'pivot' or 'piston' joints, argument %d is a '%s' joint\n", kName,
                           index, LuaPhysicsJoint::KindName(LuaPhysicsJoint::KindOf(joint)));
        return nullptr;
    }
    if (b2_dynamicBody != joint->GetBodyB()->GetType())
    {
        LuaArgs::ErrorLine(L, "%s gear joints need the second body of argument %d's joint to be dynamic\n", kName,
                           index);
        return nullptr;
    }
    return joint;
}

} // namespace

// Argument 1 is the kind name and argument 2 the first object. Argument 3 is the second object for
// every kind but "touch", followed by numbers that depend on the kind. Each refusal writes an
// error line and returns no results. Each success returns what CreateAndPush returns.
int LuaLibPhysics::newJoint(lua_State* L)
{
    if (CheckWorldUnlocked(L, kName))
    {
        return 0;
    }
    // Dereferenced without a null test, so it depends on the check above having let the call
    // through.
    PhysicsWorld& world = *GetWorldOwner(L);
    const float scale = world.GetPixelsPerMeter();
    // The kind is read before the objects so that "touch" can be recognised: its argument 3 is a
    // coordinate, not an object.
    const char* kindName = LuaArgs::CheckString(L, 1);

    // The objects come before the kind.
    const bool touch = 0 == std::strcmp(kindName, "touch");
    b2Body* bodyA = BodyAt(L, 2);
    if (!bodyA)
    {
        LuaArgs::ErrorLine(L, "%s requires argument %d to have a physics body attached to the display object\n",
                           kName, 2);
        return 0;
    }
    b2Body* bodyB = nullptr;
    if (!touch)
    {
        bodyB = BodyAt(L, 3);
        if (!bodyB)
        {
            LuaArgs::ErrorLine(L, "%s requires argument %d to have a physics body attached to the display object\n",
                               kName, 3);
            return 0;
        }
        // Refusing one body at both ends stops a joint from linking a body to itself.
        if (bodyA == bodyB)
        {
            LuaArgs::ErrorLine(L, "%s object1 and object2 cannot be the same object\n", kName);
            return 0;
        }
    }
    // The kind is checked only after the objects. An unknown name given together with bad objects
    // therefore reports the object error first.
    const int kind = LuaPhysicsJoint::KindForName(kindName);
    if (kind < 0)
    {
        LuaArgs::ErrorLine(L, "%s unknown joint type '%s'\n", kName, kindName);
        return 0;
    }

    // p holds up to four points in metres, all four used by the pulley; n holds the raw piston
    // axis.
    b2Vec2 p[4];
    float n[2];
    switch (LuaPhysicsJoint::Kind(kind))
    {
        case LuaPhysicsJoint::kDistance:
        {
            // World anchors are taken from arguments 4-5 and 6-7; Box2D's Initialize sets the rest
            // length to their present distance.
            if (!ReadPoint(L, 4, scale, p[0]) || !ReadPoint(L, 6, scale, p[1]))
            {
                return 0;
            }
            b2DistanceJointDef def;
            def.Initialize(bodyA, bodyB, p[0], p[1]);
            return LuaPhysicsJoint::CreateAndPush(L, world, def, LuaPhysicsJoint::kDistance, 0.0f, 0.0f);
        }
        case LuaPhysicsJoint::kPivot:
        {
            if (!ReadPoint(L, 4, scale, p[0]))
            {
                return 0;
            }
            b2RevoluteJointDef def;
            def.Initialize(bodyA, bodyB, p[0]);
            return LuaPhysicsJoint::CreateAndPush(L, world, def, LuaPhysicsJoint::kPivot, 0.0f, 0.0f);
        }
        case LuaPhysicsJoint::kPiston:
        {
            if (!ReadPoint(L, 4, scale, p[0]) || !Numbers(L, 6, 2, n))
            {
                return 0;
            }
            // Not divided by scale, because a direction has no unit. A zero axis such as (0, 0)
            // reaches Initialize as given.
            b2Vec2 axis(n[0], n[1]);
            // Vectors shorter than epsilon are not normalised, which avoids dividing by a
            // near-zero length.
            if (axis.Length() >= b2_epsilon)
            {
                axis.Normalize();
            }
            b2PrismaticJointDef def;
            def.Initialize(bodyA, bodyB, p[0], axis);
            return LuaPhysicsJoint::CreateAndPush(L, world, def, LuaPhysicsJoint::kPiston, 0.0f, 0.0f);
        }
        case LuaPhysicsJoint::kFriction:
        {
            if (!ReadPoint(L, 4, scale, p[0]))
            {
                return 0;
            }
            b2FrictionJointDef def;
            def.Initialize(bodyA, bodyB, p[0]);
            return LuaPhysicsJoint::CreateAndPush(L, world, def, LuaPhysicsJoint::kFriction, 0.0f, 0.0f);
        }
        case LuaPhysicsJoint::kWeld:
        {
            if (!ReadPoint(L, 4, scale, p[0]))
            {
                return 0;
            }
            b2WeldJointDef def;
            def.Initialize(bodyA, bodyB, p[0]);
            return LuaPhysicsJoint::CreateAndPush(L, world, def, LuaPhysicsJoint::kWeld, 0.0f, 0.0f);
        }
        case LuaPhysicsJoint::kWheel:
        {
            // The axis is taken like a point, and normalised only on request.
            if (!ReadPoint(L, 4, scale, p[0]) || !ReadPoint(L, 6, scale, p[1]))
            {
                return 0;
            }
            // Because this axis went through ReadPoint it is in metres. With scale 30, (30, 0)
            // becomes (1, 0). Argument 8 must be the boolean true for normalising; a truthy
            // non-boolean is ignored.
            b2Vec2 axis = p[1];
            if (LUA_TBOOLEAN == lua_type(L, 8) && lua_toboolean(L, 8) && axis.Length() >= b2_epsilon)
            {
                axis.Normalize();
            }
            b2WheelJointDef def;
            def.Initialize(bodyA, bodyB, p[0], axis);
            return LuaPhysicsJoint::CreateAndPush(L, world, def, LuaPhysicsJoint::kWheel, 2.0f, 0.7f);
        }
        case LuaPhysicsJoint::kPulley:
        {
            // Ground anchors come from arguments 4-5 and 6-7, and body anchors from 8-9 and 10-11,
            // all in world pixels.
            if (!ReadPoint(L, 4, scale, p[0]) || !ReadPoint(L, 6, scale, p[1]) || !ReadPoint(L, 8, scale, p[2])
                || !ReadPoint(L, 10, scale, p[3]))
            {
                return 0;
            }
            float ratio = 1.0f;
            // A missing or non-numeric argument 12 keeps the ratio at 1. A number given there is
            // still checked for being finite.
            if (lua_isnumber(L, 12) && !ReadFinite(L, 12, kName, ratio))
            {
                return 0;
            }
            // Box2D divides by the ratio.
            if (!(ratio > b2_epsilon))
            {
                LuaArgs::ErrorLine(L, "%s requires a pulley ratio above %g, got %g\n", kName, double(b2_epsilon),
                                   double(ratio));
                return 0;
            }
            b2PulleyJointDef def;
            def.Initialize(bodyA, bodyB, p[0], p[1], p[2], p[3], ratio);
            // Set after Initialize so that the two hanging bodies still collide with each other.
            def.collideConnected = true;
            return LuaPhysicsJoint::CreateAndPush(L, world, def, LuaPhysicsJoint::kPulley, 0.0f, 0.0f);
        }
        case LuaPhysicsJoint::kTouch:
        {
            // The target is read from arguments 3-4, since this kind takes only one object.
            if (!ReadPoint(L, 3, scale, p[0]))
            {
                return 0;
            }
            b2MouseJointDef def;
            // The ground body serves as the fixed end, and the dragged object's body becomes
            // bodyB.
            def.bodyA = world.GetGroundBody();
            def.bodyB = bodyA;
            def.target = p[0];
            // The force limit scales with mass: a 2 kg body gets 2000. A body of zero mass gets a
            // limit of zero.
            def.maxForce = 1000.0f * bodyA->GetMass();
            // Woken so that a sleeping body starts following the target at once.
            bodyA->SetAwake(true);
            return LuaPhysicsJoint::CreateAndPush(L, world, def, LuaPhysicsJoint::kTouch, 5.0f, 0.7f);
        }
        case LuaPhysicsJoint::kGear:
        {
            b2Joint* joint1 = GearedJoint(L, 4);
            // The second joint is checked only when the first passed, so at most one error line is
            // written.
            b2Joint* joint2 = joint1 ? GearedJoint(L, 5) : nullptr;
            // A missing or non-numeric argument 6 leaves the ratio at 0, since ReadFinite reads it
            // that way.
            float ratio = 0.0f;
            if (!joint2 || !ReadFinite(L, 6, kName, ratio))
            {
                return 0;
            }
            b2GearJointDef def;
            // The ends come from the two display objects given, not from the bodies of the geared
            // joints.
            def.bodyA = bodyA;
            def.bodyB = bodyB;
            def.joint1 = joint1;
            def.joint2 = joint2;
            def.ratio = ratio;
            return LuaPhysicsJoint::CreateAndPush(L, world, def, LuaPhysicsJoint::kGear, 0.0f, 0.0f);
        }
        case LuaPhysicsJoint::kRope:
        {
            if (!ReadPoint(L, 4, scale, p[0]) || !ReadPoint(L, 6, scale, p[1]))
            {
                return 0;
            }
            // A distance joint free between 0 and the rope's length: the
            // distance of the two bodies' origins now.
            b2DistanceJointDef def;
            // No Initialize is used here: the two points go straight into the local anchors, so
            // they are read as metres in each body's own frame.
            def.bodyA = bodyA;
            def.bodyB = bodyB;
            def.localAnchorA = p[0];
            def.localAnchorB = p[1];
            // For example, origins at (0, 0) and (3, 4) metres give maxLength 5, and length starts
            // at 5.
            def.maxLength = b2Distance(bodyA->GetPosition(), bodyB->GetPosition());
            def.minLength = 0.0f;
            def.length = def.maxLength;
            def.stiffness = 0.0f;
            def.damping = 0.0f;
            return LuaPhysicsJoint::CreateAndPush(L, world, def, LuaPhysicsJoint::kRope, 0.0f, 0.0f);
        }
        // A kind value outside the listed cases gives no results and writes no error line.
        default:
            return 0;
    }
}

} // namespace Kel
