/*
 * Supplies one shared polygon shape adapter whose string hash holds a single key.
 * InitializeContour reads a flat Lua array of x, y (or x, y, z) numbers into the tesselator's
 * contour, recentres the points it appended on the centre of their bounds, and invalidates the
 * tesselator.
 */
#include "Display/ShapeAdapterPolygon.h"

#include "Display/TesselatorPolygon.h"
#include "Rect.h"
#include "StringHash.h"

extern "C" {
#include "lua.h"
}

namespace Kel {

namespace {

// One empty key: the hash needs a list, and "" is never looked up.
const char* const kKeys[] = { "" };

} // namespace

const ShapeAdapterPolygon& ShapeAdapterPolygon::Constant()
{
    // A function-local static, so every caller gets the same adapter.
    static const ShapeAdapterPolygon sAdapter;
    return sAdapter;
}

ShapeAdapterPolygon::ShapeAdapterPolygon()
:   ShapeAdapter(kPolygon)
{
}

const StringHash* ShapeAdapterPolygon::GetHash(lua_State*) const
{
    static const StringHash sHash(nullptr, kKeys, sizeof(kKeys) / sizeof(kKeys[0]), 0, 0, __FILE__, __LINE__);
    return &sHash;
}

bool ShapeAdapterPolygon::InitializeContour(lua_State* L, int index, TesselatorPolygon& tesselator, bool hasZ)
{
    if (!lua_istable(L, index))
    {
        return false;
    }
    // Relative negative indices become absolute because the pushes in the loop would otherwise
    // shift the slot that index names; pseudo-indices are left as they are.
    if (index < 0 && index > LUA_REGISTRYINDEX)
    {
        index = lua_gettop(L) + index + 1;
    }
    const int stride = hasZ ? 3 : 2;
    // With stride 2 and 7 entries, count is 3 and the seventh entry is ignored; the z of 3-wide
    // entries is never read.
    const int count = int(lua_objlen(L, index)) / stride;

    ArrayPoint& contour = tesselator.GetContour();
    const int32_t start = contour.Length();
    Rect bounds;
    for (int i = 0; i < count; ++i)
    {
        lua_rawgeti(L, index, stride * i + 1);
        lua_rawgeti(L, index, stride * i + 2);
        // Non-numbers read as 0, as Lua's own conversion gives them.
        const Point p(Real(lua_tonumber(L, -2)), Real(lua_tonumber(L, -1)));
        lua_pop(L, 2);
        contour.Append(p);
        bounds.UnionPoint(p);
    }

    if (bounds.NotEmpty())
    {
        const Point centre = bounds.GetCenter();
        Point* points = contour.WriteAccess();
        // Only the points this call appended (from start) are moved, so earlier contour points
        // keep their positions.
        for (int32_t i = start; i < contour.Length(); ++i)
        {
            points[i].x -= centre.x;
            points[i].y -= centre.y;
        }
    }
    tesselator.Invalidate();
    return true;
}

} // namespace Kel
