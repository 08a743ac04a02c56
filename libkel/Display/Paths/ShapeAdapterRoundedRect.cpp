/*
 * Exposes a rounded rectangle path's width, height and corner radius as Lua properties, in the
 * same pattern as the rectangle adapter. Keys are looked up in a fixed hash, and unknown keys fall
 * back to the base ShapeAdapter on read. A typed lookup finds the TesselatorRoundedRect and yields
 * null for other tesselators. A successful write retesselates the fill and stroke and marks the
 * observer's geometry and stage bounds dirty.
 */
#include "Display/Paths/ShapeAdapterRoundedRect.h"

#include "Core/StringHash.h"
#include "Display/Objects/DisplayObject.h"
#include "Display/Paths/ShapePath.h"
#include "Display/Paths/TesselatorRoundedRect.h"
#include "Lua/LuaArgs.h"
#include "Lua/LuaUserdataProxy.h"

#include <algorithm>

extern "C" {
#include "lua.h"
}

namespace Kel {

namespace {

// The keys, in list order.
enum Key
{
    kWidth = 0,
    kHeight,
    kRadius,

    kKeyCount
};

const char* const kKeys[] = { "width", "height", "radius" };
static_assert(sizeof(kKeys) / sizeof(kKeys[0]) == kKeyCount, "one key per enumerator");

// Null when there is no path or its tesselator is not a rounded rectangle; this guards the
// static_cast.
TesselatorRoundedRect* RoundedRectOf(const LuaUserdataProxy& proxy)
{
    ShapePath* path = ShapeAdapter::GetPath(proxy);
    TesselatorShape* tesselator = path ? path->GetTesselator() : nullptr;
    if (!tesselator || Tesselator::kType_RoundedRect != tesselator->GetType())
    {
        return nullptr;
    }
    return static_cast<TesselatorRoundedRect*>(tesselator);
}

} // namespace

const ShapeAdapterRoundedRect& ShapeAdapterRoundedRect::Constant()
{
    static const ShapeAdapterRoundedRect sAdapter;
    return sAdapter;
}

ShapeAdapterRoundedRect::ShapeAdapterRoundedRect()
:   ShapeAdapter(kRoundedRect)
{
}

const StringHash* ShapeAdapterRoundedRect::GetHash(lua_State*) const
{
    static const StringHash sHash(nullptr, kKeys, kKeyCount, 0, 1, __FILE__, __LINE__);
    return &sHash;
}

int ShapeAdapterRoundedRect::ValueForKey(const LuaUserdataProxy& proxy, lua_State* L, const char* key) const
{
    KEL_LUA_ENTRY(L);
    const int index = key ? GetHash(L)->Lookup(key) : -1;
    if (index < 0)
    {
        return KEL_LUA_RESULTS(ShapeAdapter::ValueForKey(proxy, L, key));
    }
    TesselatorRoundedRect* rect = RoundedRectOf(proxy);
    if (!rect)
    {
        // A known key on a path of another kind pushes no result.
        return KEL_LUA_RESULTS(0);
    }
    switch (index)
    {
        case kWidth:
            lua_pushnumber(L, rect->GetWidth());
            break;
        case kHeight:
            lua_pushnumber(L, rect->GetHeight());
            break;
        default:
            // Only kRadius reaches the default case, since the enum has three keys.
            lua_pushnumber(L, rect->GetRadius());
            break;
    }
    return KEL_LUA_RESULTS(1);
}

bool ShapeAdapterRoundedRect::SetValueForKey(LuaUserdataProxy& proxy, lua_State* L, const char* key, int valueIndex) const
{
    KEL_LUA_ENTRY(L);
    const int index = key ? GetHash(L)->Lookup(key) : -1;
    if (index < 0)
    {
        return false;
    }
    TesselatorRoundedRect* rect = RoundedRectOf(proxy);
    // A negative radius is kept as given, as the constructor keeps it: the
    // fill draws square corners for it.
    const LuaArgs::NumberRule& rule = kRadius == index ? LuaArgs::kReal : LuaArgs::kSize;
    lua_Number number;
    // Both a missing rounded rectangle and a value that fails its rule return true with nothing
    // changed, so the key still counts as handled.
    if (!rect || !LuaArgs::PropertyNumber(L, valueIndex, key, rule, number))
    {
        return true;
    }
    const Real value = Real(number);
    switch (index)
    {
        case kWidth:
            rect->SetSize(value, rect->GetHeight());
            break;
        case kHeight:
            rect->SetSize(rect->GetWidth(), value);
            break;
        default:
            // The radius is capped at half the shorter side: width 100, height 40 and radius 30
            // give min(30, 0.5 * 40) = 20.
            rect->SetRadius(std::min(value, Real(0.5) * std::min(rect->GetWidth(), rect->GetHeight())));
            break;
    }
    ShapePath* path = GetPath(proxy);
    // Only tesselation bits are set; unlike the rectangle adapter, a size change here adds no
    // transform flag for the observer.
    path->Invalidate(ClosedPath::kFillTesselate | ClosedPath::kStrokeTesselate);
    if (DisplayObject* observer = path->GetObserver())
    {
        observer->Invalidate(DisplayObject::kGeometryFlag | DisplayObject::kStageBoundsFlag);
    }
    return true;
}

} // namespace Kel
