/*
 * Serves Lua reads and writes of snapshot-object properties: its inner group and canvas group, an
 * invalidate method, texture filter and wrap modes, clear colour and canvas mode. Keys missing
 * from its single string hash fall through to the shape-object table, so snapshots also answer
 * fill, stroke and path keys. For a properties dump, this table's keys and the shape table's
 * unbraced string are wrapped together inside braces.
 */
#include "Display/LuaSnapshotObjectProxyVTable.h"

#include "Display/GroupObject.h"
#include "Display/LuaDisplayObjectProxyVTable.h"
#include "Display/LuaLibDisplay.h"
#include "Display/LuaShapeObjectProxyVTable.h"
#include "Display/SnapshotObject.h"
#include "Lua.h"
#include "Renderer/RenderTypes.h"
#include "StringHash.h"
#include "ZolvinPlugin.h"

extern "C" {
#include "lua.h"
}

#include <cstring>

namespace Kel {

namespace {

// The read and write switches both use these positions, so reordering means updating both.
const char* const kKeys[] = {
    "group",            // 0
    "invalidate",       // 1
    "textureFilter",    // 2
    "textureWrapX",     // 3
    "textureWrapY",     // 4
    "clearColor",       // 5
    "canvas",           // 6
    "canvasMode",       // 7
};
const int kKeyCount = int(sizeof(kKeys) / sizeof(kKeys[0]));

const StringHash& Hash()
{
    static const StringHash sHash(nullptr, kKeys, kKeyCount, 6, 1, __FILE__, __LINE__);
    return sHash;
}

// The const_cast lets the read path hand out mutable groups from a const object.
SnapshotObject& ToSnapshot(const MLuaProxyable& object)
{
    // Only snapshots are given this table.
    return const_cast<SnapshotObject&>(static_cast<const SnapshotObject&>(static_cast<const DisplayObject&>(object)));
}

// The inner groups get their Lua faces when Lua first asks for them.
void PushGroup(lua_State* L, GroupObject& group)
{
    // InitProxy runs first so PushProxy has a proxy to push.
    if (!group.HasProxy())
    {
        group.InitProxy(L);
    }
    group.PushProxy(L);
}

// snapshot:invalidate([mode]): "canvas" paints the canvas group over the
// texture at the next frame; anything else renders the main group anew.
int invalidate(lua_State* L)
{
    DisplayObject* object = LuaDisplayObjectProxyVTable::GetDisplayObject(L, 1);
    // Comparing the table's address rejects any receiver that is not a snapshot, making the call a
    // no-op.
    if (object && &object->ProxyVTable() == &LuaSnapshotObjectProxyVTable::Constant())
    {
        // A non-string mode, including nil, passes null to InvalidateFlagForString.
        const char* mode = (LUA_TSTRING == lua_type(L, 2)) ? lua_tostring(L, 2) : nullptr;
        static_cast<SnapshotObject*>(object)->SetDirty(SnapshotObject::InvalidateFlagForString(mode));
    }
    return 0;
}

} // namespace

const LuaSnapshotObjectProxyVTable& LuaSnapshotObjectProxyVTable::Constant()
{
    static const LuaSnapshotObjectProxyVTable sTable;
    return sTable;
}

int LuaSnapshotObjectProxyVTable::ValueForKey(lua_State* L, const MLuaProxyable& object, const char* key, bool dumping) const
{
    SnapshotObject& snapshot = ToSnapshot(object);
    // A null key maps to -1, which no case matches, so it goes to the parent.
    switch (key ? Hash().Lookup(key) : -1)
    {
        case 0:
            PushGroup(L, snapshot.GetGroup());
            return 1;
        case 1:
            Lua::PushCachedFunction(L, invalidate);
            return 1;
        case 2:
            lua_pushstring(L, RenderTypes::StringForTextureFilter(RenderTypes::Convert(snapshot.GetTextureFilter())));
            return 1;
        case 3:
            lua_pushstring(L, RenderTypes::StringForTextureWrap(RenderTypes::Convert(snapshot.GetTextureWrapX())));
            return 1;
        case 4:
            lua_pushstring(L, RenderTypes::StringForTextureWrap(RenderTypes::Convert(snapshot.GetTextureWrapY())));
            return 1;
        case 5:
            // The clear colour comes back as four float channels, r, g, b, a, each in 0..1.
            return LuaLibDisplay::PushColorResult(L, snapshot.GetClearColor(), false);
        case 6:
            PushGroup(L, snapshot.GetCanvas());
            return 1;
        case 7:
            lua_pushstring(L, SnapshotObject::StringForCanvasMode(snapshot.GetCanvasMode()));
            return 1;
        default:
            break;
    }
    const int n = Parent().ValueForKey(L, object, key, dumping);
    // Only the exact key _properties is wrapped, and only when the parent pushed one value.
    if (1 == n && key && 0 == std::strcmp(key, "_properties"))
    {
        return LuaDisplayObjectProxyVTable::WrapProperties(*this, L, object, kKeys, kKeyCount, "{ %s, %s }");
    }
    return n;
}

bool LuaSnapshotObjectProxyVTable::SetValueForKey(lua_State* L, MLuaProxyable& object, const char* key, int valueIndex) const
{
    SnapshotObject& snapshot = ToSnapshot(object);
    const int index = key ? Hash().Lookup(key) : -1;
    switch (index)
    {
        case 0:
        case 1:
        case 6:
            // Read-only keys warn and return true, so the assignment is dropped and never passed
            // to the parent.
            ZolvinLuaWarning(L, "the '%s' property of snapshot objects is read-only", key);
            return true;
        case 2:
            snapshot.SetTextureFilter(RenderTypes::Convert(RenderTypes::TextureFilterForString(lua_tostring(L, valueIndex))));
            return true;
        case 3:
            snapshot.SetTextureWrapX(RenderTypes::Convert(RenderTypes::TextureWrapForString(lua_tostring(L, valueIndex))));
            return true;
        case 4:
            snapshot.SetTextureWrapY(RenderTypes::Convert(RenderTypes::TextureWrapForString(lua_tostring(L, valueIndex))));
            return true;
        case 5:
        {
            // A non-table value leaves the clear colour at ColorZero().
            Color color = ColorZero();
            if (lua_istable(L, valueIndex))
            {
                LuaLibDisplay::ArrayToColor(L, valueIndex, color, false);
            }
            snapshot.SetClearColor(color);
            return true;
        }
        case 7:
        {
            // A non-string mode passes null to CanvasModeForString.
            const char* mode = (LUA_TSTRING == lua_type(L, valueIndex)) ? lua_tostring(L, valueIndex) : nullptr;
            snapshot.SetCanvasMode(SnapshotObject::CanvasModeForString(mode));
            return true;
        }
        default:
            return Parent().SetValueForKey(L, object, key, valueIndex);
    }
}

const LuaProxyVTable& LuaSnapshotObjectProxyVTable::Parent() const
{
    // Snapshots inherit shape properties, unlike lines, whose parent is the display-object table.
    return LuaShapeObjectProxyVTable::Constant();
}

} // namespace Kel
