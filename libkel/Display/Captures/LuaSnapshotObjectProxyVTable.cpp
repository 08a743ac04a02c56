#include "Display/Captures/LuaSnapshotObjectProxyVTable.h"

#include "Core/StringHash.h"
#include "Display/Captures/SnapshotObject.h"
#include "Display/Library/LuaLibDisplay.h"
#include "Display/Objects/GroupObject.h"
#include "Display/Objects/LuaDisplayArgs.h"
#include "Display/Objects/LuaDisplayObjectProxyVTable.h"
#include "Display/Paths/LuaShapeObjectProxyVTable.h"
#include "Lua/Lua.h"
#include "Lua/LuaArgs.h"
#include "Renderer/RenderTypes.h"

extern "C" {
#include "lua.h"
}

#include <cstring>

namespace Kel {

namespace {

// One list for reads and writes, in list order.
enum Key
{
    kGroup = 0,
    kInvalidate,
    kTextureFilter,
    kTextureWrapX,
    kTextureWrapY,
    kClearColor,
    kCanvas,
    kCanvasMode,

    kKeyCount
};

const char* const kKeys[] = {
    "group",
    "invalidate",
    "textureFilter",
    "textureWrapX",
    "textureWrapY",
    "clearColor",
    "canvas",
    "canvasMode",
};
static_assert(sizeof(kKeys) / sizeof(kKeys[0]) == kKeyCount, "one key per enumerator");

const StringHash& Hash()
{
    static const StringHash sHash(nullptr, kKeys, kKeyCount, 6, 1, __FILE__, __LINE__);
    return sHash;
}

SnapshotObject& ToSnapshot(const MLuaProxyable& object)
{
    // Only snapshots are given this table.
    return const_cast<SnapshotObject&>(static_cast<const SnapshotObject&>(static_cast<const DisplayObject&>(object)));
}

// The name written to textureFilter, textureWrapX, textureWrapY or
// canvasMode: a string (a number as its text). Any other value names none
// of the property's values, so the property takes its first one (given as
// first); a value other than nil is said.
const char* WrittenName(lua_State* L, int valueIndex, const char* key, const char* first)
{
    const int type = lua_type(L, valueIndex);
    if (LUA_TSTRING == type || LUA_TNUMBER == type)
    {
        return lua_tostring(L, valueIndex);
    }
    if (LUA_TNIL != type)
    {
        char problem[128];
        LuaArgs::Describe(L, valueIndex, LuaArgs::kWrongType, "string", nullptr, true, problem, sizeof(problem));
        LuaArgs::Warning(L, "property '%s' is no name (%s): %s", key, problem, first);
    }
    return nullptr;
}

// The inner groups get their Lua faces when Lua first asks for them.
void PushGroup(lua_State* L, GroupObject& group)
{
    if (!group.HasProxy())
    {
        group.InitProxy(L);
    }
    group.PushProxy(L);
}

// snapshot:invalidate([mode]): "canvas" paints the canvas group over the
// texture at the next frame; any other value (another name, true, a
// number), or none, renders the main group anew.
int invalidate(lua_State* L)
{
    // A plugin's snapshot answers through a table of its own that extends
    // the snapshot table.
    DisplayObject* object = LuaDisplayArgs::MethodObject(L, LuaSnapshotObjectProxyVTable::Constant(), "snapshot");
    if (object)
    {
        const char* mode = LUA_TSTRING == lua_type(L, 2) ? lua_tostring(L, 2) : nullptr;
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
    KEL_LUA_ENTRY(L);
    SnapshotObject& snapshot = ToSnapshot(object);
    switch (key ? Hash().Lookup(key) : -1)
    {
        case kGroup:
            PushGroup(L, snapshot.GetGroup());
            return KEL_LUA_RESULTS(1);
        case kInvalidate:
            Lua::PushCachedFunction(L, KEL_LUA_CHECKED(invalidate));
            return KEL_LUA_RESULTS(1);
        case kTextureFilter:
            lua_pushstring(L, RenderTypes::StringForTextureFilter(RenderTypes::Convert(snapshot.GetTextureFilter())));
            return KEL_LUA_RESULTS(1);
        case kTextureWrapX:
            lua_pushstring(L, RenderTypes::StringForTextureWrap(RenderTypes::Convert(snapshot.GetTextureWrapX())));
            return KEL_LUA_RESULTS(1);
        case kTextureWrapY:
            lua_pushstring(L, RenderTypes::StringForTextureWrap(RenderTypes::Convert(snapshot.GetTextureWrapY())));
            return KEL_LUA_RESULTS(1);
        case kClearColor:
            return KEL_LUA_RESULTS(LuaLibDisplay::PushColorResult(L, snapshot.GetClearColor(), false));
        case kCanvas:
            PushGroup(L, snapshot.GetCanvas());
            return KEL_LUA_RESULTS(1);
        case kCanvasMode:
            lua_pushstring(L, SnapshotObject::StringForCanvasMode(snapshot.GetCanvasMode()));
            return KEL_LUA_RESULTS(1);
        default:
            break;
    }
    const int n = Parent().ValueForKey(L, object, key, dumping);
    if (1 == n && key && 0 == std::strcmp(key, "_properties"))
    {
        return KEL_LUA_RESULTS(
            LuaDisplayObjectProxyVTable::WrapProperties(*this, L, object, kKeys, kKeyCount, "{ %s, %s }"));
    }
    return KEL_LUA_RESULTS(n);
}

bool LuaSnapshotObjectProxyVTable::SetValueForKey(lua_State* L, MLuaProxyable& object, const char* key, int valueIndex) const
{
    KEL_LUA_ENTRY(L);
    SnapshotObject& snapshot = ToSnapshot(object);
    const int index = key ? Hash().Lookup(key) : -1;
    switch (index)
    {
        case kGroup:
        case kInvalidate:
        case kCanvas:
            LuaArgs::Warning(L, "the '%s' property of snapshot objects is read-only", key);
            return true;
        case kTextureFilter:
        {
            const char* name = WrittenName(L, valueIndex, key, "linear");
            snapshot.SetTextureFilter(RenderTypes::Convert(RenderTypes::TextureFilterForString(name)));
            return true;
        }
        case kTextureWrapX:
        case kTextureWrapY:
        {
            const char* name = WrittenName(L, valueIndex, key, "clampToEdge");
            const Texture::Wrap wrap = RenderTypes::Convert(RenderTypes::TextureWrapForString(name));
            if (kTextureWrapX == index)
            {
                snapshot.SetTextureWrapX(wrap);
            }
            else
            {
                snapshot.SetTextureWrapY(wrap);
            }
            return true;
        }
        case kClearColor:
        {
            // A colour array; anything else is transparent black, and a
            // value other than nil is said.
            Color color = ColorZero();
            if (lua_istable(L, valueIndex))
            {
                LuaLibDisplay::ArrayToColor(L, valueIndex, color, false);
            }
            else if (!lua_isnil(L, valueIndex))
            {
                char problem[128];
                LuaArgs::Describe(L, valueIndex, LuaArgs::kWrongType, "table", nullptr, true, problem, sizeof(problem));
                LuaArgs::Warning(L, "property '%s' is no colour array (%s): transparent black", key, problem);
            }
            snapshot.SetClearColor(color);
            return true;
        }
        case kCanvasMode:
            snapshot.SetCanvasMode(SnapshotObject::CanvasModeForString(WrittenName(L, valueIndex, key, "append")));
            return true;
        default:
            return Parent().SetValueForKey(L, object, key, valueIndex);
    }
}

const LuaProxyVTable& LuaSnapshotObjectProxyVTable::Parent() const
{
    return LuaShapeObjectProxyVTable::Constant();
}

} // namespace Kel
