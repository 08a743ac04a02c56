/*
 * Exposes a circle shape's radius to Lua as a property of its proxy. One shared constant adapter
 * looks keys up in a static hash of its single key. Reads of other keys fall back to the base
 * adapter, while writes of other keys return false. Both paths reach the circle through the
 * proxy's shape path, and only when that path's tesselator is a circle.
 */
#include "Display/ShapeAdapterCircle.h"

#include "Display/DisplayObject.h"
#include "Display/ShapePath.h"
#include "Display/TesselatorCircle.h"
#include "LuaUserdataProxy.h"
#include "StringHash.h"

extern "C" {
#include "lua.h"
}

namespace Kel {

namespace {

enum Key
{
    kRadius = 0,
};

const char* const kKeys[] = { "radius" };

TesselatorCircle* CircleOf(const LuaUserdataProxy& proxy)
{
    ShapePath* path = ShapeAdapter::GetPath(proxy);
    TesselatorShape* tesselator = path ? path->GetTesselator() : nullptr;
    // With no tesselator, or one that is not a circle, this gives null: a radius read then pushes
    // nothing and returns 0, and a write changes nothing but still reports the key as handled.
    if (!tesselator || Tesselator::kType_Circle != tesselator->GetType())
    {
        return nullptr;
    }
    return static_cast<TesselatorCircle*>(tesselator);
}

} // namespace

const ShapeAdapterCircle& ShapeAdapterCircle::Constant()
{
    static const ShapeAdapterCircle sAdapter;
    return sAdapter;
}

ShapeAdapterCircle::ShapeAdapterCircle()
:   ShapeAdapter(kCircle)
{
}

const StringHash* ShapeAdapterCircle::GetHash(lua_State*) const
{
    static const StringHash sHash(nullptr, kKeys, sizeof(kKeys) / sizeof(kKeys[0]), 0, 0, __FILE__, __LINE__);
    return &sHash;
}

int ShapeAdapterCircle::ValueForKey(const LuaUserdataProxy& proxy, lua_State* L, const char* key) const
{
    const int index = key ? GetHash(L)->Lookup(key) : -1;
    if (index < 0)
    {
        return ShapeAdapter::ValueForKey(proxy, L, key);
    }
    TesselatorCircle* circle = CircleOf(proxy);
    if (!circle)
    {
        return 0;
    }
    lua_pushnumber(L, circle->GetRadius());
    return 1;
}

bool ShapeAdapterCircle::SetValueForKey(LuaUserdataProxy& proxy, lua_State* L, const char* key, int valueIndex) const
{
    if (!key || kRadius != GetHash(L)->Lookup(key))
    {
        return false;
    }
    if (TesselatorCircle* circle = CircleOf(proxy))
    {
        ShapePath* path = GetPath(proxy);
        circle->SetRadius(Real(lua_tonumber(L, valueIndex)));
        // The new radius needs fill and stroke retesselated, and the observing object's geometry
        // and stage bounds recomputed.
        path->Invalidate(ClosedPath::kFillTesselate | ClosedPath::kStrokeTesselate);
        if (DisplayObject* observer = path->GetObserver())
        {
            observer->Invalidate(DisplayObject::kGeometryFlag | DisplayObject::kStageBoundsFlag);
        }
    }
    return true;
}

} // namespace Kel
