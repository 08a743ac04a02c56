/*
 * Maps Lua reads and writes on a display-object proxy to DisplayObject calls. ValueForKey looks
 * the key up in the read list's StringHash and pushes a cached method closure, a number, a
 * boolean, a bounds table or another proxy; keys outside the list fall to ValueForOtherKey, which
 * handles geometric keys and the debugging keys such as _properties. SetValueForKey does the same
 * with the write list, converts the Lua value under LuaArgs rules before setting it, and then
 * records the writing script's place on the object. FastValueForKey and FastSetValueForKey serve a
 * subset of keys by number through a FastValue instead of the Lua stack, and match the slow paths'
 * results and value checks. A stage host, which supplies defaults such as anchor clamping, comes
 * from the stage itself or else from a finder installed through SetHostFinder.
 */
#include "Display/Objects/LuaDisplayObjectProxyVTable.h"

#include "Core/String.h"
#include "Core/StringHash.h"
#include "Display/Objects/DisplayDefaults.h"
#include "Display/Objects/DisplayObject.h"
#include "Display/Objects/GroupObject.h"
#include "Display/Objects/LuaGroupObjectProxyVTable.h"
#include "Display/Objects/MStageHost.h"
#include "Display/Objects/StageObject.h"
#include "Display/Paints/BitmapMask.h"
#include "Lua/FilePath.h"
#include "Lua/Lua.h"
#include "Lua/LuaArgs.h"
#include "Lua/LuaConstant.h"
#include "Runtime/LuaContext.h"
#include "Lua/LuaProxy.h"
#include "Runtime/Runtime.h"

extern "C" {
#include "lua.h"
#include "lauxlib.h"
}

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_set>

namespace Kel {

namespace {

// Room for one formatted "key": value pair of a geometric property in PushProperties; snprintf
// truncates anything longer rather than overrunning.
enum { kPairBufferSize = 10240 };

// Installed by the display library (SetHostFinder).
LuaDisplayObjectProxyVTable::HostFinder sHostFinder = nullptr;

// The read keys, in list order.
enum ReadKey
{
    // These values are the indices ReadHash().Lookup returns, so the order must match kReadKeys
    // entry for entry; the static_assert checks only the count, not the pairing.
    kReadTranslate = 0,
    kReadScale,
    kReadRotate,
    kReadGetParent,
    kReadSetReferencePoint,
    kReadRemoveSelf,
    kReadLocalToContent,
    kReadContentToLocal,
    kReadStageBounds,
    kReadStageWidth,
    kReadStageHeight,
    kReadNumChildren,
    kReadLength,
    kReadIsVisible,
    kReadIsHitTestable,
    kReadAlpha,
    kReadParent,
    kReadStage,
    kReadX,
    kReadY,
    kReadAnchorX,
    kReadAnchorY,
    kReadContentBounds,
    kReadContentWidth,
    kReadContentHeight,
    kReadToFront,
    kReadToBack,
    kReadSetMask,
    // kReadMaskX to kReadMaskRotation must stay consecutive and in this order, because ValueForKey
    // passes index - kReadMaskX as the mask property number.
    kReadMaskX,
    kReadMaskY,
    kReadMaskScaleX,
    kReadMaskScaleY,
    kReadMaskRotation,
    kReadIsHitTestMasked,
    kReadSetHasListener,

    // Number of read keys; it sizes the hash and is checked against kReadKeys below.
    kReadKeyCount
};

// A trailing # is part of the key string itself, so a lookup matches only the spelling with the #;
// the write list spells stageBounds without it.
const char* const kReadKeys[] = {
    "translate",
    "scale",
    "rotate",
    "getParent",
    "setReferencePoint",
    "removeSelf",
    "localToContent",
    "contentToLocal",
    "stageBounds#",
    "stageWidth#",
    "stageHeight#",
    "numChildren#",
    "length#",
    "isVisible",
    "isHitTestable",
    "alpha",
    "parent",
    "stage",
    "x",
    "y",
    "anchorX",
    "anchorY",
    "contentBounds",
    "contentWidth",
    "contentHeight",
    "toFront",
    "toBack",
    "setMask",
    "maskX",
    "maskY",
    "maskScaleX",
    "maskScaleY",
    "maskRotation",
    "isHitTestMasked",
    "_setHasListener",
};
static_assert(sizeof(kReadKeys) / sizeof(kReadKeys[0]) == kReadKeyCount, "one read key per enumerator");

// The write keys, in list order.
enum WriteKey
{
    // Indices returned by WriteHash().Lookup; keep them in step with kWriteKeys entry for entry.
    kWriteIsVisible = 0,
    kWriteIsHitTestable,
    kWriteAlpha,
    kWriteParent,
    kWriteStage,
    kWriteX,
    kWriteY,
    kWriteAnchorX,
    kWriteAnchorY,
    kWriteStageBounds,
    // kWriteMaskX to kWriteMaskRotation must stay consecutive and in the same order as the read
    // mask keys, because SetValueForKey passes index - kWriteMaskX as the mask property number.
    kWriteMaskX,
    kWriteMaskY,
    kWriteMaskScaleX,
    kWriteMaskScaleY,
    kWriteMaskRotation,
    kWriteIsHitTestMasked,

    kWriteKeyCount
};

const char* const kWriteKeys[] = {
    "isVisible",
    "isHitTestable",
    "alpha",
    "parent",
    "stage",
    "x",
    "y",
    "anchorX",
    "anchorY",
    "stageBounds",
    "maskX",
    "maskY",
    "maskScaleX",
    "maskScaleY",
    "maskRotation",
    "isHitTestMasked",
};
static_assert(sizeof(kWriteKeys) / sizeof(kWriteKeys[0]) == kWriteKeyCount, "one write key per enumerator");

const StringHash& ReadHash()
{
    // A function-local static, so it is built once on first use and then shared by every
    // ValueForKey call.
    static const StringHash sHash(nullptr, kReadKeys, kReadKeyCount, 33, 15, __FILE__, __LINE__);
    return sHash;
}

const StringHash& WriteHash()
{
    // Built once on first use and shared by every SetValueForKey call, like the read hash.
    static const StringHash sHash(nullptr, kWriteKeys, kWriteKeyCount, 12, 6, __FILE__, __LINE__);
    return sHash;
}

DisplayObject& ToObject(const MLuaProxyable& object)
{
    // Only display objects are given this table (ProxyVTable).
    return const_cast<DisplayObject&>(static_cast<const DisplayObject&>(object));
}

// The legacy x and y are those of the reference point, which the anchor
// offset moves.
bool UsesReferencePoint(const DisplayObject& o)
{
    return o.IsProperty(DisplayObject::kIsV1Compatibility | DisplayObject::kIsReferencePoint);
}

void PushBounds(lua_State* L, const Rect& bounds)
{
    // An empty rect reads as 0 in all four fields rather than as its stored extremes, so callers
    // always get {0, 0, 0, 0} for it.
    const bool empty = bounds.IsEmpty();
    // Presizes the table for the four named fields; each lua_setfield pops its value and leaves
    // the table on top.
    lua_createtable(L, 0, 4);
    lua_pushnumber(L, empty ? 0 : bounds.xMin);
    lua_setfield(L, -2, "xMin");
    lua_pushnumber(L, empty ? 0 : bounds.yMin);
    lua_setfield(L, -2, "yMin");
    lua_pushnumber(L, empty ? 0 : bounds.xMax);
    lua_setfield(L, -2, "xMax");
    lua_pushnumber(L, empty ? 0 : bounds.yMax);
    lua_setfield(L, -2, "yMax");
}

void PushExtent(lua_State* L, const Rect& bounds, bool width)
{
    // Empty bounds give 0 for both width and height.
    lua_Number extent = 0;
    if (!bounds.IsEmpty())
    {
        // Truncated toward zero: 10.7 reads 10. Truncated as a number, so
        // that bounds past what an integer holds (an infinity) read as they
        // are rather than as a converted integer's garbage.
        extent = std::trunc(lua_Number(width ? bounds.xMax - bounds.xMin : bounds.yMax - bounds.yMin));
    }
    lua_pushnumber(L, extent);
}

const DisplayDefaults* DefaultsOf(lua_State* L, const DisplayObject& object)
{
    // Null when neither the stage's host nor the installed finder supplies one; the anchor write
    // then treats anchors as unclamped.
    const MStageHost* host = LuaDisplayObjectProxyVTable::HostOf(L, object.GetStage());
    return host ? &host->GetDefaults() : nullptr;
}

// Where the writing script stands (luaL_where at level 1 in an accessor,
// the running function itself, level 0, in a fast write), without making
// the text: a level without a line keeps the previous record. Every write
// makes one, so the chunk's name is formatted only when the writing chunk
// changes (Lua::CallerPlace).
void RecordLastChange(lua_State* L, DisplayObject& object, int level = 1)
{
    int line = 0;
    if (const char* chunk = Lua::CallerPlace(L, level, line))
    {
        object.SetLastChange(chunk, line);
    }
}

// x and y: the legacy ones are those of the reference point.
inline Real PositionOf(const DisplayObject& o, bool isX)
{
    // Example: with the reference point in use and an anchor offset of (5, 0), a transform x of
    // 105 reads as 100; SetPosition adds the offset back, so writing 100 stores 105.
    Real v = isX ? o.GetTransform().GetX() : o.GetTransform().GetY();
    if (UsesReferencePoint(o))
    {
        const Point offset = o.GetAnchorOffset();
        v -= isX ? offset.x : offset.y;
    }
    return v;
}

void SetPosition(DisplayObject& o, bool isX, Real v)
{
    if (UsesReferencePoint(o))
    {
        const Point offset = o.GetAnchorOffset();
        v += isX ? offset.x : offset.y;
    }
    // Stores the adjusted value as the origin, undoing PositionOf, so a read after a write gives
    // the written value back.
    o.SetGeometricProperty(isX ? DisplayObject::kOriginX : DisplayObject::kOriginY, v);
}

// A level of 0..1 (clamped), stored as v x 255 truncated toward zero.
void SetAlphaLevel(DisplayObject& o, lua_Number v)
{
    // The clamp is the caller's job: SetValueForKey gets a level from PropertyNumber and
    // FastSetValueForKey clamps itself. Example: 0.5 x 255 = 127.5, stored as 127; 1 gives 255.
    o.SetAlpha(uint8_t(std::trunc(double(v) * 255.0)));
}

// Reference points of graphics-compatibility-1 scripts: the display
// library's constants CenterReferencePoint (0) to CenterLeftReferencePoint
// (8) are one light-userdata family whose base is the centre.
int ReferencePointIndex(lua_State* L, int index)
{
    const void* base = nullptr;
    // The centre constant is read from the global display table on each call, so nothing about it
    // is kept between calls.
    lua_getglobal(L, "display");
    if (lua_istable(L, -1))
    {
        lua_pushliteral(L, "CenterReferencePoint");
        lua_rawget(L, -2);
        if (lua_islightuserdata(L, -1))
        {
            base = lua_touserdata(L, -1);
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    // Without a light-userdata display.CenterReferencePoint, or with an argument that is not a
    // light userdata, the index is 0, the centre.
    if (!base || !lua_islightuserdata(L, index))
    {
        return 0;
    }
    // Nine members, 0 to 8, counted from the centre constant.
    return LuaConstant::ToIndex(base, lua_touserdata(L, index), 9, 0);
}

// Methods ------------------------------------------------------------------
//
// Each finds its object through argument 1 and does nothing on a proxy
// whose object is gone; its own arguments are checked after that.

int translate(lua_State* L)
{
    DisplayObject* o = LuaDisplayObjectProxyVTable::GetDisplayObject(L, 1);
    if (o)
    {
        // The checks come after the object lookup, so translate on a dead proxy returns quietly
        // even with bad arguments.
        const Real dx = LuaArgs::CheckReal(L, 2);
        const Real dy = LuaArgs::CheckReal(L, 3);
        o->Translate(dx, dy);
    }
    return 0;
}

int scale(lua_State* L)
{
    DisplayObject* o = LuaDisplayObjectProxyVTable::GetDisplayObject(L, 1);
    if (o)
    {
        const Real sx = LuaArgs::CheckReal(L, 2);
        const Real sy = LuaArgs::CheckReal(L, 3);
        o->Scale(sx, sy, false);
    }
    return 0;
}

int rotate(lua_State* L)
{
    DisplayObject* o = LuaDisplayObjectProxyVTable::GetDisplayObject(L, 1);
    if (o)
    {
        o->Rotate(LuaArgs::CheckReal(L, 2));
    }
    return 0;
}

int getParent(lua_State* L)
{
    DisplayObject* o = LuaDisplayObjectProxyVTable::GetDisplayObject(L, 1);
    if (!o)
    {
        return 0;
    }
    GroupObject* parent = o->GetParent();
    // No parent is reported for an object on no stage, for the root, or for an orphan; unlike the
    // parent property, an offscreen stage still counts here.
    if (!o->GetStage() || o->IsRoot() || !parent)
    {
        lua_pushnil(L);
    }
    else
    {
        LuaDisplayObjectProxyVTable::PushObject(L, *parent);
    }
    return 1;
}

int setReferencePoint(lua_State* L)
{
    DisplayObject* o = LuaDisplayObjectProxyVTable::GetDisplayObject(L, 1);
    if (!o)
    {
        return 0;
    }
    if (!o->IsProperty(DisplayObject::kIsV1Compatibility))
    {
        LuaArgs::Raise(L, "ERROR: object:setReferencePoint() is only available in graphicsCompatibility 1.0 mode. Use anchor points instead.");
    }
    // Only an explicit nil resets; a missing second argument goes to ReferencePointIndex, which
    // answers 0, the centre.
    const bool reset = lua_isnil(L, 2) && !lua_isnone(L, 2);
    if (reset)
    {
        o->ResetReferencePoint();
    }
    else
    {
        o->SetReferencePoint(ReferencePointIndex(L, 2));
    }
    // A group anchors its children while a reference point is set and stops doing so on reset.
    if (o->AsGroupObject())
    {
        o->SetAnchorChildren(!reset);
    }
    return 0;
}

int removeSelf(lua_State* L)
{
    DisplayObject* o = LuaDisplayObjectProxyVTable::GetDisplayObject(L, 1);
    // A dead proxy gives one nil, while the root or an orphan gives no values at all.
    if (!o)
    {
        lua_pushnil(L);
        return 1;
    }
    GroupObject* parent = o->GetParent();
    if (o->IsRoot() || !parent)
    {
        return 0;
    }
    // The removal, and the values returned, come from the group proxy table's RemoveChild.
    return LuaGroupObjectProxyVTable::RemoveChild(L, parent, o);
}

int localToContent(lua_State* L)
{
    DisplayObject* o = LuaDisplayObjectProxyVTable::GetDisplayObject(L, 1);
    if (!o)
    {
        return 0;
    }
    // Unlike contentToLocal, non-number coordinates raise here through CheckReal.
    const Real x = LuaArgs::CheckReal(L, 2);
    const Real y = LuaArgs::CheckReal(L, 3);
    const Point p = o->LocalToContent(Point(x, y));
    lua_pushnumber(L, p.x);
    lua_pushnumber(L, p.y);
    return 2;
}

int contentToLocal(lua_State* L)
{
    DisplayObject* o = LuaDisplayObjectProxyVTable::GetDisplayObject(L, 1);
    if (!o)
    {
        // The coordinates come back as given: the two values on top.
        const int top = lua_gettop(L);
        // Example: o:contentToLocal(3, 4) on a dead proxy has stack (proxy, 3, 4), and 3 and 4
        // come back; with only the proxy on the stack, the proxy itself is the single value
        // returned.
        const int n = top < 2 ? top : 2;
        for (int i = top - n + 1; i <= top; ++i)
        {
            lua_pushvalue(L, i);
        }
        return n;
    }
    // Plain number conversions: what is no number (nil, "a") is 0.
    const Real x = Real(lua_tonumber(L, 2));
    const Real y = Real(lua_tonumber(L, 3));
    const Point p = o->ContentToLocal(Point(x, y));
    lua_pushnumber(L, p.x);
    lua_pushnumber(L, p.y);
    return 2;
}

int toFront(lua_State* L)
{
    DisplayObject* o = LuaDisplayObjectProxyVTable::GetDisplayObject(L, 1);
    GroupObject* parent = o ? o->GetParent() : nullptr;
    if (parent && !o->IsRoot())
    {
        // Re-inserting an existing child moves it within the same parent: position -1 here, 0 in
        // toBack.
        parent->Insert(-1, o, false);
    }
    return 0;
}

int toBack(lua_State* L)
{
    DisplayObject* o = LuaDisplayObjectProxyVTable::GetDisplayObject(L, 1);
    GroupObject* parent = o ? o->GetParent() : nullptr;
    if (parent && !o->IsRoot())
    {
        parent->Insert(0, o, false);
    }
    return 0;
}

// setMask(path): a mask file path (graphics.newMask); any other userdata is
// refused, and any value that is no userdata (nil, false, a name) removes
// the mask.
int setMask(lua_State* L)
{
    DisplayObject* o = LuaDisplayObjectProxyVTable::GetDisplayObject(L, 1);
    if (!o)
    {
        return 0;
    }
    BitmapMask* mask = nullptr;
    if (lua_isuserdata(L, 2))
    {
        // luaL_checkudata raises for a userdata without the FilePath metatable, so only mask paths
        // get past this line.
        luaL_checkudata(L, 2, FilePath::kMetatableName);
        const FilePath* path = FilePath::ToFilePath(L, 2);
        Runtime* runtime = LuaContext::GetRuntime(L);
        // With no runtime or no path the mask stays null, and the call below clears any existing
        // mask.
        if (path && runtime)
        {
            mask = BitmapMask::Create(*runtime, path->GetFileName(), path->GetBaseDirectory());
        }
    }
    o->SetMask(LuaContext::GetAllocator(L), mask);
    return 0;
}

int _setHasListener(lua_State* L)
{
    DisplayObject* o = LuaDisplayObjectProxyVTable::GetDisplayObject(L, 1);
    if (!o)
    {
        return 0;
    }
    // Names with no listener bit give mask 0 and are ignored; argument 3's truth sets or clears
    // the named bits.
    const uint8_t mask = DisplayObject::ListenerMaskForName(lua_tostring(L, 2));
    if (mask)
    {
        o->SetListenerBits(mask, LuaArgs::Truth(L, 3));
    }
    return 0;
}

// "_properties": the geometric keys, then this table's keys, then what the
// object's extensions (a physics body) report.
int PushProperties(const LuaProxyVTable& table, lua_State* L, const MLuaProxyable& object)
{
    DisplayObject& o = ToObject(object);
    Kel_Allocator* allocator = LuaContext::GetAllocator(L);

    String geometric(allocator);
    const char* const* keys = nullptr;
    const int count = DisplayObject::GetGeometricPropertyKeys(&keys);
    char buffer[kPairBufferSize];
    // Keys containing # and keys that map to no real geometric property are left out of the list.
    for (int i = 0; i < count; ++i)
    {
        const int kind = DisplayObject::GeometricPropertyForKey(keys[i]);
        if (std::strchr(keys[i], '#') || kind >= DisplayObject::kNumGeometricProperties)
        {
            continue;
        }
        // Each pair reads like "x": 12.5; %g keeps six significant digits, so long values are
        // shortened.
        std::snprintf(buffer, sizeof(buffer), "\"%s\": %g", keys[i], double(o.GetGeometricProperty(kind)));
        // The separator goes only between pairs, never before the first one.
        if (!geometric.IsEmpty() && buffer[0])
        {
            geometric.Append(", ");
        }
        geometric.Append(buffer);
    }

    String own(allocator);
    LuaProxyVTable::DumpObjectProperties(table, L, object, kReadKeys, kReadKeyCount, own);

    const LuaProxy* proxy = o.GetProxy();
    const LuaProxyVTable* extensions = proxy ? proxy->GetExtensions() : nullptr;
    if (extensions)
    {
        // The extensions' own _properties reply is used only when it is a single value, appended
        // after this table's keys; any other count of results is popped and dropped.
        const int n = extensions->ValueForKey(L, object, "_properties", true);
        if (1 == n)
        {
            const char* text = lua_tostring(L, -1);
            own.Append(", ");
            own.Append(text ? text : "");
        }
        if (n > 0)
        {
            lua_pop(L, n);
        }
    }

    // The two parts are always joined by ", ", even when one of them is empty, so the string can
    // begin or end with the separator.
    lua_pushfstring(L, "%s, %s", geometric.GetString() ? geometric.GetString() : "",
                    own.GetString() ? own.GetString() : "");
    return 1;
}

// The keys outside the read list: the geometric keys, then "_properties",
// "_type", "_defined" and "_lastChange"; 0 for any other.
int ValueForOtherKey(const LuaProxyVTable& table, lua_State* L, const MLuaProxyable& object, const char* key)
{
    DisplayObject& o = ToObject(object);
    const int kind = DisplayObject::GeometricPropertyForKey(key);
    // GeometricPropertyForKey answers kNumGeometricProperties or more for a key it does not know,
    // which is why that bound is tested here.
    if (kind < DisplayObject::kNumGeometricProperties)
    {
        lua_pushnumber(L, o.GetGeometricProperty(kind));
        return 1;
    }
    if (0 == std::strcmp(key, "_properties"))
    {
        return PushProperties(table, L, object);
    }
    if (0 == std::strcmp(key, "_type") || 0 == std::strcmp(key, "_defined"))
    {
        // key[1] tells the two keys apart: 't' in "_type", 'd' in "_defined".
        if ('t' == key[1])
        {
            if (o.GetClassName())
            {
                lua_pushstring(L, o.GetClassName());
            }
            else
            {
                lua_pushnil(L);
            }
        }
        else if (o.GetCreationChunk())
        {
            // Formatted as chunk:line: with a trailing space, the same prefix form a Lua error
            // message uses.
            lua_pushfstring(L, "%s:%d: ", o.GetCreationChunk(), o.GetCreationLine());
        }
        else
        {
            lua_pushnil(L);
        }
        return 1;
    }
    if (0 == std::strcmp(key, "_lastChange"))
    {
        if (o.GetLastChangeChunk())
        {
            lua_pushfstring(L, "%s:%d: ", o.GetLastChangeChunk(), o.GetLastChangeLine());
        }
        else
        {
            lua_pushnil(L);
        }
        return 1;
    }
    // Zero results means no value for this key.
    return 0;
}

// Methods come back as one cached closure each, so that reading a method
// twice gives the same function.
void PushMethod(lua_State* L, lua_CFunction method)
{
    Lua::PushCachedFunction(L, method);
}

} // namespace

const LuaDisplayObjectProxyVTable& LuaDisplayObjectProxyVTable::Constant()
{
    // One table is shared by every display object; its address is the identity that Extends
    // compares against.
    static const LuaDisplayObjectProxyVTable sTable;
    return sTable;
}

void LuaDisplayObjectProxyVTable::SetHostFinder(HostFinder finder)
{
    sHostFinder = finder;
}

MStageHost* LuaDisplayObjectProxyVTable::HostOf(lua_State* L, const StageObject* stage)
{
    if (stage && stage->GetHost())
    {
        // The stage's own host always wins over the installed finder.
        return stage->GetHost();
    }
    return sHostFinder ? sHostFinder(L) : nullptr;
}

void LuaDisplayObjectProxyVTable::PushObject(lua_State* L, DisplayObject& object)
{
    // A stage that has no proxy yet gets one here, but only while it is onscreen; the cast is
    // valid because the object is its own stage.
    if (!object.HasProxy() && static_cast<DisplayObject*>(object.GetStage()) == &object)
    {
        const StageObject* stage = static_cast<const StageObject*>(object.AsGroupObject());
        if (stage->IsOnscreen())
        {
            object.InitProxy(L);
        }
    }
    object.PushProxy(L);
}

bool LuaDisplayObjectProxyVTable::IsDisplayObjectTable(const LuaProxyVTable* table)
{
    return Extends(table, Constant());
}

bool LuaDisplayObjectProxyVTable::Extends(const LuaProxyVTable* table, const LuaProxyVTable& kind)
{
    // The family is a few levels deep; the bound only guards against a
    // foreign table whose parents form a loop.
    for (int depth = 0; table && depth < 16; ++depth)
    {
        // Matches by address only, so a table counts as a display table when it is the Constant()
        // instance or has it among its parents.
        if (table == &kind)
        {
            return true;
        }
        const LuaProxyVTable* parent = &table->Parent();
        // A table that is its own parent is the top of its family; this table's Parent returns
        // itself, so the walk stops here.
        if (parent == table)
        {
            return false;
        }
        table = parent;
    }
    return false;
}

DisplayObject* LuaDisplayObjectProxyVTable::GetDisplayObject(lua_State* L, int index)
{
    LuaProxy* proxy = LuaProxy::GetProxy(L, index);
    MLuaProxyable* object = proxy ? proxy->GetObject() : nullptr;
    // Null for a dead proxy and for a proxy of another kind, so these methods called with a
    // foreign self do nothing.
    if (!object || !IsDisplayObjectTable(proxy->GetVTable()))
    {
        return nullptr;
    }
    return static_cast<DisplayObject*>(object);
}

int LuaDisplayObjectProxyVTable::WrapProperties(const LuaProxyVTable& table, lua_State* L, const MLuaProxyable& object,
                                                const char* const keys[], int count, const char* format)
{
    // The parent table's _properties string is expected on top of the stack on entry.
    const int parent = lua_gettop(L);
    String own(LuaContext::GetAllocator(L));
    DumpObjectProperties(table, L, object, keys, count, own);
    const char* parentText = lua_tostring(L, parent);
    // format gets two %s: this table's own keys first, then the parent's text.
    lua_pushfstring(L, format, own.GetString() ? own.GetString() : "", parentText ? parentText : "");
    // The parent string is removed from under the new one, leaving a single result on the stack.
    lua_remove(L, parent);
    return 1;
}

int LuaDisplayObjectProxyVTable::ValueForKey(lua_State* L, const MLuaProxyable& object, const char* key, bool) const
{
    KEL_LUA_ENTRY(L);
    // A null key gives no values.
    if (!key)
    {
        return KEL_LUA_RESULTS(0);
    }
    DisplayObject& o = ToObject(object);
    // Any index outside the cases below, including a miss, goes to ValueForOtherKey.
    const int index = ReadHash().Lookup(key);
    switch (index)
    {
        case kReadTranslate: PushMethod(L, KEL_LUA_CHECKED(translate)); break;
        case kReadScale: PushMethod(L, KEL_LUA_CHECKED(scale)); break;
        case kReadRotate: PushMethod(L, KEL_LUA_CHECKED(rotate)); break;
        case kReadGetParent: PushMethod(L, KEL_LUA_CHECKED(getParent)); break;
        case kReadSetReferencePoint: PushMethod(L, KEL_LUA_CHECKED(setReferencePoint)); break;
        case kReadRemoveSelf: PushMethod(L, KEL_LUA_CHECKED(removeSelf)); break;
        case kReadLocalToContent: PushMethod(L, KEL_LUA_CHECKED(localToContent)); break;
        case kReadContentToLocal: PushMethod(L, KEL_LUA_CHECKED(contentToLocal)); break;
        // stageBounds# and contentBounds read the same stage bounds, as do the two width keys and
        // the two height keys.
        case kReadStageBounds:
        case kReadContentBounds:
            PushBounds(L, o.GetStageBounds());
            break;
        case kReadStageWidth:
        case kReadContentWidth:
            PushExtent(L, o.GetStageBounds(), true);
            break;
        case kReadStageHeight:
        case kReadContentHeight:
            PushExtent(L, o.GetStageBounds(), false);
            break;
        // numChildren# reads nil; a group's child count is under length#, which is 0 for a
        // non-group.
        case kReadNumChildren:
            lua_pushnil(L);
            break;
        case kReadLength:
        {
            const GroupObject* group = o.AsGroupObject();
            lua_pushinteger(L, group ? group->NumChildren() : 0);
            break;
        }
        case kReadIsVisible: lua_pushboolean(L, o.IsProperty(DisplayObject::kIsVisible)); break;
        case kReadIsHitTestable: lua_pushboolean(L, o.IsProperty(DisplayObject::kIsHitTestable)); break;
        // The stored 0 to 255 alpha reads back as a fraction: 127 reads 127/255, about 0.498, so a
        // written 0.5 does not read back exactly.
        case kReadAlpha: lua_pushnumber(L, o.GetAlpha() / 255.0); break;
        case kReadParent:
        {
            const StageObject* stage = o.GetStage();
            GroupObject* parent = o.GetParent();
            // The parent is hidden unless the stage is onscreen or is the root; getParent is
            // looser and needs only some stage.
            if (!stage || !(stage->IsOnscreen() || stage->IsRoot()) || o.IsRoot() || !parent)
            {
                lua_pushnil(L);
            }
            else
            {
                LuaDisplayObjectProxyVTable::PushObject(L, *parent);
            }
            break;
        }
        case kReadStage:
        {
            StageObject* stage = o.GetStage();
            if (stage && stage->IsOnscreen())
            {
                LuaDisplayObjectProxyVTable::PushObject(L, *stage);
            }
            else
            {
                lua_pushnil(L);
            }
            break;
        }
        case kReadX:
        case kReadY:
            lua_pushnumber(L, PositionOf(o, kReadX == index));
            break;
        case kReadAnchorX: lua_pushnumber(L, o.GetAnchorX()); break;
        case kReadAnchorY: lua_pushnumber(L, o.GetAnchorY()); break;
        case kReadToFront: PushMethod(L, KEL_LUA_CHECKED(toFront)); break;
        case kReadToBack: PushMethod(L, KEL_LUA_CHECKED(toBack)); break;
        case kReadSetMask: PushMethod(L, KEL_LUA_CHECKED(setMask)); break;
        case kReadMaskX:
        case kReadMaskY:
        case kReadMaskScaleX:
        case kReadMaskScaleY:
        case kReadMaskRotation:
            // Example: maskScaleX is two past maskX, so mask property 2 is read.
            lua_pushnumber(L, o.GetMaskGeometricProperty(index - kReadMaskX));
            break;
        case kReadIsHitTestMasked:
            // False whenever there is no mask, whatever the flag says.
            lua_pushboolean(L, o.GetMask() && o.IsProperty(DisplayObject::kIsHitTestMasked));
            break;
        case kReadSetHasListener: PushMethod(L, KEL_LUA_CHECKED(_setHasListener)); break;
        default:
            return KEL_LUA_RESULTS(ValueForOtherKey(*this, L, object, key));
    }
    return KEL_LUA_RESULTS(1);
}

bool LuaDisplayObjectProxyVTable::SetValueForKey(lua_State* L, MLuaProxyable& object, const char* key, int valueIndex) const
{
    KEL_LUA_ENTRY(L);
    if (!key)
    {
        // A null key is not handled; for a handled key the result is true even when the value was
        // refused.
        return false;
    }
    DisplayObject& o = ToObject(object);
    const int index = WriteHash().Lookup(key);
    switch (index)
    {
        case kWriteIsVisible:
            o.SetVisible(LuaArgs::Truth(L, valueIndex));
            break;
        case kWriteIsHitTestable:
            o.SetProperty(DisplayObject::kIsHitTestable, LuaArgs::Truth(L, valueIndex));
            break;
        case kWriteAlpha:
        {
            // A level: limited to 0..1, then v x 255 truncated toward zero.
            lua_Number v;
            // A failed conversion returns true with nothing set and no last change recorded.
            if (!LuaArgs::PropertyNumber(L, valueIndex, key, LuaArgs::kLevel, v, LuaArgs::kNonNumberIsZero))
            {
                return true;
            }
            SetAlphaLevel(o, v);
            break;
        }
        case kWriteParent:
        case kWriteStage:
        case kWriteStageBounds:
            // These are accepted and ignored, yet still fall through to record a last change.
            break; // read-only
        case kWriteX:
        case kWriteY:
        {
            Real v;
            if (!LuaArgs::PropertyReal(L, valueIndex, key, v, LuaArgs::kNonNumberIsZero))
            {
                return true;
            }
            SetPosition(o, kWriteX == index, v);
            break;
        }
        case kWriteAnchorX:
        case kWriteAnchorY:
        {
            // Anchors have always raised for anything but a number; NaN is
            // no number either.
            lua_Number given;
            // The type test comes first, so a numeric string such as "0.5" is refused here
            // whatever ToNumber would do with it.
            if (LUA_TNUMBER != lua_type(L, valueIndex)
                || LuaArgs::kFine != LuaArgs::ToNumber(L, valueIndex, LuaArgs::kAnyNumber, given))
            {
                LuaArgs::Raise(L, kWriteAnchorX == index ? "ERROR: o.anchorX can only be set to a number.\n"
                                                         : "ERROR: o.anchorY can only be set to a number.\n");
            }
            const DisplayDefaults* defaults = DefaultsOf(L, o);
            // With the host's isAnchorClamped default, the anchor is taken as a level from 0 to 1,
            // otherwise as any real; with no host it is not clamped.
            const bool clamped = defaults && defaults->isAnchorClamped;
            lua_Number v;
            if (!LuaArgs::PropertyNumber(L, valueIndex, key, clamped ? LuaArgs::kLevel : LuaArgs::kReal, v))
            {
                return true;
            }
            if (kWriteAnchorX == index)
            {
                o.SetAnchorX(Real(v));
            }
            else
            {
                o.SetAnchorY(Real(v));
            }
            break;
        }
        case kWriteMaskX:
        case kWriteMaskY:
        case kWriteMaskScaleX:
        case kWriteMaskScaleY:
        case kWriteMaskRotation:
        {
            Real v;
            if (!LuaArgs::PropertyReal(L, valueIndex, key, v, LuaArgs::kNonNumberIsZero))
            {
                return true;
            }
            o.SetMaskGeometricProperty(index - kWriteMaskX, v);
            break;
        }
        case kWriteIsHitTestMasked:
            o.SetHitTestMasked(LuaArgs::Truth(L, valueIndex));
            break;
        default:
        {
            // Keys outside the write list that name a geometric property are set here with the
            // same number rules as x and y.
            const int kind = DisplayObject::GeometricPropertyForKey(key);
            if (kind < DisplayObject::kNumGeometricProperties)
            {
                Real v;
                if (!LuaArgs::PropertyReal(L, valueIndex, key, v, LuaArgs::kNonNumberIsZero))
                {
                    return true;
                }
                o.SetGeometricProperty(kind, v);
            }
            else if (!lua_isnumber(L, 2))
            {
                return false;
            }
            break;
        }
    }
    // Reached for every handled key, including read-only ones, so the object keeps the place of
    // the script that last wrote it.
    RecordLastChange(L, o);
    return true;
}

const LuaProxyVTable& LuaDisplayObjectProxyVTable::Parent() const
{
    // The top of the family, which ends Extends' walk up the parents.
    return *this;
}

const LuaProxyVTable* LuaDisplayObjectProxyVTable::FastTable() const
{
    // This table answers the numbered fast keys itself, through the two methods below.
    return this;
}

bool LuaDisplayObjectProxyVTable::FastValueForKey(const MLuaProxyable& object, int key, FastValue& out) const
{
    DisplayObject& o = ToObject(object);
    // Defaults to a number result; the method and boolean cases clear isNumber themselves.
    out.isNumber = true;
    out.method = nullptr;
    switch (key)
    {
        // The methods, as PushMethod gives them.
        case kFastTranslate: out.isNumber = false; out.method = KEL_LUA_CHECKED(translate); return true;
        case kFastScale: out.isNumber = false; out.method = KEL_LUA_CHECKED(scale); return true;
        case kFastRotate: out.isNumber = false; out.method = KEL_LUA_CHECKED(rotate); return true;
        case kFastGetParent: out.isNumber = false; out.method = KEL_LUA_CHECKED(getParent); return true;
        case kFastRemoveSelf: out.isNumber = false; out.method = KEL_LUA_CHECKED(removeSelf); return true;
        case kFastLocalToContent: out.isNumber = false; out.method = KEL_LUA_CHECKED(localToContent); return true;
        case kFastContentToLocal: out.isNumber = false; out.method = KEL_LUA_CHECKED(contentToLocal); return true;
        case kFastToFront: out.isNumber = false; out.method = KEL_LUA_CHECKED(toFront); return true;
        case kFastToBack: out.isNumber = false; out.method = KEL_LUA_CHECKED(toBack); return true;
        case kFastX:
        case kFastY:
            out.number = PositionOf(o, kFastX == key);
            return true;
        // What GetGeometricProperty answers for these, read in place.
        case kFastRotation:
            out.number = o.GetTransform().GetRotation();
            return true;
        case kFastXScale:
            out.number = o.GetTransform().GetXScale();
            return true;
        case kFastYScale:
            out.number = o.GetTransform().GetYScale();
            return true;
        case kFastWidth:
            out.number = o.GetGeometricProperty(DisplayObject::kWidth);
            return true;
        case kFastHeight:
            out.number = o.GetGeometricProperty(DisplayObject::kHeight);
            return true;
        case kFastAlpha:
            // The same fraction as the alpha read in ValueForKey: 255 reads 1.
            out.number = o.GetAlpha() / 255.0;
            return true;
        case kFastAnchorX:
            out.number = o.GetAnchorX();
            return true;
        case kFastAnchorY:
            out.number = o.GetAnchorY();
            return true;
        case kFastIsVisible:
            out.isNumber = false;
            out.boolean = o.IsProperty(DisplayObject::kIsVisible);
            return true;
        case kFastIsHitTestable:
            out.isNumber = false;
            out.boolean = o.IsProperty(DisplayObject::kIsHitTestable);
            return true;
        default:
            // False means there is no fast answer for this key.
            return false;
    }
}

bool LuaDisplayObjectProxyVTable::FastSetValueForKey(lua_State* L, MLuaProxyable& object, int key,
                                                     const FastValue& value) const
{
    DisplayObject& o = ToObject(object);
    switch (key)
    {
        case kFastIsVisible:
            o.SetVisible(value.boolean);
            break;
        case kFastIsHitTestable:
            o.SetProperty(DisplayObject::kIsHitTestable, value.boolean);
            break;
        case kFastAlpha:
        {
            // What PropertyNumber's level rule does with a number: NaN
            // warns, the rest is clamped.
            const double v = value.number;
            // v != v holds only for NaN, which is refused with nothing set.
            if (!value.isNumber || v != v)
            {
                return false;
            }
            // Example: 1.7 clamps to 1 and stores 255; -0.2 clamps to 0 and stores 0.
            SetAlphaLevel(o, v < 0 ? 0 : (v > 1 ? 1 : v));
            break;
        }
        default:
        {
            // The numbers PropertyReal takes without a warning.
            if (!value.isNumber || !(std::fabs(value.number) <= double(FLT_MAX)))
            {
                return false;
            }
            const Real v = Real(value.number);
            switch (key)
            {
                case kFastX:
                case kFastY:
                    SetPosition(o, kFastX == key, v);
                    break;
                case kFastRotation:
                    o.SetGeometricProperty(DisplayObject::kRotation, v);
                    break;
                case kFastXScale:
                    o.SetGeometricProperty(DisplayObject::kScaleX, v);
                    break;
                case kFastYScale:
                    o.SetGeometricProperty(DisplayObject::kScaleY, v);
                    break;
                case kFastWidth:
                    o.SetGeometricProperty(DisplayObject::kWidth, v);
                    break;
                case kFastHeight:
                    o.SetGeometricProperty(DisplayObject::kHeight, v);
                    break;
                default:
                    // Refused keys return before the last-change record, so it is made only for
                    // writes that were applied.
                    return false; // anchors (their writes check the defaults and may raise), methods
            }
            break;
        }
    }
    // Level 0 names the running function rather than level 1, because a fast write has no accessor
    // frame between it and the script.
    RecordLastChange(L, o, 0);
    return true;
}

} // namespace Kel
