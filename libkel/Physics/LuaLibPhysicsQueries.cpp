// physics.rayCast, physics.reflectRay and physics.queryRegion: questions
// about the bodies of the world, answered with their display objects.
// Fixtures of bodies without a display object (the ground body, bodies whose
// object let go of them) are never reported.
//
// The answers are Lua tables built while Box2D walks its tree (and, for
// "sorted", from the display objects found): every table may start the
// collector and with it a finalizer. The world is locked meanwhile, so that
// a finalizer's physics.stop() is refused rather than deleting the tree
// under the walk, and removed display objects are kept until the answer is
// built.
#include "Physics/LuaLibPhysics.h"

#include "Display/Objects/DisplayObject.h"
#include "Lua/LuaArgs.h"
#include "Physics/PhysicsWorld.h"

#include <box2d/b2_body.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_world.h>
#include <box2d/b2_world_callbacks.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

extern "C" {
#include "lua.h"
}

namespace Kel {

namespace {

DisplayObject* ObjectOf(b2Fixture* fixture)
{
    return PhysicsWorld::GetDisplayObject(fixture->GetBody());
}

// Appends a hit table to the result array on top of the stack at index
// count (already incremented by the caller).
void PushHit(lua_State* L, int count, DisplayObject& object, const b2Vec2& point, const b2Vec2& normal,
             float fraction, float scale)
{
    lua_createtable(L, 0, 4);
    object.PushProxy(L);
    lua_setfield(L, -2, "object");

    lua_createtable(L, 0, 2);
    lua_pushnumber(L, point.x * scale);
    lua_setfield(L, -2, "x");
    lua_pushnumber(L, point.y * scale);
    lua_setfield(L, -2, "y");
    lua_setfield(L, -2, "position");

    lua_createtable(L, 0, 2);
    lua_pushnumber(L, normal.x);
    lua_setfield(L, -2, "x");
    lua_pushnumber(L, normal.y);
    lua_setfield(L, -2, "y");
    lua_setfield(L, -2, "normal");

    lua_pushnumber(L, fraction);
    lua_setfield(L, -2, "fraction");

    lua_rawseti(L, -2, count);
}

// "any": the first fixture the engine reports ends the cast.
class AnyHit : public b2RayCastCallback
{
public:
    AnyHit(lua_State* L, float scale) : fL(L), fScale(scale) {}

    float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction) override
    {
        DisplayObject* object = ObjectOf(fixture);
        if (!object)
        {
            return -1.0f;
        }
        lua_createtable(fL, 1, 0);
        PushHit(fL, 1, *object, point, normal, fraction, fScale);
        return 0.0f;
    }

private:
    lua_State* fL;
    float fScale;
};

// "unsorted": every crossed fixture, in the engine's order.
class UnsortedHits : public b2RayCastCallback
{
public:
    UnsortedHits(lua_State* L, float scale) : fL(L), fCount(0), fScale(scale) {}

    float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction) override
    {
        DisplayObject* object = ObjectOf(fixture);
        if (!object)
        {
            return -1.0f;
        }
        if (0 == fCount)
        {
            lua_newtable(fL);
        }
        PushHit(fL, ++fCount, *object, point, normal, fraction, fScale);
        return 1.0f;
    }

private:
    lua_State* fL;
    int fCount;
    float fScale;
};

// "sorted": plain records first, Lua tables once they are in order.
class SortedHits : public b2RayCastCallback
{
public:
    struct Hit
    {
        DisplayObject* object;
        b2Vec2 point;
        b2Vec2 normal;
        float fraction;
    };

    float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction) override
    {
        DisplayObject* object = ObjectOf(fixture);
        if (!object)
        {
            return -1.0f;
        }
        fHits.push_back(Hit{ object, point, normal, fraction });
        return 1.0f;
    }

    // Nearest first; equal fractions keep the engine's order.
    int Push(lua_State* L, float scale)
    {
        if (fHits.empty())
        {
            return 0;
        }
        std::stable_sort(fHits.begin(), fHits.end(),
                         [](const Hit& a, const Hit& b) { return a.fraction < b.fraction; });
        lua_newtable(L);
        int count = 0;
        for (const Hit& hit : fHits)
        {
            PushHit(L, ++count, *hit.object, hit.point, hit.normal, hit.fraction, scale);
        }
        return 1;
    }

private:
    std::vector<Hit> fHits;
};

// The closest hit: each report replaces the previous best and clips the
// ray, so that the engine reports only closer fixtures afterwards.
class ClosestHit : public b2RayCastCallback
{
public:
    ClosestHit(lua_State* L, float scale) : fL(L), fTop(lua_gettop(L)), fScale(scale) {}

    float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction) override
    {
        DisplayObject* object = ObjectOf(fixture);
        if (!object)
        {
            return -1.0f;
        }
        lua_settop(fL, fTop);
        lua_createtable(fL, 1, 0);
        PushHit(fL, 1, *object, point, normal, fraction, fScale);
        return fraction;
    }

private:
    lua_State* fL;
    int fTop;
    float fScale;
};

class RegionQuery : public b2QueryCallback
{
public:
    explicit RegionQuery(lua_State* L) : fL(L), fCount(0) {}

    // A body with several fixtures in the box is listed once per fixture.
    bool ReportFixture(b2Fixture* fixture) override
    {
        DisplayObject* object = ObjectOf(fixture);
        if (!object)
        {
            return true;
        }
        if (0 == fCount)
        {
            lua_newtable(fL);
        }
        object->PushProxy(fL);
        lua_rawseti(fL, -2, ++fCount);
        return true;
    }

private:
    lua_State* fL;
    int fCount;
};

// Arguments first..first+3 as finite floats; an error line naming the
// function otherwise.
bool ReadCorners(lua_State* L, const char* name, float out[4])
{
    for (int i = 0; i < 4; ++i)
    {
        if (!LuaLibPhysics::ReadFinite(L, 1 + i, name, out[i]))
        {
            return false;
        }
    }
    return true;
}

} // namespace

int LuaLibPhysics::rayCast(lua_State* L)
{
    const char* mode = LUA_TSTRING == lua_type(L, 5) ? lua_tostring(L, 5) : nullptr;
    if (!CheckWorld(L, "physics.RayCast()"))
    {
        return 0;
    }
    PhysicsWorld& owner = *GetWorldOwner(L);
    const float scale = owner.GetPixelsPerMeter();
    float v[4];
    if (!ReadCorners(L, "physics.rayCast()", v))
    {
        return 0;
    }
    const b2Vec2 p1(v[0] / scale, v[1] / scale);
    const b2Vec2 p2(v[2] / scale, v[3] / scale);
    // Box2D asserts on a ray of no length (and on one that is not finite).
    if (!p1.IsValid() || !p2.IsValid() || !((p2 - p1).LengthSquared() > 0.0f))
    {
        return 0;
    }

    b2World* world = owner.GetWorld();
    PhysicsWorld::LockScope lock(owner);
    PhysicsWorld::KeepObjectsScope keep;
    const int top = lua_gettop(L);
    if (mode && 0 == std::strcmp(mode, "any"))
    {
        AnyHit callback(L, scale);
        world->RayCast(&callback, p1, p2);
    }
    else if (mode && 0 == std::strcmp(mode, "unsorted"))
    {
        UnsortedHits callback(L, scale);
        world->RayCast(&callback, p1, p2);
    }
    else if (mode && 0 == std::strcmp(mode, "sorted"))
    {
        SortedHits callback;
        world->RayCast(&callback, p1, p2);
        return callback.Push(L, scale);
    }
    else
    {
        ClosestHit callback(L, scale);
        world->RayCast(&callback, p1, p2);
    }
    return lua_gettop(L) > top ? 1 : 0;
}

int LuaLibPhysics::reflectRay(lua_State* L)
{
    if (!lua_isnumber(L, 1) || !lua_isnumber(L, 2) || !lua_istable(L, 3))
    {
        LuaArgs::ErrorLine(L, "physics.reflectRay() requires 3 parameters (number, number, table)\n");
        return 0;
    }
    const float x1 = float(lua_tonumber(L, 1));
    const float y1 = float(lua_tonumber(L, 2));
    float position[2] = { 0.0f, 0.0f };
    float normal[2] = { 0.0f, 0.0f };
    const char* const tables[] = { "position", "normal" };
    float* outs[] = { position, normal };
    for (int i = 0; i < 2; ++i)
    {
        lua_getfield(L, 3, tables[i]);
        if (lua_istable(L, -1))
        {
            lua_getfield(L, -1, "x");
            lua_getfield(L, -2, "y");
            outs[i][0] = float(lua_tonumber(L, -2));
            outs[i][1] = float(lua_tonumber(L, -1));
            lua_pop(L, 2);
        }
        lua_pop(L, 1);
    }

    const float dx = position[0] - x1;
    const float dy = position[1] - y1;
    const float k = dx * normal[0] + dy * normal[1];
    float rx = dx - k * normal[0] - k * normal[0];
    float ry = dy - k * normal[1] - k * normal[1];
    const float length = std::sqrt(rx * rx + ry * ry);
    if (!(length < 1.1920929e-7f))
    {
        rx /= length;
        ry /= length;
    }
    lua_pushnumber(L, rx);
    lua_pushnumber(L, ry);
    return 2;
}

int LuaLibPhysics::queryRegion(lua_State* L)
{
    if (!lua_isnumber(L, 1) || !lua_isnumber(L, 2) || !lua_isnumber(L, 3) || !lua_isnumber(L, 4))
    {
        LuaArgs::ErrorLine(L, "physics.queryRegion() requires 4 parameters (number, number, number, number)\n");
        return 0;
    }
    if (!CheckWorld(L, "physics.queryRegion()"))
    {
        return 0;
    }
    PhysicsWorld& owner = *GetWorldOwner(L);
    const float scale = owner.GetPixelsPerMeter();
    float v[4];
    if (!ReadCorners(L, "physics.queryRegion()", v))
    {
        return 0;
    }
    // The corners as given: the first must be the smaller on both axes.
    b2AABB box;
    box.lowerBound.Set(v[0] / scale, v[1] / scale);
    box.upperBound.Set(v[2] / scale, v[3] / scale);
    if (!box.lowerBound.IsValid() || !box.upperBound.IsValid())
    {
        return 0;
    }
    PhysicsWorld::LockScope lock(owner);
    PhysicsWorld::KeepObjectsScope keep;
    const int top = lua_gettop(L);
    RegionQuery callback(L);
    owner.GetWorld()->QueryAABB(&callback, box);
    return lua_gettop(L) > top ? 1 : 0;
}

} // namespace Kel
