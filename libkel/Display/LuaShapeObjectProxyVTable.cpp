/*
 * Serves Lua reads and writes of shape-object properties, and acts as the parent table of
 * snapshots. Two lazily built string hashes turn a key into an enum index that selects the case,
 * and unmatched keys go to the display-object table. Colour methods recover the shape from
 * argument 1, then either recolour an existing fill or stroke or create a colour paint.
 * Vertex-colour methods act only on ShapePath paths. Writing a stroke width also gives a
 * strokeless shape a stroke in the display's default colour.
 */
#include "Display/LuaShapeObjectProxyVTable.h"

#include "Display/Display.h"
#include "Display/DisplayDefaults.h"
#include "Display/LuaDisplayObjectProxyVTable.h"
#include "Display/LuaDrawableProperties.h"
#include "Display/LuaLibDisplay.h"
#include "Display/Paint.h"
#include "Display/ShapeObject.h"
#include "Display/ShapePath.h"
#include "Display/TextureFactory.h"
#include "Lua.h"
#include "LuaProxy.h"
#include "String.h"
#include "StringHash.h"

#include <cstring>

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

namespace Kel {

namespace {

// Each enumerator must equal the position of its string in kReadKeys, because Lookup returns that
// position.
enum ReadKey
{
    kReadPath = 0,
    kReadFill,
    kReadStroke,
    kReadBlendMode,
    kReadSetFillColor,
    kReadSetStrokeColor,
    kReadStrokeWidth,
    kReadInnerStrokeWidth,
    kReadSetFillVertexColor,
    kReadFillVertexCount,
    kReadSetStrokeVertexColor,
    kReadStrokeVertexCount,
    kReadFillExtendedData,
    kReadStrokeExtendedData,
};

const char* const kReadKeys[] = {
    "path",
    "fill",
    "stroke",
    "blendMode",
    "setFillColor",
    "setStrokeColor",
    "strokeWidth",
    "innerstrokeWidth",
    "setFillVertexColor",
    "fillVertexCount",
    "setStrokeVertexColor",
    "strokeVertexCount",
    "fillExtendedData",
    "strokeExtendedData",
};

// Likewise, each enumerator must equal its string's position in kWriteKeys.
enum WriteKey
{
    kWriteFill = 0,
    kWriteStroke,
    kWriteBlendMode,
    kWriteStrokeWidth,
    kWriteInnerStrokeWidth,
    kWriteFillExtension,
    kWriteStrokeExtension,
};

const char* const kWriteKeys[] = {
    "fill",
    "stroke",
    "blendMode",
    "strokeWidth",
    "innerStrokeWidth",
    "fillExtension",
    "strokeExtension",
};

const int kReadKeyCount = (int)(sizeof(kReadKeys) / sizeof(kReadKeys[0]));
const int kWriteKeyCount = (int)(sizeof(kWriteKeys) / sizeof(kWriteKeys[0]));

const StringHash& ReadHash()
{
    static const StringHash sHash(nullptr, kReadKeys, kReadKeyCount, 19, 2, __FILE__, __LINE__);
    return sHash;
}

const StringHash& WriteHash()
{
    static const StringHash sHash(nullptr, kWriteKeys, kWriteKeyCount, 10, 2, __FILE__, __LINE__);
    return sHash;
}

ShapeObject* ToShape(lua_State* L)
{
    // Argument 1 is expected to be a proxy of a class that uses this table. A null lookup passes
    // through both casts as null.
    return static_cast<ShapeObject*>(static_cast<DisplayObject*>(LuaProxy::GetProxyableObject(L, 1)));
}

// Every shape path the engine makes is a ShapePath; a plugin's closed path
// may not be, and then has no vertices to count or colour.
ShapePath* VerticesOf(const ShapeObject& shape)
{
    return dynamic_cast<ShapePath*>(&shape.GetPath());
}

int setFillColor(lua_State* L)
{
    ShapeObject* shape = ToShape(L);
    if (!shape)
    {
        return 0;
    }
    if (lua_istable(L, 2))
    {
        // A gradient table: the paint reader turns it into a gradient paint.
        shape->SetFill(LuaLibDisplay::NewPaint(L, 2));
    }
    else if (shape->GetFill())
    {
        // Otherwise an existing fill is recoloured in place with the shape's byte-or-float
        // channels, and a shape with no fill gets a new colour paint.
        shape->SetFillColor(LuaLibDisplay::ToColor(L, 2, LuaDrawableProperties::UsesByteColors(*shape)));
    }
    else
    {
        shape->SetFill(LuaDrawableProperties::NewColorPaint(L, 2, *shape));
    }
    return 0;
}

int setStrokeColor(lua_State* L)
{
    ShapeObject* shape = ToShape(L);
    if (!shape)
    {
        return 0;
    }
    // Same pattern for the stroke, without the table branch.
    if (shape->GetStroke())
    {
        shape->SetStrokeColor(LuaLibDisplay::ToColor(L, 2, LuaDrawableProperties::UsesByteColors(*shape)));
    }
    else
    {
        shape->SetStroke(LuaDrawableProperties::NewColorPaint(L, 2, *shape));
    }
    return 0;
}

Paint* NewWhitePaint(lua_State* L, const ShapeObject& shape)
{
    // The 1 is the only value above its own index, so the colour reader takes it as a single grey
    // level. Popping it leaves the caller's arguments where they were.
    lua_pushnumber(L, 1);
    Paint* paint = LuaDrawableProperties::NewColorPaint(L, lua_gettop(L), shape);
    lua_pop(L, 1);
    return paint;
}

int SetVertexColor(lua_State* L, bool fill)
{
    ShapeObject* shape = ToShape(L);
    // A missing shape, or a path that is not a ShapePath, makes the call a silent no-op.
    ShapePath* path = shape ? VerticesOf(*shape) : nullptr;
    if (!path)
    {
        return 0;
    }
    const uint32_t count = fill ? path->GetFillVertexCount() : path->GetStrokeVertexCount();
    // The index is checked against the fill or the stroke vertex count, whichever side the call
    // targets.
    const uint32_t index = LuaDrawableProperties::CheckVertexIndex(L, 2, count);
    // Before any vertex is coloured, a side with no paint is given the paint from NewWhitePaint.
    if (fill ? !shape->GetFill() : !shape->GetStroke())
    {
        Paint* white = NewWhitePaint(L, *shape);
        if (fill)
        {
            shape->SetFill(white);
        }
        else
        {
            shape->SetStroke(white);
        }
    }
    const Color color = LuaLibDisplay::ToColor(L, 3, LuaDrawableProperties::UsesByteColors(*shape));
    const bool changed = fill ? path->SetFillVertexColor(index, color) : path->SetStrokeVertexColor(index, color);
    // Geometry and colour are invalidated only when the path reports a change.
    if (changed)
    {
        shape->Invalidate(DisplayObject::kGeometryFlag | DisplayObject::kColorFlag);
    }
    return 0;
}

int setFillVertexColor(lua_State* L)
{
    return SetVertexColor(L, true);
}

int setStrokeVertexColor(lua_State* L)
{
    return SetVertexColor(L, false);
}

// Giving a width makes the outline visible: a shape without a stroke gets
// one in the display's default stroke colour.
void EnsureDefaultStroke(lua_State* L, ShapeObject& shape)
{
    if (shape.GetStroke())
    {
        return;
    }
    // Without a display to read defaults from, the shape is left without a stroke.
    Display* display = LuaDrawableProperties::DisplayOf(L, shape);
    if (!display)
    {
        return;
    }
    const Color color = display->GetDefaults().strokeColor.Pack();
    shape.SetStroke(Paint::NewColor(display->GetTextureFactory().GetDefault(), color));
}

int PushVertexCount(lua_State* L, const ShapeObject& shape, bool fill)
{
    const ShapePath* path = VerticesOf(shape);
    // A path that is not a ShapePath reports 0 vertices.
    const lua_Integer count = path ? (lua_Integer)(fill ? path->GetFillVertexCount() : path->GetStrokeVertexCount()) : 0;
    lua_pushinteger(L, count);
    return 1;
}

} // namespace

const LuaShapeObjectProxyVTable& LuaShapeObjectProxyVTable::Constant()
{
    static const LuaShapeObjectProxyVTable sTable;
    return sTable;
}

int LuaShapeObjectProxyVTable::ValueForKey(lua_State* L, const MLuaProxyable& object, const char* key, bool dumping) const
{
    if (!key)
    {
        return 0;
    }
    const ShapeObject& shape = static_cast<const ShapeObject&>(static_cast<const DisplayObject&>(object));
    // The mutable alias exists for PushExtendedData, which takes a non-const object.
    ShapeObject& mutableShape = const_cast<ShapeObject&>(shape);
    switch (ReadHash().Lookup(key))
    {
        case kReadPath:
            // The path pushes its own proxy, which counts as one result.
            shape.GetPath().PushProxy(L);
            return 1;
        case kReadFill:
            return LuaDrawableProperties::PushPaint(L, shape.GetFill());
        case kReadStroke:
            return LuaDrawableProperties::PushPaint(L, shape.GetStroke());
        case kReadBlendMode:
            lua_pushstring(L, RenderTypes::StringForBlendType(shape.GetBlend()));
            return 1;
        case kReadSetFillColor:
            Lua::PushCachedFunction(L, setFillColor);
            return 1;
        case kReadSetStrokeColor:
            Lua::PushCachedFunction(L, setStrokeColor);
            return 1;
        case kReadStrokeWidth:
            // Widths are pushed as integers, so a width of 2.7 reads back as 2.
            lua_pushinteger(L, (lua_Integer)shape.GetStrokeWidth());
            return 1;
        case kReadInnerStrokeWidth:
            lua_pushinteger(L, (lua_Integer)shape.GetInnerStrokeWidth());
            return 1;
        case kReadSetFillVertexColor:
            Lua::PushCachedFunction(L, setFillVertexColor);
            return 1;
        case kReadFillVertexCount:
            return PushVertexCount(L, shape, true);
        case kReadSetStrokeVertexColor:
            Lua::PushCachedFunction(L, setStrokeVertexColor);
            return 1;
        case kReadStrokeVertexCount:
            return PushVertexCount(L, shape, false);
        case kReadFillExtendedData:
            return LuaDrawableProperties::PushExtendedData(L, mutableShape, true);
        case kReadStrokeExtendedData:
            return LuaDrawableProperties::PushExtendedData(L, mutableShape, false);
        default:
            break;
    }

    // For a properties key, DumpWithParent fills own with this table's keys and inherited with the
    // parent's dump. The two are joined as "{ own, inherited }" for a plain shape or image.
    if (LuaDrawableProperties::IsPropertiesKey(key))
    {
        String own, inherited;
        LuaDrawableProperties::DumpWithParent(*this, Parent(), L, object, kReadKeys, kReadKeyCount, dumping,
                                              own, inherited);
        // Only the outermost table of a dump puts the braces around it.
        const char* name = shape.GetClassName();
        // Other classes that use this table as parent, such as snapshots, add the braces
        // themselves when they wrap this result.
        const bool outermost = name && (0 == strcmp(name, "ShapeObject") || 0 == strcmp(name, "ImageObject"));
        lua_pushfstring(L, "%s%s, %s%s", outermost ? "{ " : "", own.IsEmpty() ? "" : own.GetString(),
                        inherited.IsEmpty() ? "" : inherited.GetString(), outermost ? " }" : "");
        return 1;
    }
    return Parent().ValueForKey(L, object, key, dumping);
}

bool LuaShapeObjectProxyVTable::SetValueForKey(lua_State* L, MLuaProxyable& object, const char* key, int valueIndex) const
{
    if (!key)
    {
        return false;
    }
    ShapeObject& shape = static_cast<ShapeObject&>(static_cast<DisplayObject&>(object));
    switch (WriteHash().Lookup(key))
    {
        case kWriteFill:
            shape.SetFill(LuaLibDisplay::NewPaint(L, valueIndex));
            return true;
        case kWriteStroke:
            shape.SetStroke(LuaLibDisplay::NewPaint(L, valueIndex));
            return true;
        case kWriteBlendMode:
            shape.SetBlend(RenderTypes::BlendTypeForString(lua_tostring(L, valueIndex)));
            return true;
        case kWriteStrokeWidth:
        {
            // The width is split between the two byte-sized halves: 5 gives
            // 2 inside and 3 outside.
            const lua_Integer w = lua_tointeger(L, valueIndex);
            // The inner half is capped at 127 and the outer at 255, so large widths wrap: 300
            // gives inner 150 & 127 = 22 and outer 278 & 255 = 22.
            const lua_Integer inner = (w >> 1) & 127;
            const lua_Integer outer = (w - inner) & 255;
            shape.SetInnerStrokeWidth((Real)inner);
            shape.SetOuterStrokeWidth((Real)outer);
            EnsureDefaultStroke(L, shape);
            return true;
        }
        case kWriteInnerStrokeWidth:
            // Only the inner width changes, masked to 0..255 (260 becomes 4); the outer width
            // keeps its value.
            shape.SetInnerStrokeWidth((Real)(lua_tointeger(L, valueIndex) & 255));
            EnsureDefaultStroke(L, shape);
            return true;
        case kWriteFillExtension:
        case kWriteStrokeExtension:
        {
            // Both extension keys share a case, so the key is looked up again to tell fill from
            // stroke.
            const bool fill = kWriteFillExtension == WriteHash().Lookup(key);
            const ShapePath* path = VerticesOf(shape);
            // Without a ShapePath, the extension is attached with a count of 0.
            const uint32_t count = path ? (fill ? path->GetFillVertexCount() : path->GetStrokeVertexCount()) : 0;
            LuaDrawableProperties::AttachExtension(L, shape, fill, valueIndex, count,
                                                   "Shape object already has a %s extension.\n",
                                                   fill ? "fill" : "stroke");
            return true;
        }
        default:
            // Unknown keys go to the display-object table.
            return Parent().SetValueForKey(L, object, key, valueIndex);
    }
}

bool LuaShapeObjectProxyVTable::IsFillPaint(const DisplayObject& object, const Paint* paint)
{
    // Shapes and their descendants are told apart from lines and other
    // objects by the shape object class, not by their table: sprites, text
    // and snapshots have tables of their own.
    const ShapeObject* shape = dynamic_cast<const ShapeObject*>(&object);
    // A null paint, a non-shape object, or any paint other than the current fill gives false, so a
    // stroke paint never matches unless it is also the fill.
    return shape && paint && shape->GetFill() == paint;
}

const LuaProxyVTable& LuaShapeObjectProxyVTable::Parent() const
{
    return LuaDisplayObjectProxyVTable::Constant();
}

} // namespace Kel
