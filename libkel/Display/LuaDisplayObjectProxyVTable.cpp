/*
 * Answers Lua reads and writes on display-object proxies by mapping each key to DisplayObject
 * calls. ValueForKey and SetValueForKey look the key up in a StringHash built from kReadKeys or
 * kWriteKeys. The resulting index picks a switch case. Keys outside the tables fall back to the
 * object's geometric properties and then to the debug keys "_properties", "_type", "_defined" and
 * "_lastChange". Method keys push cached C functions; each finds its object again through
 * GetDisplayObject. That call accepts only proxies whose vtable chain reaches Constant(). Every
 * write the table accepts stamps the calling script's chunk and line on the object.
 */
#include "Display/LuaDisplayObjectProxyVTable.h"

#include "Display/BitmapMask.h"
#include "Display/Display.h"
#include "Display/DisplayDefaults.h"
#include "Display/DisplayObject.h"
#include "Display/GroupObject.h"
#include "Display/LuaGroupObjectProxyVTable.h"
#include "Display/StageObject.h"
#include "FilePath.h"
#include "Lua.h"
#include "LuaConstant.h"
#include "LuaContext.h"
#include "LuaProxy.h"
#include "Runtime.h"
#include "String.h"
#include "StringHash.h"

extern "C" {
#include "lua.h"
#include "lauxlib.h"
}

#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_set>

namespace Kel {

namespace {

// Room for one formatted "key": value pair in PushProperties; snprintf truncates anything longer.
enum { kPairBufferSize = 10240 };

// Each key's position is its case number in ValueForKey, so adding or reordering keys means
// changing the switch to match.
const char* const kReadKeys[] = {
    "translate",            // 0
    "scale",                // 1
    "rotate",               // 2
    "getParent",            // 3
    "setReferencePoint",    // 4
    "removeSelf",           // 5
    "localToContent",       // 6
    "contentToLocal",       // 7
    "stageBounds#",         // 8
    "stageWidth#",          // 9
    "stageHeight#",         // 10
    "numChildren#",         // 11
    "length#",              // 12
    "isVisible",            // 13
    "isHitTestable",        // 14
    "alpha",                // 15
    "parent",               // 16
    "stage",                // 17
    "x",                    // 18
    "y",                    // 19
    "anchorX",              // 20
    "anchorY",              // 21
    "contentBounds",        // 22
    "contentWidth",         // 23
    "contentHeight",        // 24
    "toFront",              // 25
    "toBack",               // 26
    "setMask",              // 27
    "maskX",                // 28
    "maskY",                // 29
    "maskScaleX",           // 30
    "maskScaleY",           // 31
    "maskRotation",         // 32
    "isHitTestMasked",      // 33
    "_setHasListener",      // 34
};
const int kReadKeyCount = int(sizeof(kReadKeys) / sizeof(kReadKeys[0]));

// Positions are the case numbers in SetValueForKey, with numbering independent of kReadKeys.
const char* const kWriteKeys[] = {
    "isVisible",            // 0
    "isHitTestable",        // 1
    "alpha",                // 2
    "parent",               // 3
    "stage",                // 4
    "x",                    // 5
    "y",                    // 6
    "anchorX",              // 7
    "anchorY",              // 8
    "stageBounds",          // 9
    "maskX",                // 10
    "maskY",                // 11
    "maskScaleX",           // 12
    "maskScaleY",           // 13
    "maskRotation",         // 14
    "isHitTestMasked",      // 15
};
const int kWriteKeyCount = int(sizeof(kWriteKeys) / sizeof(kWriteKeys[0]));

const StringHash& ReadHash()
{
    // Built once on first use; function-local static initialization is thread-safe in C++11.
    static const StringHash sHash(nullptr, kReadKeys, kReadKeyCount, 33, 15, __FILE__, __LINE__);
    return sHash;
}

const StringHash& WriteHash()
{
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
    // An empty rect reports all four fields as 0 rather than its stored values.
    const bool empty = bounds.IsEmpty();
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
    lua_Integer extent = 0;
    if (!bounds.IsEmpty())
    {
        // Truncated toward zero: 10.7 reads 10.
        extent = lua_Integer(width ? bounds.xMax - bounds.xMin : bounds.yMax - bounds.yMin);
    }
    lua_pushinteger(L, extent);
}

const DisplayDefaults* DefaultsOf(lua_State* L, const DisplayObject& object)
{
    // The object's own stage display is preferred; when it is off stage, the runtime's display is
    // used. Null comes back when neither exists.
    const StageObject* stage = object.GetStage();
    if (stage && stage->GetDisplay())
    {
        return &stage->GetDisplay()->GetDefaults();
    }
    const Runtime* runtime = LuaContext::GetRuntime(L);
    return runtime ? &runtime->GetDisplay().GetDefaults() : nullptr;
}

// Chunk names that wrote display objects, kept for the process: an object
// records a pointer to its chunk's name and the line, so that the writes a
// game makes every frame copy and allocate nothing. Only a chunk the object
// has not seen before comes here.
const char* InternChunkName(const char* name)
{
    static std::mutex sLock;
    // The set is allocated and never freed, and its nodes never move on insert. Returned c_str
    // pointers therefore stay valid for the rest of the process.
    static std::unordered_set<std::string>* sNames = new std::unordered_set<std::string>();
    std::lock_guard<std::mutex> guard(sLock);
    // A name already present returns the existing string, so each distinct chunk name is stored
    // once.
    return sNames->insert(name).first->c_str();
}

// Where the calling script stands (luaL_where at level 1), without making
// the text: a level without a line keeps the previous record.
void RecordLastChange(lua_State* L, DisplayObject& object)
{
    lua_Debug ar;
    if (!lua_getstack(L, 1, &ar))
    {
        return;
    }
    lua_getinfo(L, "Sl", &ar);
    if (ar.currentline <= 0)
    {
        return;
    }
    const char* chunk = object.GetLastChangeChunk();
    // Comparing with the object's last chunk first means the lock is only taken when the writing
    // chunk changes.
    if (!chunk || 0 != std::strcmp(chunk, ar.short_src))
    {
        chunk = InternChunkName(ar.short_src);
    }
    object.SetLastChange(chunk, ar.currentline);
}

// Reference points of graphics-compatibility-1 scripts: the display
// library's constants CenterReferencePoint (0) to CenterLeftReferencePoint
// (8) are one light-userdata family whose base is the centre.
int ReferencePointIndex(lua_State* L, int index)
{
    const void* base = nullptr;
    // The base constant is looked up on every call. If the global or the constant is missing, or
    // the argument is not light userdata, the result is 0, the centre.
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
    if (!base || !lua_islightuserdata(L, index))
    {
        return 0;
    }
    return LuaConstant::ToIndex(base, lua_touserdata(L, index), 9, 0);
}

// Methods ------------------------------------------------------------------

int translate(lua_State* L)
{
    // A non-object self makes the call a no-op without checking the number arguments.
    DisplayObject* o = LuaDisplayObjectProxyVTable::GetDisplayObject(L, 1);
    if (o)
    {
        const Real dx = Real(luaL_checknumber(L, 2));
        const Real dy = Real(luaL_checknumber(L, 3));
        o->Translate(dx, dy);
    }
    return 0;
}

int scale(lua_State* L)
{
    DisplayObject* o = LuaDisplayObjectProxyVTable::GetDisplayObject(L, 1);
    if (o)
    {
        const Real sx = Real(luaL_checknumber(L, 2));
        const Real sy = Real(luaL_checknumber(L, 3));
        o->Scale(sx, sy, false);
    }
    return 0;
}

int rotate(lua_State* L)
{
    DisplayObject* o = LuaDisplayObjectProxyVTable::GetDisplayObject(L, 1);
    if (o)
    {
        o->Rotate(Real(luaL_checknumber(L, 2)));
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
    // Returns nil for objects off stage, for roots or for orphans, but returns nothing at all when
    // self is not a display object.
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
        return luaL_error(L, "ERROR: object:setReferencePoint() is only available in graphicsCompatibility 1.0 mode. Use anchor points instead.");
    }
    // Only an explicit nil resets. A missing argument instead reaches ReferencePointIndex as
    // non-userdata and sets index 0, the centre.
    const bool reset = lua_isnil(L, 2) && !lua_isnone(L, 2);
    if (reset)
    {
        o->ResetReferencePoint();
    }
    else
    {
        o->SetReferencePoint(ReferencePointIndex(L, 2));
    }
    if (o->AsGroupObject())
    {
        // Groups anchor their children only when a reference point is set, not after a reset.
        o->SetAnchorChildren(!reset);
    }
    return 0;
}

int removeSelf(lua_State* L)
{
    DisplayObject* o = LuaDisplayObjectProxyVTable::GetDisplayObject(L, 1);
    if (!o)
    {
        lua_pushnil(L);
        return 1;
    }
    GroupObject* parent = o->GetParent();
    // A root or orphan returns no values; otherwise removal is delegated to the group at the
    // object's own child index.
    if (o->IsRoot() || !parent)
    {
        return 0;
    }
    return LuaGroupObjectProxyVTable::Remove(L, parent, parent->Find(o));
}

int localToContent(lua_State* L)
{
    DisplayObject* o = LuaDisplayObjectProxyVTable::GetDisplayObject(L, 1);
    if (!o)
    {
        return 0;
    }
    const Real x = Real(luaL_checknumber(L, 2));
    const Real y = Real(luaL_checknumber(L, 3));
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
        // The coordinates come back as given.
        const int top = lua_gettop(L);
        // Worked case: obj:contentToLocal(5, 6) on a dead proxy has top 3 and returns the top two
        // values, 5 and 6.
        return top < 2 ? top : 2;
    }
    // Unlike localToContent, non-numeric coordinates read as 0 instead of raising an error.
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

int setMask(lua_State* L)
{
    DisplayObject* o = LuaDisplayObjectProxyVTable::GetDisplayObject(L, 1);
    if (!o)
    {
        return 0;
    }
    BitmapMask* mask = nullptr;
    // Any non-userdata argument, nil included, leaves mask null, so SetMask clears the mask.
    if (LUA_TUSERDATA == lua_type(L, 2))
    {
        // Raises a Lua error for userdata that is not a FilePath.
        luaL_checkudata(L, 2, FilePath::kMetatableName);
        const FilePath* path = FilePath::ToFilePath(L, 2);
        Runtime* runtime = LuaContext::GetRuntime(L);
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
    const uint8_t mask = DisplayObject::ListenerMaskForName(lua_tostring(L, 2));
    // Names with no listener bit give mask 0 and are ignored.
    if (mask)
    {
        o->SetListenerBits(mask, lua_toboolean(L, 3));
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
    for (int i = 0; i < count; ++i)
    {
        const int kind = DisplayObject::GeometricPropertyForKey(keys[i]);
        // Keys marked with '#' and keys without a geometric kind are left out of the list.
        if (std::strchr(keys[i], '#') || kind >= DisplayObject::kNumGeometricProperties)
        {
            continue;
        }
        std::snprintf(buffer, sizeof(buffer), "\"%s\": %g", keys[i], double(o.GetGeometricProperty(kind)));
        // A separator goes only between pairs, never before the first.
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
        const int n = extensions->ValueForKey(L, object, "_properties", true);
        // Only a single string result is appended; any other count of results is popped and
        // ignored.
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

    // The result is "geometric, own"; either side may be empty, leaving a stray separator.
    lua_pushfstring(L, "%s, %s", geometric.GetString() ? geometric.GetString() : "",
                    own.GetString() ? own.GetString() : "");
    return 1;
}

} // namespace

const LuaDisplayObjectProxyVTable& LuaDisplayObjectProxyVTable::Constant()
{
    static const LuaDisplayObjectProxyVTable sTable;
    return sTable;
}

void LuaDisplayObjectProxyVTable::PushObject(lua_State* L, DisplayObject& object)
{
    // A proxy is created lazily here only for a stage object shown on screen that lacks one; other
    // objects push their existing proxy.
    if (!object.HasProxy() && static_cast<DisplayObject*>(object.GetStage()) == &object)
    {
        // The object is its own stage, so it is a StageObject.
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
    const LuaProxyVTable* root = &Constant();
    // The family is a few levels deep; the bound only guards against a
    // foreign table whose parents form a loop.
    for (int depth = 0; table && depth < 16; ++depth)
    {
        if (table == root)
        {
            return true;
        }
        const LuaProxyVTable* parent = &table->Parent();
        // A table that is its own parent ends the walk. Constant() does this, but it has already
        // matched the check above.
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
    // Null comes back for non-proxies, for proxies whose object is gone and for proxies of other
    // vtable families.
    LuaProxy* proxy = LuaProxy::GetProxy(L, index);
    MLuaProxyable* object = proxy ? proxy->GetObject() : nullptr;
    if (!object || !IsDisplayObjectTable(proxy->GetVTable()))
    {
        return nullptr;
    }
    return static_cast<DisplayObject*>(object);
}

int LuaDisplayObjectProxyVTable::WrapProperties(const LuaProxyVTable& table, lua_State* L, const MLuaProxyable& object,
                                                const char* const keys[], int count, const char* format)
{
    // The parent's property text must already be on top of the stack. Removing it afterwards
    // leaves the combined string in its slot.
    const int parent = lua_gettop(L);
    String own(LuaContext::GetAllocator(L));
    DumpObjectProperties(table, L, object, keys, count, own);
    const char* parentText = lua_tostring(L, parent);
    // The format takes two %s: this table's pairs first, then the parent's text.
    lua_pushfstring(L, format, own.GetString() ? own.GetString() : "", parentText ? parentText : "");
    lua_remove(L, parent);
    return 1;
}

int LuaDisplayObjectProxyVTable::ValueForKey(lua_State* L, const MLuaProxyable& object, const char* key, bool) const
{
    if (!key)
    {
        return 0;
    }
    DisplayObject& o = ToObject(object);
    const int index = ReadHash().Lookup(key);
    switch (index)
    {
        case 0: Lua::PushCachedFunction(L, translate); return 1;
        case 1: Lua::PushCachedFunction(L, scale); return 1;
        case 2: Lua::PushCachedFunction(L, rotate); return 1;
        case 3: Lua::PushCachedFunction(L, getParent); return 1;
        case 4: Lua::PushCachedFunction(L, setReferencePoint); return 1;
        case 5: Lua::PushCachedFunction(L, removeSelf); return 1;
        case 6: Lua::PushCachedFunction(L, localToContent); return 1;
        case 7: Lua::PushCachedFunction(L, contentToLocal); return 1;
        // "stageBounds#" and "contentBounds" share the stage bounds; the same pairing holds for
        // the width and height keys.
        case 8:
        case 22:
            PushBounds(L, o.GetStageBounds());
            return 1;
        case 9:
        case 23:
            PushExtent(L, o.GetStageBounds(), true);
            return 1;
        case 10:
        case 24:
            PushExtent(L, o.GetStageBounds(), false);
            return 1;
        case 11:
            // "numChildren#" always reads nil on this table.
            lua_pushnil(L);
            return 1;
        case 12:
        {
            const GroupObject* group = o.AsGroupObject();
            // Non-groups report 0 children.
            lua_pushinteger(L, group ? group->NumChildren() : 0);
            return 1;
        }
        case 13: lua_pushboolean(L, o.IsProperty(DisplayObject::kIsVisible)); return 1;
        case 14: lua_pushboolean(L, o.IsProperty(DisplayObject::kIsHitTestable)); return 1;
        // Alpha is stored 0 to 255 and read as a fraction, so 128 reads about 0.502.
        case 15: lua_pushnumber(L, o.GetAlpha() / 255.0); return 1;
        case 16:
        {
            const StageObject* stage = o.GetStage();
            GroupObject* parent = o.GetParent();
            // The parent is nil unless the stage is onscreen or is itself the root.
            if (!stage || !(stage->IsOnscreen() || stage->IsRoot()) || o.IsRoot() || !parent)
            {
                lua_pushnil(L);
            }
            else
            {
                LuaDisplayObjectProxyVTable::PushObject(L, *parent);
            }
            return 1;
        }
        case 17:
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
            return 1;
        }
        case 18:
        case 19:
        {
            const bool isX = (18 == index);
            Real v = o.GetTransform().GetProperty(isX ? DisplayObject::kOriginX : DisplayObject::kOriginY);
            if (UsesReferencePoint(o))
            {
                const Point offset = o.GetAnchorOffset();
                // The legacy x subtracts the anchor offset and the write path adds it back, so
                // values round-trip. With offset 10 and origin 110, x reads 100, and writing 100
                // stores 110 again.
                v -= isX ? offset.x : offset.y;
            }
            lua_pushnumber(L, v);
            return 1;
        }
        case 20: lua_pushnumber(L, o.GetAnchorX()); return 1;
        case 21: lua_pushnumber(L, o.GetAnchorY()); return 1;
        case 25: Lua::PushCachedFunction(L, toFront); return 1;
        case 26: Lua::PushCachedFunction(L, toBack); return 1;
        case 27: Lua::PushCachedFunction(L, setMask); return 1;
        case 28:
        case 29:
        case 30:
        case 31:
        case 32:
            // Subtracting 28 maps maskX to maskRotation onto 0 to 4, the same numbering the write
            // path gets by subtracting 10.
            lua_pushnumber(L, o.GetMaskGeometricProperty(index - 28));
            return 1;
        case 33:
            // Reads false without a mask, whatever the flag says.
            lua_pushboolean(L, o.GetMask() && o.IsProperty(DisplayObject::kIsHitTestMasked));
            return 1;
        case 34: Lua::PushCachedFunction(L, _setHasListener); return 1;
        default:
            break;
    }

    // A kind at or above kNumGeometricProperties means the key is not geometric.
    const int kind = DisplayObject::GeometricPropertyForKey(key);
    if (kind < DisplayObject::kNumGeometricProperties)
    {
        lua_pushnumber(L, o.GetGeometricProperty(kind));
        return 1;
    }
    if (0 == std::strcmp(key, "_properties"))
    {
        return PushProperties(*this, L, object);
    }
    if (0 == std::strcmp(key, "_type") || 0 == std::strcmp(key, "_defined"))
    {
        // The second character tells "_type" from "_defined".
        const char* text = ('t' == key[1]) ? o.GetClassName() : o.GetCreationLocation();
        if (text)
        {
            lua_pushstring(L, text);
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
            // Uses the "chunk:line: " shape of luaL_where.
            lua_pushfstring(L, "%s:%d: ", o.GetLastChangeChunk(), o.GetLastChangeLine());
        }
        else
        {
            lua_pushnil(L);
        }
        return 1;
    }
    // Zero results mean this table did not handle the key.
    return 0;
}

bool LuaDisplayObjectProxyVTable::SetValueForKey(lua_State* L, MLuaProxyable& object, const char* key, int valueIndex) const
{
    if (!key)
    {
        return false;
    }
    DisplayObject& o = ToObject(object);
    const int index = WriteHash().Lookup(key);
    switch (index)
    {
        case 0:
            o.SetVisible(lua_toboolean(L, valueIndex));
            break;
        case 1:
            o.SetProperty(DisplayObject::kIsHitTestable, lua_toboolean(L, valueIndex));
            break;
        case 2:
        {
            // Truncated toward zero, then limited (NaN gives 0).
            const double scaled = std::trunc(double(lua_tonumber(L, valueIndex)) * 255.0);
            const uint8_t alpha = scaled > 255.0 ? 255 : (scaled > 0.0 ? uint8_t(scaled) : 0);
            o.SetAlpha(alpha);
            break;
        }
        case 3:
        case 4:
        case 9:
            // Read-only keys are accepted without effect, but they still count as handled and
            // still record the last change.
            break; // read-only
        case 5:
        case 6:
        {
            Real v = Real(lua_tonumber(L, valueIndex));
            if (UsesReferencePoint(o))
            {
                const Point offset = o.GetAnchorOffset();
                v += (5 == index) ? offset.x : offset.y;
            }
            o.SetGeometricProperty(5 == index ? DisplayObject::kOriginX : DisplayObject::kOriginY, v);
            break;
        }
        case 7:
        case 8:
        {
            if (LUA_TNUMBER != lua_type(L, valueIndex))
            {
                // luaL_error does not return, so the return below is never reached.
                luaL_error(L, 7 == index ? "ERROR: o.anchorX can only be set to a number.\n"
                                         : "ERROR: o.anchorY can only be set to a number.\n");
                return true;
            }
            Real v = Real(lua_tonumber(L, valueIndex));
            const DisplayDefaults* defaults = DefaultsOf(L, o);
            if (defaults && defaults->isAnchorClamped)
            {
                // With clamping on, 1.5 becomes 1 and -0.2 becomes 0; without it, any number is
                // stored.
                v = v < 0 ? Real(0) : (v > 1 ? Real(1) : v);
            }
            if (7 == index)
            {
                o.SetAnchorX(v);
            }
            else
            {
                o.SetAnchorY(v);
            }
            break;
        }
        case 10:
        case 11:
        case 12:
        case 13:
        case 14:
            // Subtracting 10 maps maskX to maskRotation onto 0 to 4.
            o.SetMaskGeometricProperty(index - 10, Real(lua_tonumber(L, valueIndex)));
            break;
        case 15:
            o.SetHitTestMasked(lua_toboolean(L, valueIndex));
            break;
        default:
        {
            const int kind = DisplayObject::GeometricPropertyForKey(key);
            if (kind < DisplayObject::kNumGeometricProperties)
            {
                o.SetGeometricProperty(kind, Real(lua_tonumber(L, valueIndex)));
            }
            else if (!lua_isnumber(L, 2))
            {
                return false;
            }
            break;
        }
    }
    // Every handled write stamps the caller's chunk and line, which "_lastChange" later reports.
    RecordLastChange(L, o);
    return true;
}

const LuaProxyVTable& LuaDisplayObjectProxyVTable::Parent() const
{
    // The root of the family is its own parent, which is what stops the walk in
    // IsDisplayObjectTable.
    return *this;
}

} // namespace Kel
