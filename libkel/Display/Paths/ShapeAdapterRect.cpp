/*
 * Exposes a rectangle path's eight corner offsets and its width and height as Lua properties. Both
 * accessors look the key up in a fixed hash built from kKeys. On read, keys the hash does not know
 * go to the base ShapeAdapter; on write they are refused. RectOf reaches the TesselatorRect
 * through the proxy's path. A successful write invalidates the path's tesselation and the
 * observing display object.
 */
#include "Display/Paths/ShapeAdapterRect.h"

#include "Core/StringHash.h"
#include "Display/Objects/DisplayObject.h"
#include "Display/Paths/ShapePath.h"
#include "Display/Paths/TesselatorRect.h"
#include "Lua/LuaArgs.h"
#include "Lua/LuaUserdataProxy.h"

extern "C" {
#include "lua.h"
}

namespace Kel {

namespace {

// The first eight keys are the corner offsets in TesselatorRect's order.
enum Key
{
    kX1 = 0, kY1, kX2, kY2, kX3, kY3, kX4, kY4,
    kWidth,
    kHeight,

    kKeyCount
};

const char* const kKeys[] = { "x1", "y1", "x2", "y2", "x3", "y3", "x4", "y4", "width", "height" };
static_assert(sizeof(kKeys) / sizeof(kKeys[0]) == kKeyCount, "one key per enumerator");

// Null when the proxy has no path or its tesselator is not a rectangle; the type check is what
// makes the static_cast below valid.
TesselatorRect* RectOf(const LuaUserdataProxy& proxy)
{
    ShapePath* path = ShapeAdapter::GetPath(proxy);
    TesselatorShape* tesselator = path ? path->GetTesselator() : nullptr;
    if (!tesselator || Tesselator::kType_Rect != tesselator->GetType())
    {
        return nullptr;
    }
    return static_cast<TesselatorRect*>(tesselator);
}

} // namespace

const ShapeAdapterRect& ShapeAdapterRect::Constant()
{
    static const ShapeAdapterRect sAdapter;
    return sAdapter;
}

ShapeAdapterRect::ShapeAdapterRect()
:   ShapeAdapter(kRect)
{
}

const StringHash* ShapeAdapterRect::GetHash(lua_State*) const
{
    static const StringHash sHash(nullptr, kKeys, kKeyCount, 0, 2, __FILE__, __LINE__);
    return &sHash;
}

int ShapeAdapterRect::ValueForKey(const LuaUserdataProxy& proxy, lua_State* L, const char* key) const
{
    KEL_LUA_ENTRY(L);
    const int index = key ? GetHash(L)->Lookup(key) : -1;
    // Lookup gives a negative index for an unknown or null key, and the base adapter answers it
    // instead.
    if (index < 0)
    {
        return KEL_LUA_RESULTS(ShapeAdapter::ValueForKey(proxy, L, key));
    }
    TesselatorRect* rect = RectOf(proxy);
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
        // Indices 0 to 7 are the corner keys, numbered in the tesselator's own offset order, so
        // the index goes straight to GetOffset.
        default:
            lua_pushnumber(L, rect->GetOffset(index));
            break;
    }
    return KEL_LUA_RESULTS(1);
}

bool ShapeAdapterRect::SetValueForKey(LuaUserdataProxy& proxy, lua_State* L, const char* key, int valueIndex) const
{
    KEL_LUA_ENTRY(L);
    const int index = key ? GetHash(L)->Lookup(key) : -1;
    // False leaves an unknown key to the caller; from here on true means the key was handled, even
    // when nothing changes.
    if (index < 0)
    {
        return false;
    }
    TesselatorRect* rect = RectOf(proxy);
    if (!rect)
    {
        return true;
    }
    // Sizes are not negative; corner offsets are positions.
    lua_Number number;
    const bool isSize = kWidth == index || kHeight == index;
    // A value that fails the number rule is dropped, with no change and no invalidation.
    if (!LuaArgs::PropertyNumber(L, valueIndex, key, isSize ? LuaArgs::kSize : LuaArgs::kReal, number))
    {
        return true;
    }
    const Real value = Real(number);
    uint16_t pathBits = ClosedPath::kFillTesselate | ClosedPath::kStrokeTesselate;
    uint16_t objectBits = DisplayObject::kGeometryFlag | DisplayObject::kStageBoundsFlag;
    switch (index)
    {
        case kWidth:
            rect->SetSize(value, rect->GetHeight());
            // A new size changes the object's transform as well as its geometry.
            objectBits |= DisplayObject::kTransformFlag;
            break;
        case kHeight:
            rect->SetSize(rect->GetWidth(), value);
            objectBits |= DisplayObject::kTransformFlag;
            break;
        default:
            // A moved corner changes the projective texture coordinates and
            // whether the program needs them.
            rect->SetOffset(index, value);
            pathBits |= ClosedPath::kFillTexture;
            objectBits |= DisplayObject::kProgramFlag;
            break;
    }
    ShapePath* path = GetPath(proxy);
    // Both the path and any observing display object are marked, so the next Prepare retesselates
    // and rewrites the vertices.
    path->Invalidate(pathBits);
    if (DisplayObject* observer = path->GetObserver())
    {
        observer->Invalidate(objectBits);
    }
    return true;
}

} // namespace Kel
