/*
 * Exposes the fill, stroke, path and per-vertex colours of shapes to Lua, and the other shape-like
 * objects reached through ShapeObject use it too. ValueForKey and SetValueForKey map a key through
 * a string hash to an enumerator, handle it against a ShapeObject, and pass keys they do not know
 * to the display object table returned by Parent. Method reads push cached C functions. These get
 * the shape back through ToShape and share SetVertexColor for fill and stroke. Vertex counts and
 * vertex colours are available only when the shape's path is a ShapePath. Setting a stroke width
 * also gives a shape without a stroke a default one.
 */
#include "Display/Paths/LuaShapeObjectProxyVTable.h"

#include "Core/String.h"
#include "Core/StringHash.h"
#include "Display/Library/LuaLibDisplay.h"
#include "Display/Objects/DisplayDefaults.h"
#include "Display/Objects/LuaDisplayArgs.h"
#include "Display/Objects/LuaDisplayObjectProxyVTable.h"
#include "Display/Paints/Paint.h"
#include "Display/Paths/LuaDrawableProperties.h"
#include "Display/Paths/ShapeObject.h"
#include "Display/Paths/ShapePath.h"
#include "Display/Scene/Display.h"
#include "Display/Textures/TextureFactory.h"
#include "Lua/Lua.h"
#include "Lua/LuaArgs.h"
#include "Lua/LuaProxy.h"

#include <algorithm>
#include <climits>
#include <cstring>

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

namespace Kel {

namespace {

enum ReadKey
{
    // The order must match kReadKeys, because ReadHash().Lookup returns the string's index and the
    // switch in ValueForKey compares it with these values.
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

    kReadKeyCount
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
static_assert(sizeof(kReadKeys) / sizeof(kReadKeys[0]) == kReadKeyCount, "one read key per enumerator");

enum WriteKey
{
    // The order must match kWriteKeys, for the same reason as ReadKey.
    kWriteFill = 0,
    kWriteStroke,
    kWriteBlendMode,
    kWriteStrokeWidth,
    kWriteInnerStrokeWidth,
    kWriteFillExtension,
    kWriteStrokeExtension,

    kWriteKeyCount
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
static_assert(sizeof(kWriteKeys) / sizeof(kWriteKeys[0]) == kWriteKeyCount, "one write key per enumerator");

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
    // Rects, images, text, sprites and snapshots are shapes too.
    return static_cast<ShapeObject*>(
        LuaDisplayArgs::MethodObject(L, LuaShapeObjectProxyVTable::Constant(), "shape object"));
}

// Every shape path the engine makes is a ShapePath; a plugin's closed path
// may not be, and then has no vertices to count or colour.
ShapePath* VerticesOf(const ShapeObject& shape)
{
    // dynamic_cast yields null for any other path type. Callers treat that as zero vertices.
    return dynamic_cast<ShapePath*>(&shape.GetPath());
}

// Argument 2 has three cases. A table always replaces the fill with the paint built from it.
// Otherwise, if a fill already exists, only its colour is changed. With no fill yet, a new colour
// paint is made from argument 2.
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
        shape->SetFill(LuaDrawableProperties::PaintArgument(L, 2));
    }
    else if (shape->GetFill())
    {
        shape->SetFillColor(LuaLibDisplay::ToColor(L, 2, LuaDrawableProperties::UsesByteColors(*shape)));
    }
    else
    {
        shape->SetFill(LuaDrawableProperties::NewColorPaint(L, 2, *shape));
    }
    return 0;
}

// This works like the line's method: it recolours an existing stroke, or makes a new colour paint
// from argument 2 when there is none.
int setStrokeColor(lua_State* L)
{
    ShapeObject* shape = ToShape(L);
    if (!shape)
    {
        return 0;
    }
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

// The number 1 is pushed so NewColorPaint can read it at the stack top. It is popped before
// returning so the caller's argument indexes 2 and 3 still hold.
Paint* NewWhitePaint(lua_State* L, const ShapeObject& shape)
{
    lua_pushnumber(L, 1);
    Paint* paint = LuaDrawableProperties::NewColorPaint(L, lua_gettop(L), shape);
    lua_pop(L, 1);
    return paint;
}

// A shape whose path is not a ShapePath is ignored. The vertex index in argument 2 is checked
// against the count of the chosen geometry, so a fill index can be valid where a stroke index is
// not.
int SetVertexColor(lua_State* L, bool fill)
{
    ShapeObject* shape = ToShape(L);
    ShapePath* path = shape ? VerticesOf(*shape) : nullptr;
    if (!path)
    {
        return 0;
    }
    const uint32_t count = fill ? path->GetFillVertexCount() : path->GetStrokeVertexCount();
    uint32_t index = 0;
    if (!LuaDrawableProperties::ToVertexIndex(L, 2, count, index))
    {
        return 0;
    }
    // A missing paint is created first so the vertex colour has a paint to show through.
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
    if (changed)
    {
        // The shape is invalidated only when the path reports a change, so setting a vertex to its
        // current colour costs no rebuild.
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
    // An existing stroke is left alone. If the shape has no display, no stroke is added.
    if (shape.GetStroke())
    {
        return;
    }
    Display* display = LuaDrawableProperties::DisplayOf(L, shape);
    if (!display)
    {
        return;
    }
    // The paint uses the texture factory's default texture with the display's default stroke
    // colour packed into a Color.
    const Color color = display->GetDefaults().strokeColor.Pack();
    shape.SetStroke(Paint::NewColor(display->GetTextureFactory().GetDefault(), color));
}

int PushVertexCount(lua_State* L, const ShapeObject& shape, bool fill)
{
    const ShapePath* path = VerticesOf(shape);
    // 0 is pushed when the path is not a ShapePath.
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
    KEL_LUA_ENTRY(L);
    if (!key)
    {
        return KEL_LUA_RESULTS(0);
    }
    const ShapeObject& shape = static_cast<const ShapeObject&>(static_cast<const DisplayObject&>(object));
    // This non-const alias is needed only because PushExtendedData takes a mutable shape.
    ShapeObject& mutableShape = const_cast<ShapeObject&>(shape);
    switch (ReadHash().Lookup(key))
    {
        case kReadPath:
            // The path pushes its own proxy, so the Lua value gives access to the path's own keys.
            shape.GetPath().PushProxy(L);
            return KEL_LUA_RESULTS(1);
        case kReadFill:
            return KEL_LUA_RESULTS(LuaDrawableProperties::PushPaint(L, shape.GetFill()));
        case kReadStroke:
            return KEL_LUA_RESULTS(LuaDrawableProperties::PushPaint(L, shape.GetStroke()));
        case kReadBlendMode:
            lua_pushstring(L, RenderTypes::StringForBlendType(shape.GetBlend()));
            return KEL_LUA_RESULTS(1);
        case kReadSetFillColor:
            Lua::PushCachedFunction(L, KEL_LUA_CHECKED(setFillColor));
            return KEL_LUA_RESULTS(1);
        case kReadSetStrokeColor:
            Lua::PushCachedFunction(L, KEL_LUA_CHECKED(setStrokeColor));
            return KEL_LUA_RESULTS(1);
        case kReadStrokeWidth:
            // The width is pushed as an integer, which truncates it: a stroke width of 2.5 reads
            // as 2.
            lua_pushinteger(L, (lua_Integer)shape.GetStrokeWidth());
            return KEL_LUA_RESULTS(1);
        case kReadInnerStrokeWidth:
            lua_pushinteger(L, (lua_Integer)shape.GetInnerStrokeWidth());
            return KEL_LUA_RESULTS(1);
        case kReadSetFillVertexColor:
            Lua::PushCachedFunction(L, KEL_LUA_CHECKED(setFillVertexColor));
            return KEL_LUA_RESULTS(1);
        case kReadFillVertexCount:
            return KEL_LUA_RESULTS(PushVertexCount(L, shape, true));
        case kReadSetStrokeVertexColor:
            Lua::PushCachedFunction(L, KEL_LUA_CHECKED(setStrokeVertexColor));
            return KEL_LUA_RESULTS(1);
        case kReadStrokeVertexCount:
            return KEL_LUA_RESULTS(PushVertexCount(L, shape, false));
        case kReadFillExtendedData:
            return KEL_LUA_RESULTS(LuaDrawableProperties::PushExtendedData(L, mutableShape, true));
        case kReadStrokeExtendedData:
            return KEL_LUA_RESULTS(LuaDrawableProperties::PushExtendedData(L, mutableShape, false));
        default:
            break;
    }

    // For the properties key, this table's entries and the parent's are formatted together here,
    // and the parent's ValueForKey is not called for it.
    if (LuaDrawableProperties::IsPropertiesKey(key))
    {
        String own, inherited;
        LuaDrawableProperties::DumpWithParent(*this, Parent(), L, object, kReadKeys, kReadKeyCount, dumping,
                                              own, inherited);
        // Only the outermost table of a dump puts the braces around it.
        const char* name = shape.GetClassName();
        // When the class name is null or any other name, no braces are added.
        const bool outermost = name && (0 == strcmp(name, "ShapeObject") || 0 == strcmp(name, "ImageObject"));
        lua_pushfstring(L, "%s%s, %s%s", outermost ? "{ " : "", own.IsEmpty() ? "" : own.GetString(),
                        inherited.IsEmpty() ? "" : inherited.GetString(), outermost ? " }" : "");
        return KEL_LUA_RESULTS(1);
    }
    return KEL_LUA_RESULTS(Parent().ValueForKey(L, object, key, dumping));
}

bool LuaShapeObjectProxyVTable::SetValueForKey(lua_State* L, MLuaProxyable& object, const char* key, int valueIndex) const
{
    KEL_LUA_ENTRY(L);
    if (!key)
    {
        return false;
    }
    ShapeObject& shape = static_cast<ShapeObject&>(static_cast<DisplayObject&>(object));
    // The index is kept after the switch so the shared fill and stroke cases can tell which paint
    // to set.
    const int index = WriteHash().Lookup(key);
    switch (index)
    {
        case kWriteFill:
        case kWriteStroke:
        {
            Paint* paint = nullptr;
            if (LuaDrawableProperties::ReadPaint(L, valueIndex, key, paint))
            {
                if (kWriteFill == index)
                {
                    shape.SetFill(paint);
                }
                else
                {
                    shape.SetStroke(paint);
                }
            }
            return true;
        }
        case kWriteBlendMode:
        {
            const char* name = nullptr;
            if (LuaArgs::PropertyName(L, valueIndex, key, name))
            {
                shape.SetBlend(RenderTypes::BlendTypeForString(name));
            }
            return true;
        }
        case kWriteStrokeWidth:
        {
            // The width is split between the two byte-sized halves: 5 gives
            // 2 inside and 3 outside. A negative width is no stroke rather
            // than a wrapped-around wide one.
            lua_Integer w;
            if (!LuaArgs::PropertyInteger(L, valueIndex, key, INT_MIN, INT_MAX, LuaArgs::kTruncateFraction, w,
                                          LuaArgs::kNonNumberIsZero))
            {
                return true;
            }
            // After clamping to 0, the inner half is masked to 0..127 and the outer to 0..255. For
            // example, 9 gives inner 9 >> 1 = 4 and outer 9 - 4 = 5.
            w = std::max<lua_Integer>(w, 0);
            const lua_Integer inner = (w >> 1) & 127;
            const lua_Integer outer = (w - inner) & 255;
            shape.SetInnerStrokeWidth((Real)inner);
            shape.SetOuterStrokeWidth((Real)outer);
            EnsureDefaultStroke(L, shape);
            return true;
        }
        case kWriteInnerStrokeWidth:
        {
            lua_Integer w;
            if (!LuaArgs::PropertyInteger(L, valueIndex, key, INT_MIN, INT_MAX, LuaArgs::kTruncateFraction, w,
                                          LuaArgs::kNonNumberIsZero))
            {
                return true;
            }
            // A negative value becomes 0 and the result is masked to 0..255. Only the inner width
            // changes; the outer width is kept.
            shape.SetInnerStrokeWidth((Real)(std::max<lua_Integer>(w, 0) & 255));
            EnsureDefaultStroke(L, shape);
            return true;
        }
        case kWriteFillExtension:
        case kWriteStrokeExtension:
        {
            const bool fill = kWriteFillExtension == index;
            const ShapePath* path = VerticesOf(shape);
            // A path that is not a ShapePath gives the extension a vertex count of 0.
            const uint32_t count = path ? (fill ? path->GetFillVertexCount() : path->GetStrokeVertexCount()) : 0;
            LuaDrawableProperties::AttachExtension(L, shape, key, fill, valueIndex, count,
                                                   "Shape object already has a %s extension.\n",
                                                   fill ? "fill" : "stroke");
            return true;
        }
        default:
            // Keys not written here go to the display object table.
            return Parent().SetValueForKey(L, object, key, valueIndex);
    }
}

bool LuaShapeObjectProxyVTable::IsFillPaint(const DisplayObject& object, const Paint* paint)
{
    // Shapes and their descendants are told apart from lines and other
    // objects by the shape object class, not by their table: sprites, text
    // and snapshots have tables of their own.
    const ShapeObject* shape = dynamic_cast<const ShapeObject*>(&object);
    // This is false for anything that is not a ShapeObject, for a null paint, and for a shape's
    // stroke paint.
    return shape && paint && shape->GetFill() == paint;
}

const LuaProxyVTable& LuaShapeObjectProxyVTable::Parent() const
{
    return LuaDisplayObjectProxyVTable::Constant();
}

const LuaProxyVTable* LuaShapeObjectProxyVTable::FastTable() const
{
    // No fast keys of its own; this returns whatever the display object table returns.
    return Parent().FastTable();
}

} // namespace Kel
