#include "Physics/DisplayObjectExtensions.h"

#include "Display/Objects/DisplayObject.h"
#include "Core/Log.h"
#include "Lua/Lua.h"
#include "Lua/LuaArgs.h"
#include "Runtime/LuaContext.h"
#include "Display/Objects/LuaDisplayArgs.h"
#include "Physics/LuaLibPhysics.h"
#include "Physics/PhysicsWorld.h"
#include "Core/String.h"
#include "Core/StringHash.h"

#include <box2d/b2_body.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_world.h>

#include <cmath>
#include <cstdio>
#include <cstring>

extern "C" {
#include "lua.h"
}

namespace Kel {

namespace {

// In the order of the `_properties` dump.
enum ReadKey
{
    kReadIsAwake,
    kReadIsBodyActive,
    kReadIsBullet,
    kReadIsSleepingAllowed,
    kReadIsFixedRotation,
    kReadAngularVelocity,
    kReadLinearDamping,
    kReadAngularDamping,
    kReadBodyType,
    kReadSetLinearVelocity,
    kReadGetLinearVelocity,
    kReadApplyForce,
    kReadApplyTorque,
    kReadApplyLinearImpulse,
    kReadApplyAngularImpulse,
    kReadResetMassData,
    kReadIsSensor,
    kReadMass,
    kReadGravityScale,
    kReadGetMassWorldCenter,
    kReadGetMassLocalCenter,
    kReadGetWorldVector,
    kReadGetInertia,
    kReadGetLinearVelocityFromWorldPoint,
    kReadGetLinearVelocityFromLocalPoint,

    kReadKeyCount
};

const char* const kReadKeys[kReadKeyCount] = {
    "isAwake",
    "isBodyActive",
    "isBullet",
    "isSleepingAllowed",
    "isFixedRotation",
    "angularVelocity",
    "linearDamping",
    "angularDamping",
    "bodyType",
    "setLinearVelocity",
    "getLinearVelocity",
    "applyForce",
    "applyTorque",
    "applyLinearImpulse",
    "applyAngularImpulse",
    "resetMassData",
    "isSensor",
    "mass",
    "gravityScale",
    "getMassWorldCenter",
    "getMassLocalCenter",
    "getWorldVector",
    "getInertia",
    "getLinearVelocityFromWorldPoint",
    "getLinearVelocityFromLocalPoint",
};

enum WriteKey
{
    kWriteIsAwake,
    kWriteIsBodyActive,
    kWriteIsBullet,
    kWriteIsSleepingAllowed,
    kWriteIsFixedRotation,
    kWriteAngularVelocity,
    kWriteLinearDamping,
    kWriteAngularDamping,
    kWriteBodyType,
    kWriteIsSensor,
    kWriteGravityScale,

    kWriteKeyCount
};

const char* const kWriteKeys[kWriteKeyCount] = {
    "isAwake",
    "isBodyActive",
    "isBullet",
    "isSleepingAllowed",
    "isFixedRotation",
    "angularVelocity",
    "linearDamping",
    "angularDamping",
    "bodyType",
    "isSensor",
    "gravityScale",
};

// Made once per process, on the process allocator: a runtime's allocator
// may go before the process does.
const StringHash& ReadHash()
{
    static const StringHash sHash(nullptr, kReadKeys, kReadKeyCount, 0, 1, __FILE__, __LINE__);
    return sHash;
}

const StringHash& WriteHash()
{
    static const StringHash sHash(nullptr, kWriteKeys, kWriteKeyCount, 0, 1, __FILE__, __LINE__);
    return sHash;
}

const char* BodyTypeName(b2BodyType type)
{
    switch (type)
    {
        case b2_staticBody: return "static";
        case b2_kinematicBody: return "kinematic";
        default: return "dynamic";
    }
}

// Methods ------------------------------------------------------------------
//
// Argument 1 is the display object (colon syntax). A value that is no
// display object, and an object without a body, make the method do nothing
// and return nothing.

struct Target
{
    b2Body* body;
    float scale;
};

bool GetTarget(lua_State* L, Target& target)
{
    LuaArgs::Problem problem;
    DisplayObject* object = LuaDisplayArgs::ToDisplayObject(L, 1, problem);
    DisplayObjectExtensions* extensions = object ? DisplayObjectExtensions::From(*object) : nullptr;
    PhysicsWorld* world = LuaLibPhysics::GetWorldOwner(L);
    if (!extensions || !extensions->GetBody() || !world)
    {
        return false;
    }
    target.body = extensions->GetBody();
    target.scale = world->GetPixelsPerMeter();
    return true;
}

// Arguments first..first + count - 1 as finite floats (non-numbers read as
// 0); one error line naming the method otherwise.
bool ReadArguments(lua_State* L, int first, int count, const char* method, float* out)
{
    for (int i = 0; i < count; ++i)
    {
        if (!LuaLibPhysics::ReadFinite(L, first + i, method, out[i]))
        {
            return false;
        }
    }
    return true;
}

// The point (x, y) in content units, in metres: finite, or an error line.
bool ReadPoint(lua_State* L, int first, float scale, const char* method, b2Vec2& out)
{
    float v[2];
    if (!ReadArguments(L, first, 2, method, v))
    {
        return false;
    }
    out.Set(v[0] / scale, v[1] / scale);
    if (!out.IsValid())
    {
        LuaArgs::ErrorLine(L, "%s requires a point that is finite in metres\n", method);
        return false;
    }
    return true;
}

int setLinearVelocity(lua_State* L)
{
    Target t;
    b2Vec2 v;
    if (GetTarget(L, t) && ReadPoint(L, 2, t.scale, "object:setLinearVelocity()", v))
    {
        t.body->SetLinearVelocity(v);
    }
    return 0;
}

int getLinearVelocity(lua_State* L)
{
    Target t;
    if (!GetTarget(L, t))
    {
        return 0;
    }
    const b2Vec2& v = t.body->GetLinearVelocity();
    lua_pushnumber(L, v.x * t.scale);
    lua_pushnumber(L, v.y * t.scale);
    return 2;
}

int applyForce(lua_State* L)
{
    Target t;
    float force[2];
    b2Vec2 point;
    if (GetTarget(L, t) && ReadArguments(L, 2, 2, "object:applyForce()", force)
        && ReadPoint(L, 4, t.scale, "object:applyForce()", point))
    {
        t.body->ApplyForce(b2Vec2(force[0], force[1]), point, true);
    }
    return 0;
}

int applyTorque(lua_State* L)
{
    Target t;
    float torque;
    if (GetTarget(L, t) && ReadArguments(L, 2, 1, "object:applyTorque()", &torque))
    {
        t.body->ApplyTorque(torque, true);
    }
    return 0;
}

int applyLinearImpulse(lua_State* L)
{
    Target t;
    float impulse[2];
    b2Vec2 point;
    if (GetTarget(L, t) && ReadArguments(L, 2, 2, "object:applyLinearImpulse()", impulse)
        && ReadPoint(L, 4, t.scale, "object:applyLinearImpulse()", point))
    {
        t.body->ApplyLinearImpulse(b2Vec2(impulse[0], impulse[1]), point, true);
    }
    return 0;
}

// Adds to the accumulated torque, exactly as applyTorque does: games are
// tuned to this strength.
int applyAngularImpulse(lua_State* L)
{
    Target t;
    float impulse;
    if (GetTarget(L, t) && ReadArguments(L, 2, 1, "object:applyAngularImpulse()", &impulse))
    {
        t.body->ApplyTorque(impulse, true);
    }
    return 0;
}

int resetMassData(lua_State* L)
{
    Target t;
    if (GetTarget(L, t))
    {
        t.body->ResetMassData();
    }
    return 0;
}

int getMassWorldCenter(lua_State* L)
{
    Target t;
    if (!GetTarget(L, t))
    {
        return 0;
    }
    const b2Vec2& c = t.body->GetWorldCenter();
    lua_pushnumber(L, c.x * t.scale);
    lua_pushnumber(L, c.y * t.scale);
    return 2;
}

int getMassLocalCenter(lua_State* L)
{
    Target t;
    if (!GetTarget(L, t))
    {
        return 0;
    }
    const b2Vec2& c = t.body->GetLocalCenter();
    lua_pushnumber(L, c.x * t.scale);
    lua_pushnumber(L, c.y * t.scale);
    return 2;
}

// Reads only: Box2D's pure functions; NaN in, NaN out, nothing stored.
b2Vec2 ReadVector(lua_State* L, int first, float scale)
{
    return b2Vec2(float(lua_tonumber(L, first)) / scale, float(lua_tonumber(L, first + 1)) / scale);
}

int getWorldVector(lua_State* L)
{
    Target t;
    if (!GetTarget(L, t))
    {
        return 0;
    }
    const b2Vec2 v = t.body->GetWorldVector(ReadVector(L, 2, t.scale));
    lua_pushnumber(L, v.x);
    lua_pushnumber(L, v.y);
    return 2;
}

int getInertia(lua_State* L)
{
    Target t;
    if (!GetTarget(L, t))
    {
        return 0;
    }
    lua_pushnumber(L, t.scale * t.body->GetInertia());
    return 1;
}

int getLinearVelocityFromWorldPoint(lua_State* L)
{
    Target t;
    if (!GetTarget(L, t))
    {
        return 0;
    }
    const b2Vec2 v = t.body->GetLinearVelocityFromWorldPoint(ReadVector(L, 2, t.scale));
    lua_pushnumber(L, v.x);
    lua_pushnumber(L, v.y);
    return 2;
}

int getLinearVelocityFromLocalPoint(lua_State* L)
{
    Target t;
    if (!GetTarget(L, t))
    {
        return 0;
    }
    const b2Vec2 v = t.body->GetLinearVelocityFromLocalPoint(ReadVector(L, 2, t.scale));
    lua_pushnumber(L, v.x);
    lua_pushnumber(L, v.y);
    return 2;
}

void PushMethod(lua_State* L, lua_CFunction method)
{
    Lua::PushCachedFunction(L, method);
}

// Property writes: the value as Lua reads it (a value that is no number
// reads as 0), when finite as a float; otherwise an error line and false.
bool PropertyFinite(lua_State* L, int index, const char* key, float& out)
{
    out = float(lua_tonumber(L, index));
    if (std::isfinite(out))
    {
        return true;
    }
    char text[64];
    LuaArgs::ValueText(L, index, true, text, sizeof(text));
    LuaArgs::ErrorLine(L, "display object property %s requires a finite number, got %s\n", key, text);
    return false;
}

// The `_properties` dump's table: the object's extension, looked up for
// every key. Each value the dump writes may start a finalizer, and one that
// takes the body from the object (removeSelf) deletes the extension.
class ExtensionOfObject : public LuaProxyVTable
{
public:
    int ValueForKey(lua_State* L, const MLuaProxyable& object, const char* key, bool dumping) const override
    {
        const DisplayObjectExtensions* extensions =
            DisplayObjectExtensions::From(static_cast<const DisplayObject&>(object));
        return extensions ? extensions->ValueForKey(L, object, key, dumping) : 0;
    }
};

} // namespace

DisplayObjectExtensions::DisplayObjectExtensions(DisplayObject& owner, PhysicsWorld& world)
:   fOwner(owner),
    fWorld(world),
    fBody(nullptr)
{
}

DisplayObjectExtensions::~DisplayObjectExtensions()
{
    // Whatever the owner's place (a root such as the stage, or an object
    // without a parent), the body lets go of it: the owner may be deleted
    // right after this, and the world's sweep destroys bodies without one.
    if (fBody)
    {
        fBody->GetUserData().pointer = 0;
        fBody = nullptr;
    }
}

DisplayObjectExtensions* DisplayObjectExtensions::From(const DisplayObject& object)
{
    // Physics makes the only extensions there are.
    return static_cast<DisplayObjectExtensions*>(object.GetExtensions());
}

void DisplayObjectExtensions::SetBody(b2Body* body, b2World* world)
{
    if (body == fBody)
    {
        return;
    }
    if (fBody && world)
    {
        fWorld.DestroyBody(fBody);
    }
    fBody = body;
}

void DisplayObjectExtensions::DidMove(DisplayObject& owner, bool turned)
{
    b2World* world = fWorld.GetWorld();
    if (!fBody || !world || !owner.GetStage() || fWorld.IsLocked())
    {
        return;
    }
    const float scale = fWorld.GetPixelsPerMeter();
    const b2Vec2 position(owner.GetGeometricProperty(DisplayObject::kOriginX) / scale,
                          owner.GetGeometricProperty(DisplayObject::kOriginY) / scale);
    const float angle = turned
        ? PhysicsWorld::DegreesToRadians(owner.GetGeometricProperty(DisplayObject::kRotation))
        : fBody->GetAngle();
    if (!position.IsValid() || !std::isfinite(angle))
    {
        Kel_Log("ERROR: a display object with a body was moved to (%g, %g), rotation %g: its body stays where it is\n",
                double(owner.GetGeometricProperty(DisplayObject::kOriginX)),
                double(owner.GetGeometricProperty(DisplayObject::kOriginY)),
                double(owner.GetGeometricProperty(DisplayObject::kRotation)));
        return;
    }
    fBody->SetAwake(true);
    fBody->SetTransform(position, angle);
}

int DisplayObjectExtensions::ValueForKey(lua_State* L, const MLuaProxyable&, const char* key, bool dumping) const
{
    KEL_LUA_ENTRY(L);
    // Numeric keys are never body properties.
    if (!key || !fBody || (!dumping && lua_isnumber(L, 2)))
    {
        return KEL_LUA_RESULTS(0);
    }
    const int index = ReadHash().Lookup(key);
    if (index < 0)
    {
        if (0 == std::strcmp(key, "_properties"))
        {
            // The world may not stop (deleting the body) nor the object go
            // while the dump reads them.
            PhysicsWorld::LockScope lock(fWorld);
            PhysicsWorld::KeepObjectsScope keep;
            static const ExtensionOfObject sTable;
            String out(LuaContext::GetAllocator(L));
            DumpObjectProperties(sTable, L, fOwner, kReadKeys, kReadKeyCount, out);
            lua_pushstring(L, out.GetString() ? out.GetString() : "");
            return KEL_LUA_RESULTS(1);
        }
        return KEL_LUA_RESULTS(0);
    }

    switch (index)
    {
        case kReadIsAwake: lua_pushboolean(L, fBody->IsAwake()); break;
        case kReadIsBodyActive: lua_pushboolean(L, fBody->IsEnabled()); break;
        case kReadIsBullet: lua_pushboolean(L, fBody->IsBullet()); break;
        case kReadIsSleepingAllowed: lua_pushboolean(L, fBody->IsSleepingAllowed()); break;
        case kReadIsFixedRotation: lua_pushboolean(L, fBody->IsFixedRotation()); break;
        case kReadAngularVelocity:
            lua_pushnumber(L, PhysicsWorld::RadiansToDegrees(fBody->GetAngularVelocity()));
            break;
        case kReadLinearDamping: lua_pushnumber(L, fBody->GetLinearDamping()); break;
        case kReadAngularDamping: lua_pushnumber(L, fBody->GetAngularDamping()); break;
        case kReadBodyType: lua_pushstring(L, BodyTypeName(fBody->GetType())); break;
        case kReadSetLinearVelocity: PushMethod(L, KEL_LUA_CHECKED(setLinearVelocity)); break;
        case kReadGetLinearVelocity: PushMethod(L, KEL_LUA_CHECKED(getLinearVelocity)); break;
        case kReadApplyForce: PushMethod(L, KEL_LUA_CHECKED(applyForce)); break;
        case kReadApplyTorque: PushMethod(L, KEL_LUA_CHECKED(applyTorque)); break;
        case kReadApplyLinearImpulse: PushMethod(L, KEL_LUA_CHECKED(applyLinearImpulse)); break;
        case kReadApplyAngularImpulse: PushMethod(L, KEL_LUA_CHECKED(applyAngularImpulse)); break;
        case kReadResetMassData: PushMethod(L, KEL_LUA_CHECKED(resetMassData)); break;
        case kReadIsSensor: lua_pushnil(L); break; // write-only
        case kReadMass: lua_pushnumber(L, fBody->GetMass()); break;
        case kReadGravityScale: lua_pushnumber(L, fBody->GetGravityScale()); break;
        case kReadGetMassWorldCenter: PushMethod(L, KEL_LUA_CHECKED(getMassWorldCenter)); break;
        case kReadGetMassLocalCenter: PushMethod(L, KEL_LUA_CHECKED(getMassLocalCenter)); break;
        case kReadGetWorldVector: PushMethod(L, KEL_LUA_CHECKED(getWorldVector)); break;
        case kReadGetInertia: PushMethod(L, KEL_LUA_CHECKED(getInertia)); break;
        case kReadGetLinearVelocityFromWorldPoint:
            PushMethod(L, KEL_LUA_CHECKED(getLinearVelocityFromWorldPoint));
            break;
        case kReadGetLinearVelocityFromLocalPoint:
            PushMethod(L, KEL_LUA_CHECKED(getLinearVelocityFromLocalPoint));
            break;
        default: return KEL_LUA_RESULTS(0);
    }
    return KEL_LUA_RESULTS(1);
}

bool DisplayObjectExtensions::SetValueForKey(lua_State* L, MLuaProxyable& object, const char* key, int valueIndex) const
{
    KEL_LUA_ENTRY(L);
    if (!key || !fBody)
    {
        return false;
    }
    const int index = WriteHash().Lookup(key);
    if (index < 0)
    {
        return false;
    }

    float value = 0.0f;
    switch (index)
    {
        case kWriteIsAwake:
            // False also stops the body: velocities, force and torque go.
            fBody->SetAwake(LuaArgs::Truth(L, valueIndex));
            break;
        case kWriteIsBodyActive:
            if (!LuaLibPhysics::CheckWorldUnlocked(L, "display object property isBodyActive cannot be set"))
            {
                // Switching off ends the body's contacts here, outside any
                // step, and their "ended" listeners run: the lock keeps
                // them from changing the world's structure under Box2D, and
                // the object they may remove stays until the write is done.
                PhysicsWorld::LockScope lock(fWorld);
                PhysicsWorld::KeepObjectsScope keep;
                fBody->SetEnabled(LuaArgs::Truth(L, valueIndex));
            }
            break;
        case kWriteIsBullet:
            fBody->SetBullet(LuaArgs::Truth(L, valueIndex));
            break;
        case kWriteIsSleepingAllowed:
            fBody->SetSleepingAllowed(LuaArgs::Truth(L, valueIndex));
            break;
        case kWriteIsFixedRotation:
            fBody->SetFixedRotation(LuaArgs::Truth(L, valueIndex));
            break;
        case kWriteAngularVelocity:
            if (PropertyFinite(L, valueIndex, key, value))
            {
                fBody->SetAngularVelocity(PhysicsWorld::DegreesToRadians(value));
            }
            break;
        case kWriteLinearDamping:
        case kWriteAngularDamping:
            if (PropertyFinite(L, valueIndex, key, value))
            {
                if (value < 0.0f)
                {
                    LuaArgs::ErrorLine(L, "display object property %s requires a number not below 0, got %g\n", key,
                                       double(value));
                }
                else if (kWriteLinearDamping == index)
                {
                    fBody->SetLinearDamping(value);
                }
                else
                {
                    fBody->SetAngularDamping(value);
                }
            }
            break;
        case kWriteBodyType:
            if (lua_isstring(L, valueIndex))
            {
                PhysicsWorld::KeepObjectsScope keep;
                // A number gives its text on a copy, not in place. Making
                // that text may start a finalizer, which may take the body
                // from the object (and so delete this extension): the
                // object's extension is looked up again afterwards.
                lua_pushvalue(L, valueIndex);
                const char* name = lua_tostring(L, -1);
                const b2BodyType type = 0 == std::strcmp(name, "static") ? b2_staticBody
                    : 0 == std::strcmp(name, "kinematic") ? b2_kinematicBody
                    : b2_dynamicBody;
                lua_pop(L, 1);
                const DisplayObjectExtensions* self = From(static_cast<DisplayObject&>(object));
                // Box2D ignores a change inside its step without a word.
                if (self && self->fBody
                    && !LuaLibPhysics::CheckWorldUnlocked(L, "display object property bodyType cannot be set"))
                {
                    // Ends the body's contacts at once, as isBodyActive does.
                    PhysicsWorld::LockScope lock(self->fWorld);
                    self->fBody->SetType(type);
                }
            }
            break;
        case kWriteIsSensor:
        {
            const bool sensor = LuaArgs::Truth(L, valueIndex);
            for (b2Fixture* f = fBody->GetFixtureList(); f; f = f->GetNext())
            {
                f->SetSensor(sensor);
            }
            break;
        }
        case kWriteGravityScale:
            if (PropertyFinite(L, valueIndex, key, value))
            {
                fBody->SetGravityScale(value);
            }
            break;
        default:
            break;
    }
    return true;
}

} // namespace Kel
