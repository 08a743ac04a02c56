/*
 * Serves Lua reads and writes of line-object properties. A lazily built string hash maps each key
 * to an index: one hash for reads, one for writes. That index picks the case in ValueForKey or
 * SetValueForKey, and keys that miss fall through to the display-object table. Method keys push
 * cached C functions that find the line again from argument 1, so Lua calls them with colon
 * syntax.
 */
#include "Display/LuaLineObjectProxyVTable.h"

#include "Display/LineObject.h"
#include "Display/LuaDisplayObjectProxyVTable.h"
#include "Display/LuaDrawableProperties.h"
#include "Display/LuaLibDisplay.h"
#include "Display/OpenPath.h"
#include "Lua.h"
#include "LuaProxy.h"
#include "Renderer/Geometry.h"
#include "String.h"
#include "StringHash.h"

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

namespace Kel {

namespace {

// Each key's position is its case number in ValueForKey, so a new key needs a matching index.
// Indices 0 and 1 share a case, as do 5 and 6.
const char* const kReadKeys[] = {
    "setColor#",            // 0
    "setStrokeColor",       // 1
    "setStroke",            // 2
    "append",               // 3
    "blendMode",            // 4
    "width#",               // 5
    "strokeWidth",          // 6
    "stroke",               // 7
    "anchorSegments",       // 8
    "setStrokeVertexColor", // 9
    "strokeVertexCount",    // 10
    "extendedData",         // 11
};

// This order differs from the read table (9 and 10 are swapped). The cases in SetValueForKey
// follow this table's positions, not the read ones.
const char* const kWriteKeys[] = {
    "setColor",             // 0
    "setStrokeColor",       // 1
    "setStroke",            // 2
    "append",               // 3
    "blendMode",            // 4
    "width",                // 5
    "strokeWidth",          // 6
    "stroke",               // 7
    "anchorSegments",       // 8
    "strokeVertexCount",    // 9
    "setStrokeVertexColor", // 10
    "strokeExtension",      // 11
};

const int kReadKeyCount = (int)(sizeof(kReadKeys) / sizeof(kReadKeys[0]));
const int kWriteKeyCount = (int)(sizeof(kWriteKeys) / sizeof(kWriteKeys[0]));

const StringHash& ReadHash()
{
    // A function-local static, so the hash is built once, on first use.
    static const StringHash sHash(nullptr, kReadKeys, kReadKeyCount, 20, 2, __FILE__, __LINE__);
    return sHash;
}

const StringHash& WriteHash()
{
    static const StringHash sHash(nullptr, kWriteKeys, kWriteKeyCount, 3, 3, __FILE__, __LINE__);
    return sHash;
}

LineObject* ToLine(lua_State* L)
{
    // Argument 1 must be a line proxy. A null from the lookup stays null through both casts, and
    // every caller here checks for it.
    return static_cast<LineObject*>(static_cast<DisplayObject*>(LuaProxy::GetProxyableObject(L, 1)));
}

int setStrokeColor(lua_State* L)
{
    LineObject* line = ToLine(L);
    if (!line)
    {
        return 0;
    }
    // An existing stroke paint is recoloured in place; otherwise a new colour paint is built from
    // the same arguments.
    if (line->GetStroke())
    {
        line->SetStrokeColor(LuaLibDisplay::ToColor(L, 2, LuaDrawableProperties::UsesByteColors(*line)));
    }
    else
    {
        line->SetStroke(LuaDrawableProperties::NewColorPaint(L, 2, *line));
    }
    return 0;
}

int setStroke(lua_State* L)
{
    if (LineObject* line = ToLine(L))
    {
        // A non-number argument makes NewPaint return null, and the stroke is set to that.
        line->SetStroke(LuaLibDisplay::NewPaint(L, 2));
    }
    return 0;
}

int append(lua_State* L)
{
    LineObject* line = ToLine(L);
    if (!line)
    {
        return 0;
    }
    const int top = lua_gettop(L);
    // Coordinates are taken in x, y pairs from argument 2, and an odd trailing value is ignored,
    // so append(1, 2, 3) adds only (1, 2). A non-number raises a Lua error after any earlier pairs
    // were already appended.
    for (int i = 2; i + 1 <= top; i += 2)
    {
        const Real x = (Real)luaL_checknumber(L, i);
        const Real y = (Real)luaL_checknumber(L, i + 1);
        line->Append(Point(x, y));
    }
    OpenPath& path = line->GetPath();
    Geometry* geometry = path.GetStrokeGeometry();
    // UpdateData is given the new stroke vertex count, so the per-vertex extension data follows
    // the appended points.
    if (geometry && geometry->GetExtensionBlock())
    {
        geometry->GetExtensionBlock()->UpdateData(geometry->GetStoredOnGPU(), path.GetStrokeVertexCount());
    }
    return 0;
}

int setStrokeVertexColor(lua_State* L)
{
    LineObject* line = ToLine(L);
    if (!line)
    {
        return 0;
    }
    OpenPath& path = line->GetPath();
    const uint32_t index = LuaDrawableProperties::CheckVertexIndex(L, 2, path.GetStrokeVertexCount());
    // Without a stroke, a paint is built from a 1 pushed at the stack top and then popped, so
    // argument 3 still holds the colour read below.
    if (!line->GetStroke())
    {
        lua_pushnumber(L, 1);
        line->SetStroke(LuaDrawableProperties::NewColorPaint(L, lua_gettop(L), *line));
        lua_pop(L, 1);
    }
    const Color color = LuaLibDisplay::ToColor(L, 3, LuaDrawableProperties::UsesByteColors(*line));
    // The line is invalidated only when the path reports that the colour changed.
    if (path.SetStrokeVertexColor(index, color))
    {
        line->Invalidate(DisplayObject::kGeometryFlag | DisplayObject::kColorFlag);
    }
    return 0;
}

} // namespace

const LuaLineObjectProxyVTable& LuaLineObjectProxyVTable::Constant()
{
    static const LuaLineObjectProxyVTable sTable;
    return sTable;
}

int LuaLineObjectProxyVTable::ValueForKey(lua_State* L, const MLuaProxyable& object, const char* key, bool dumping) const
{
    if (!key)
    {
        return 0;
    }
    const LineObject& line = static_cast<const LineObject&>(static_cast<const DisplayObject&>(object));
    switch (ReadHash().Lookup(key))
    {
        case 0:
        case 1:
            Lua::PushCachedFunction(L, setStrokeColor);
            return 1;
        case 2:
            Lua::PushCachedFunction(L, setStroke);
            return 1;
        case 3:
            Lua::PushCachedFunction(L, append);
            return 1;
        case 4:
            lua_pushstring(L, RenderTypes::StringForBlendType(line.GetBlend()));
            return 1;
        case 5:
        case 6:
            lua_pushnumber(L, line.GetPath().GetStrokeWidth());
            return 1;
        case 7:
            return LuaDrawableProperties::PushPaint(L, line.GetStroke());
        case 8:
            lua_pushboolean(L, line.ShouldOffsetWithAnchor());
            return 1;
        case 9:
            Lua::PushCachedFunction(L, setStrokeVertexColor);
            return 1;
        case 10:
            lua_pushinteger(L, (lua_Integer)line.GetPath().GetStrokeVertexCount());
            return 1;
        case 11:
            // PushExtendedData takes a mutable object, hence the const_cast; false selects the
            // stroke side.
            return LuaDrawableProperties::PushExtendedData(L, const_cast<LineObject&>(line), false);
        default:
            break;
    }

    const int n = Parent().ValueForKey(L, object, key, dumping);
    // When the parent pushed its properties dump, the line's own read keys are joined with it
    // inside braces.
    if (1 == n && LuaDrawableProperties::IsPropertiesKey(key))
    {
        return LuaDisplayObjectProxyVTable::WrapProperties(*this, L, object, kReadKeys, kReadKeyCount, "{ %s, %s }");
    }
    return n;
}

bool LuaLineObjectProxyVTable::SetValueForKey(lua_State* L, MLuaProxyable& object, const char* key, int valueIndex) const
{
    if (!key)
    {
        return false;
    }
    LineObject& line = static_cast<LineObject&>(static_cast<DisplayObject&>(object));
    switch (WriteHash().Lookup(key))
    {
        case 0:  // methods and counts are read-only
        case 1:
        case 2:
        case 3:
        case 9:
        case 10:
            // Read-only keys return true, so the assignment is dropped without reaching the parent
            // or raising an error.
            return true;
        case 4:
            line.SetBlend(RenderTypes::BlendTypeForString(lua_tostring(L, valueIndex)));
            return true;
        case 5:
        case 6:
            line.SetStrokeWidth((Real)lua_tonumber(L, valueIndex));
            return true;
        case 7:
            line.SetStroke(LuaLibDisplay::NewPaint(L, valueIndex));
            return true;
        case 8:
            line.SetAnchorSegments(0 != lua_toboolean(L, valueIndex));
            return true;
        case 11:
            // The extension goes on the stroke side (false) with the current stroke vertex count.
            // The format string and the word stroke supply the text for a line that already has
            // one.
            LuaDrawableProperties::AttachExtension(L, line, false, valueIndex,
                                                   line.GetPath().GetStrokeVertexCount(),
                                                   "Line object already has a %s extension.\n", "stroke");
            return true;
        default:
            return Parent().SetValueForKey(L, object, key, valueIndex);
    }
}

const LuaProxyVTable& LuaLineObjectProxyVTable::Parent() const
{
    return LuaDisplayObjectProxyVTable::Constant();
}

} // namespace Kel
