/*
 * Gives circle path proxies a `radius` key. A read pushes the tesselator's radius. A write sets it
 * and marks fill and stroke for retesselation, and the observer's geometry and stage bounds for
 * rebuilding. Other keys fall through to ShapeAdapter.
 */
#include "Display/Paths/ShapeAdapterCircle.h"

#include "Core/StringHash.h"
#include "Display/Objects/DisplayObject.h"
#include "Display/Paths/ShapePath.h"
#include "Display/Paths/TesselatorCircle.h"
#include "Lua/LuaArgs.h"
#include "Lua/LuaUserdataProxy.h"

extern "C" {
#include "lua.h"
}

namespace Kel {

namespace {

// The keys, in list order.
enum Key
{
    kRadius = 0,

    kKeyCount
};

const char* const kKeys[] = { "radius" };
static_assert(sizeof(kKeys) / sizeof(kKeys[0]) == kKeyCount, "one key per enumerator");

TesselatorCircle* CircleOf(const LuaUserdataProxy& proxy)
{
    ShapePath* path = ShapeAdapter::GetPath(proxy);
    TesselatorShape* tesselator = path ? path->GetTesselator() : nullptr;
    // A path whose tesselator is not a circle yields null, so the key then reads as nothing and
    // writes are ignored.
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
    static const StringHash sHash(nullptr, kKeys, kKeyCount, 0, 0, __FILE__, __LINE__);
    return &sHash;
}

int ShapeAdapterCircle::ValueForKey(const LuaUserdataProxy& proxy, lua_State* L, const char* key) const
{
    KEL_LUA_ENTRY(L);
    // Only `radius` is in the hash, so any other key, or a null one, goes to the base adapter.
    const int index = key ? GetHash(L)->Lookup(key) : -1;
    if (index < 0)
    {
        return KEL_LUA_RESULTS(ShapeAdapter::ValueForKey(proxy, L, key));
    }
    TesselatorCircle* circle = CircleOf(proxy);
    if (!circle)
    {
        return KEL_LUA_RESULTS(0);
    }
    lua_pushnumber(L, circle->GetRadius());
    return KEL_LUA_RESULTS(1);
}

bool ShapeAdapterCircle::SetValueForKey(LuaUserdataProxy& proxy, lua_State* L, const char* key, int valueIndex) const
{
    KEL_LUA_ENTRY(L);
    if (!key || kRadius != GetHash(L)->Lookup(key))
    {
        return false;
    }
    TesselatorCircle* circle = CircleOf(proxy);
    lua_Number radius;
    // A value that PropertyNumber refuses under its size rule leaves the radius as it was.
    if (circle && LuaArgs::PropertyNumber(L, valueIndex, key, LuaArgs::kSize, radius))
    {
        ShapePath* path = GetPath(proxy);
        circle->SetRadius(Real(radius));
        // Both fill and stroke depend on the radius, so both are retesselated.
        path->Invalidate(ClosedPath::kFillTesselate | ClosedPath::kStrokeTesselate);
        if (DisplayObject* observer = path->GetObserver())
        {
            observer->Invalidate(DisplayObject::kGeometryFlag | DisplayObject::kStageBoundsFlag);
        }
    }
    // The key counts as handled even when nothing was written.
    return true;
}

} // namespace Kel
