#include "Display/Paths/ShapeAdapterPolygon.h"

#include "Core/Rect.h"
#include "Core/StringHash.h"
#include "Display/Paths/TesselatorPolygon.h"
#include "Lua/LuaArgs.h"

extern "C" {
#include "lua.h"
}

namespace Kel {

namespace {

// No keys of its own. The hash needs a list, and "" is never looked up.
const char* const kKeys[] = { "" };

} // namespace

const ShapeAdapterPolygon& ShapeAdapterPolygon::Constant()
{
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
    if (index < 0 && index > LUA_REGISTRYINDEX)
    {
        index = lua_gettop(L) + index + 1;
    }
    const int stride = hasZ ? 3 : 2;
    const int count = int(lua_objlen(L, index)) / stride;

    ArrayPoint& contour = tesselator.GetContour();
    const int32_t start = contour.Length();
    Rect bounds;
    for (int i = 0; i < count; ++i)
    {
        // Values that are no number read as 0, as Lua's own conversion
        // gives them; NaN and numbers no Real holds are refused.
        const Real x = Real(LuaArgs::ElementNumber(L, index, stride * i + 1, index, "vertices", 0));
        const Real y = Real(LuaArgs::ElementNumber(L, index, stride * i + 2, index, "vertices", 0));
        const Point p(x, y);
        contour.Append(p);
        bounds.UnionPoint(p);
    }

    if (bounds.NotEmpty())
    {
        const Point centre = bounds.GetCenter();
        Point* points = contour.WriteAccess();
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
