/*
 * Exposes a line object's stroke to Lua: property reads, property writes, and four methods that
 * Lua calls with the line as the first argument. ValueForKey and SetValueForKey look up the key's
 * index in a string hash built from one of two key lists, then switch on the matching enumerator.
 * Keys that are not found fall through to the display object table returned by Parent. Reads of
 * method keys push a cached C function. When that function runs, it gets the line back through
 * ToLine, changes the stroke, its colour or its points, and returns no Lua results.
 */
#include "Display/Paths/LuaLineObjectProxyVTable.h"

#include "Core/String.h"
#include "Core/StringHash.h"
#include "Display/Library/LuaLibDisplay.h"
#include "Display/Objects/LuaDisplayArgs.h"
#include "Display/Objects/LuaDisplayObjectProxyVTable.h"
#include "Display/Paths/LineObject.h"
#include "Display/Paths/LuaDrawableProperties.h"
#include "Display/Paths/OpenPath.h"
#include "Lua/Lua.h"
#include "Lua/LuaArgs.h"
#include "Lua/LuaProxy.h"
#include "Renderer/Geometry.h"

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

namespace Kel {

namespace {

// The read keys, in list order.
enum ReadKey
{
    // The enumerator values are the indexes that ReadHash().Lookup returns, so kReadKeys must list
    // its strings in this same order. The static_assert checks only that the counts match, not the
    // order.
    kReadSetColor = 0,
    kReadSetStrokeColor,
    kReadSetStroke,
    kReadAppend,
    kReadBlendMode,
    kReadWidth,
    kReadStrokeWidth,
    kReadStroke,
    kReadAnchorSegments,
    kReadSetStrokeVertexColor,
    kReadStrokeVertexCount,
    kReadExtendedData,

    kReadKeyCount
};

const char* const kReadKeys[] = {
    "setColor#",
    "setStrokeColor",
    "setStroke",
    "append",
    "blendMode",
    "width#",
    "strokeWidth",
    "stroke",
    "anchorSegments",
    "setStrokeVertexColor",
    "strokeVertexCount",
    "extendedData",
};
static_assert(sizeof(kReadKeys) / sizeof(kReadKeys[0]) == kReadKeyCount, "one read key per enumerator");

// The write keys, in list order.
enum WriteKey
{
    // The same rule applies here as for ReadKey: each value must be the index of its string in
    // kWriteKeys, or SetValueForKey will handle the wrong key.
    kWriteSetColor = 0,
    kWriteSetStrokeColor,
    kWriteSetStroke,
    kWriteAppend,
    kWriteBlendMode,
    kWriteWidth,
    kWriteStrokeWidth,
    kWriteStroke,
    kWriteAnchorSegments,
    kWriteStrokeVertexCount,
    kWriteSetStrokeVertexColor,
    kWriteStrokeExtension,

    kWriteKeyCount
};

const char* const kWriteKeys[] = {
    "setColor",
    "setStrokeColor",
    "setStroke",
    "append",
    "blendMode",
    "width",
    "strokeWidth",
    "stroke",
    "anchorSegments",
    "strokeVertexCount",
    "setStrokeVertexColor",
    "strokeExtension",
};
static_assert(sizeof(kWriteKeys) / sizeof(kWriteKeys[0]) == kWriteKeyCount, "one write key per enumerator");

// The hash is built once, on first use, and kept for the life of the process. Lookup's result is
// compared against ReadKey values, so any index it returns depends on kReadKeys.
const StringHash& ReadHash()
{
    static const StringHash sHash(nullptr, kReadKeys, kReadKeyCount, 20, 2, __FILE__, __LINE__);
    return sHash;
}

const StringHash& WriteHash()
{
    static const StringHash sHash(nullptr, kWriteKeys, kWriteKeyCount, 3, 3, __FILE__, __LINE__);
    return sHash;
}

// This returns null when the first Lua argument is not accepted as an object of this table. Every
// method below then returns zero results and does nothing.
LineObject* ToLine(lua_State* L)
{
    return static_cast<LineObject*>(
        LuaDisplayArgs::MethodObject(L, LuaLineObjectProxyVTable::Constant(), "line object"));
}

// If the line already has a stroke paint, only its colour is replaced. Otherwise argument 2 is
// turned into a new colour paint that becomes the stroke, so a line without a stroke gains one.
int setStrokeColor(lua_State* L)
{
    LineObject* line = ToLine(L);
    if (!line)
    {
        return 0;
    }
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
        // The paint read from argument 2 replaces the stroke whatever the current stroke is.
        line->SetStroke(LuaDrawableProperties::PaintArgument(L, 2));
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
    // Every coordinate is checked before the first point is added, so a
    // refused call leaves the line as it was.
    const int top = lua_gettop(L);
    // Coordinates are read in pairs from argument 2 onward, and an odd trailing number is ignored.
    // For example, line:append(1, 2, 3, 4, 5) has top 6 and adds (1, 2) and (3, 4), because for i
    // = 6, i + 1 = 7 is past the top.
    for (int i = 2; i + 1 <= top; i += 2)
    {
        LuaArgs::CheckReal(L, i);
        LuaArgs::CheckReal(L, i + 1);
    }
    for (int i = 2; i + 1 <= top; i += 2)
    {
        line->Append(Point(LuaArgs::CheckReal(L, i), LuaArgs::CheckReal(L, i + 1)));
    }
    // Appending changes the stroke vertex count, so an attached stroke extension is told the new
    // count after all points are in.
    OpenPath& path = line->GetPath();
    Geometry* geometry = path.GetStrokeGeometry();
    if (geometry && geometry->GetExtensionBlock())
    {
        geometry->GetExtensionBlock()->UpdateData(geometry->GetStoredOnGPU(), path.GetStrokeVertexCount());
    }
    return 0;
}

// Argument 2 is a vertex index, checked against the current stroke vertex count. Argument 3 is the
// colour. If the index is refused, nothing changes.
int setStrokeVertexColor(lua_State* L)
{
    LineObject* line = ToLine(L);
    if (!line)
    {
        return 0;
    }
    OpenPath& path = line->GetPath();
    uint32_t index = 0;
    if (!LuaDrawableProperties::ToVertexIndex(L, 2, path.GetStrokeVertexCount(), index))
    {
        return 0;
    }
    // When there is no stroke, one is made from the number 1. That number is pushed as a temporary
    // argument so NewColorPaint can read it by stack index, then popped so the stack is as it was.
    if (!line->GetStroke())
    {
        lua_pushnumber(L, 1);
        line->SetStroke(LuaDrawableProperties::NewColorPaint(L, lua_gettop(L), *line));
        lua_pop(L, 1);
    }
    const Color color = LuaLibDisplay::ToColor(L, 3, LuaDrawableProperties::UsesByteColors(*line));
    if (path.SetStrokeVertexColor(index, color))
    {
        // The line is invalidated only when the path reports that the colour actually changed.
        line->Invalidate(DisplayObject::kGeometryFlag | DisplayObject::kColorFlag);
    }
    return 0;
}

} // namespace

// This is a function-local static, built on the first call and shared by every line proxy. The
// constructor is protected, so this is the only instance.
const LuaLineObjectProxyVTable& LuaLineObjectProxyVTable::Constant()
{
    static const LuaLineObjectProxyVTable sTable;
    return sTable;
}

int LuaLineObjectProxyVTable::ValueForKey(lua_State* L, const MLuaProxyable& object, const char* key, bool dumping) const
{
    KEL_LUA_ENTRY(L);
    if (!key)
    {
        return KEL_LUA_RESULTS(0);
    }
    // object is cast through DisplayObject to reach LineObject; the table is used only for line
    // objects.
    const LineObject& line = static_cast<const LineObject&>(static_cast<const DisplayObject&>(object));
    switch (ReadHash().Lookup(key))
    {
        // setColor and setStrokeColor both return the same method; width and strokeWidth below
        // both read the stroke width.
        case kReadSetColor:
        case kReadSetStrokeColor:
            Lua::PushCachedFunction(L, KEL_LUA_CHECKED(setStrokeColor));
            return KEL_LUA_RESULTS(1);
        case kReadSetStroke:
            Lua::PushCachedFunction(L, KEL_LUA_CHECKED(setStroke));
            return KEL_LUA_RESULTS(1);
        case kReadAppend:
            Lua::PushCachedFunction(L, KEL_LUA_CHECKED(append));
            return KEL_LUA_RESULTS(1);
        case kReadBlendMode:
            lua_pushstring(L, RenderTypes::StringForBlendType(line.GetBlend()));
            return KEL_LUA_RESULTS(1);
        case kReadWidth:
        case kReadStrokeWidth:
            lua_pushnumber(L, line.GetPath().GetStrokeWidth());
            return KEL_LUA_RESULTS(1);
        case kReadStroke:
            return KEL_LUA_RESULTS(LuaDrawableProperties::PushPaint(L, line.GetStroke()));
        case kReadAnchorSegments:
            lua_pushboolean(L, line.ShouldOffsetWithAnchor());
            return KEL_LUA_RESULTS(1);
        case kReadSetStrokeVertexColor:
            Lua::PushCachedFunction(L, KEL_LUA_CHECKED(setStrokeVertexColor));
            return KEL_LUA_RESULTS(1);
        case kReadStrokeVertexCount:
            lua_pushinteger(L, (lua_Integer)line.GetPath().GetStrokeVertexCount());
            return KEL_LUA_RESULTS(1);
        case kReadExtendedData:
            return KEL_LUA_RESULTS(LuaDrawableProperties::PushExtendedData(L, const_cast<LineObject&>(line), false));
        default:
            break;
    }

    // Unknown keys go to the display object table. If that table produced one value for the
    // properties key, the value is wrapped with this table's own read keys.
    const int n = Parent().ValueForKey(L, object, key, dumping);
    if (1 == n && LuaDrawableProperties::IsPropertiesKey(key))
    {
        return KEL_LUA_RESULTS(LuaDisplayObjectProxyVTable::WrapProperties(*this, L, object, kReadKeys,
                                                                          kReadKeyCount, "{ %s, %s }"));
    }
    return KEL_LUA_RESULTS(n);
}

bool LuaLineObjectProxyVTable::SetValueForKey(lua_State* L, MLuaProxyable& object, const char* key, int valueIndex) const
{
    KEL_LUA_ENTRY(L);
    if (!key)
    {
        return false;
    }
    LineObject& line = static_cast<LineObject&>(static_cast<DisplayObject&>(object));
    switch (WriteHash().Lookup(key))
    {
        case kWriteSetColor: // methods and counts are read-only
        case kWriteSetStrokeColor:
        case kWriteSetStroke:
        case kWriteAppend:
        case kWriteStrokeVertexCount:
        case kWriteSetStrokeVertexColor:
            // Returning true without a change keeps these keys from reaching the parent table.
            return true;
        case kWriteBlendMode:
        {
            const char* name = nullptr;
            if (LuaArgs::PropertyName(L, valueIndex, key, name))
            {
                line.SetBlend(RenderTypes::BlendTypeForString(name));
            }
            return true;
        }
        case kWriteWidth:
        case kWriteStrokeWidth:
        {
            lua_Number width;
            if (LuaArgs::PropertyNumber(L, valueIndex, key, LuaArgs::kSize, width, LuaArgs::kNonNumberIsZero))
            {
                line.SetStrokeWidth(Real(width));
            }
            return true;
        }
        case kWriteStroke:
        {
            Paint* paint = nullptr;
            if (LuaDrawableProperties::ReadPaint(L, valueIndex, key, paint))
            {
                line.SetStroke(paint);
            }
            return true;
        }
        case kWriteAnchorSegments:
            // LuaArgs::Truth converts any Lua value to a bool.
            line.SetAnchorSegments(LuaArgs::Truth(L, valueIndex));
            return true;
        // The stroke's current vertex count is passed along so the attached extension is sized to
        // the stroke. The format string reports the case where a stroke extension is already
        // attached.
        case kWriteStrokeExtension:
            LuaDrawableProperties::AttachExtension(L, line, key, false, valueIndex,
                                                   line.GetPath().GetStrokeVertexCount(),
                                                   "Line object already has a %s extension.\n", "stroke");
            return true;
        default:
            // Any key this table does not write is passed to the display object table with the
            // same arguments.
            return Parent().SetValueForKey(L, object, key, valueIndex);
    }
}

const LuaProxyVTable& LuaLineObjectProxyVTable::Parent() const
{
    return LuaDisplayObjectProxyVTable::Constant();
}

} // namespace Kel
