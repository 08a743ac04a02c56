#include "Display/Objects/LuaGroupObjectProxyVTable.h"

#include "Display/Objects/GroupObject.h"
#include "Display/Objects/LuaDisplayArgs.h"
#include "Display/Objects/LuaDisplayObjectProxyVTable.h"
#include "Display/Objects/MStageHost.h"
#include "Display/Objects/StageObject.h"
#include "Lua/Lua.h"
#include "Lua/LuaArgs.h"
#include "Lua/LuaProxy.h"
#include "Core/StringHash.h"

extern "C" {
#include "lua.h"
#include "lauxlib.h"
}

#include <climits>
#include <cstring>

namespace Kel {

namespace {

// The keys, in list order.
enum Key
{
    kInsert = 0,
    kRemove,
    kNumChildren,
    kAnchorChildren,

    kKeyCount
};

const char* const kKeys[] = {
    "insert",
    "remove",
    "numChildren",
    "anchorChildren",
};
static_assert(sizeof(kKeys) / sizeof(kKeys[0]) == kKeyCount, "one key per enumerator");

const char kInsertIntoItself[] = "ERROR: attempt to insert display object into itself";

const StringHash& Hash()
{
    static const StringHash sHash(nullptr, kKeys, kKeyCount, 0, 1, __FILE__, __LINE__);
    return sHash;
}

GroupObject& ToGroup(const MLuaProxyable& object)
{
    // Only groups, containers and stages are given this table.
    return *const_cast<GroupObject*>(static_cast<const DisplayObject&>(object).AsGroupObject());
}

// The group of a method: groups, containers and the stage.
GroupObject* GroupOfMethod(lua_State* L)
{
    DisplayObject* object = LuaDisplayArgs::MethodObject(L, LuaGroupObjectProxyVTable::Constant(), "group");
    return object ? object->AsGroupObject() : nullptr;
}

bool IsHoldingStage(const MStageHost* host, const GroupObject* group)
{
    return host && group
        && (group == host->GetOrphanage() || group == host->GetHitTestOrphanage());
}

int insert(lua_State* L)
{
    if (GroupObject* group = GroupOfMethod(L))
    {
        LuaGroupObjectProxyVTable::Insert(L, group);
    }
    return 0;
}

// remove(child) or remove(index): a table is a child, and one that is no
// child of this group (a plain table, an object removed and collected, an
// object elsewhere) gives nil; anything else is a 1-based index, and what
// no number is (nil, none, a name) reads as 0, so it gives nil too, as an
// index without a child does. A number no integer holds (NaN, an infinity)
// is refused.
int remove(lua_State* L)
{
    GroupObject* group = GroupOfMethod(L);
    if (!group)
    {
        return 0;
    }
    int index = -1;
    if (lua_istable(L, 2))
    {
        LuaArgs::Problem problem;
        const DisplayObject* child = LuaDisplayArgs::ToDisplayObject(L, 2, problem);
        index = child ? group->Find(child) : -1;
    }
    else if (lua_isnumber(L, 2))
    {
        // Converted to integer toward zero, as the index always was.
        const lua_Integer n = LuaArgs::CheckInteger(L, 2, INT_MIN + 1, INT_MAX, LuaArgs::kTruncateFraction);
        index = int(n) - 1;
    }
    if (0 == LuaGroupObjectProxyVTable::Remove(L, group, index))
    {
        lua_pushnil(L); // no child at that index
    }
    return 1;
}

} // namespace

const LuaGroupObjectProxyVTable& LuaGroupObjectProxyVTable::Constant()
{
    static const LuaGroupObjectProxyVTable sTable;
    return sTable;
}

int LuaGroupObjectProxyVTable::Insert(lua_State* L, GroupObject* group)
{
    if (!group)
    {
        return 0;
    }
    // insert(child [, resetTransform]) appends; insert(index, child
    // [, resetTransform]) puts the child at the 1-based index, the number
    // taken toward zero. An index of 0 is no index.
    lua_Integer i = 0;
    if (lua_isnumber(L, 2))
    {
        i = LuaArgs::CheckInteger(L, 2, lua_Integer(INT_MIN) + 1, INT_MAX, LuaArgs::kTruncateFraction);
    }
    int position = group->NumChildren();
    int childIndex = 2;
    if (0 != i)
    {
        position = int(i - 1);
        childIndex = 3;
    }
    const bool resetTransform = LuaArgs::Truth(L, childIndex + 1);

    if (!lua_istable(L, childIndex))
    {
        // What is no table is refused as a proxy is: "table expected".
        LuaProxy::GetProxy(L, childIndex);
    }
    // A plain table, or the table of an object already removed, is refused.
    DisplayObject* child = LuaDisplayArgs::CheckDisplayObject(L, childIndex);
    if (child == group)
    {
        LuaArgs::Raise(L, "%s", kInsertIntoItself);
    }
    if (child->IsRoot())
    {
        LuaArgs::Warning(L, "Insertion failed: display objects that are owned by offscreen resources cannot be inserted into groups");
        return 0;
    }
    // Putting a group into its own descendant would cut both out of the tree
    // as a cycle that every walk up the tree then follows for ever.
    for (const GroupObject* a = group->GetParent(); a; a = a->GetParent())
    {
        if (a == child)
        {
            LuaArgs::Raise(L, "%s", kInsertIntoItself);
        }
    }

    GroupObject* oldParent = child->GetParent();
    const int count = group->NumChildren();
    if (position < 0 || position > count)
    {
        // The group appends it.
        LuaArgs::Warning(L, "group index %d out of range (should be 1 to %d)", position + 1, count);
    }
    group->Insert(position, child, resetTransform);

    // An object removed earlier and not yet collected comes back whole.
    StageObject* stage = group->GetStage();
    if (oldParent != group && stage && IsHoldingStage(LuaDisplayObjectProxyVTable::HostOf(L, stage), oldParent))
    {
        if (LuaProxy* proxy = child->GetProxy())
        {
            lua_pushvalue(L, childIndex);
            proxy->AcquireTableRef(L);
            lua_pop(L, 1);
        }
        child->DidMoveOnscreen();
    }
    return 0;
}

int LuaGroupObjectProxyVTable::Remove(lua_State* L, GroupObject* group, int index)
{
    if (index < 0 || !group)
    {
        lua_pushnil(L);
        return 1;
    }
    return RemoveChild(L, group, index < group->NumChildren() ? group->ChildAt(index) : nullptr);
}

int LuaGroupObjectProxyVTable::RemoveChild(lua_State* L, GroupObject* group, DisplayObject* child)
{
    StageObject* stage = group->GetStageLink();
    if (!stage)
    {
        LuaArgs::Raise(L, "ERROR: attempt to remove an object that's already been removed from the stage or whose parent/ancestor group has already been removed");
    }
    MStageHost* host = LuaDisplayObjectProxyVTable::HostOf(L, stage);
    if (IsHoldingStage(host, group))
    {
        // Removed before and waiting to be collected: removing it again
        // changes nothing. (A child of a removed group is taken out of it
        // as any child is: its group's stage link is the holding stage.)
        if (!child || group->Find(child) < 0)
        {
            return 0;
        }
        child->PushProxy(L);
        return 1;
    }

    if (!child || !group->ReleaseChild(child))
    {
        return 0;
    }
    if (stage->GetFocus() == child)
    {
        stage->SetFocus(nullptr);
    }
    stage->SetFocus(child, nullptr);
    child->SetFocusId(nullptr);

    child->RemovedFromParent(L, group);
    child->PushProxy(L);

    if (!host)
    {
        // Nowhere to wait for collection: finalize and delete it now.
        child->Finalize(L);
        delete child;
        return 1;
    }
    // An object that a touch dispatch in progress still holds waits apart,
    // until the dispatch is done with it.
    StageObject* holding = child->IsProperty(DisplayObject::kIsHitTestResult)
        ? host->GetHitTestOrphanage() : host->GetOrphanage();
    holding->Insert(-1, child, false);
    child->WillMoveOffscreen();
    // A body lets go of its object at once; the physics step destroys it.
    child->RemoveExtensions();
    return 1;
}

int LuaGroupObjectProxyVTable::ValueForKey(lua_State* L, const MLuaProxyable& object, const char* key, bool dumping) const
{
    KEL_LUA_ENTRY(L);
    GroupObject& group = ToGroup(object);
    if (!key)
    {
        // group[n]: only a Lua number key reaches here without text.
        if (LUA_TNUMBER == lua_type(L, 2))
        {
            const lua_Number n = LuaArgs::NumberOr(L, 2, 0); // NaN is no child
            if (n >= 1 && n <= lua_Number(group.NumChildren()))
            {
                LuaDisplayObjectProxyVTable::PushObject(L, *group.ChildAt(int(n) - 1));
                return KEL_LUA_RESULTS(1);
            }
        }
        return KEL_LUA_RESULTS(Parent().ValueForKey(L, object, key, dumping));
    }
    switch (Hash().Lookup(key))
    {
        case kInsert: Lua::PushCachedFunction(L, KEL_LUA_CHECKED(insert)); return KEL_LUA_RESULTS(1);
        case kRemove: Lua::PushCachedFunction(L, KEL_LUA_CHECKED(remove)); return KEL_LUA_RESULTS(1);
        case kNumChildren: lua_pushinteger(L, group.NumChildren()); return KEL_LUA_RESULTS(1);
        case kAnchorChildren:
            lua_pushboolean(L, group.IsProperty(DisplayObject::kIsAnchorChildren));
            return KEL_LUA_RESULTS(1);
        default: break;
    }
    const int n = Parent().ValueForKey(L, object, key, dumping);
    if (1 == n && 0 == std::strcmp(key, "_properties"))
    {
        return KEL_LUA_RESULTS(
            LuaDisplayObjectProxyVTable::WrapProperties(*this, L, object, kKeys, kKeyCount, "{ %s, %s }"));
    }
    return KEL_LUA_RESULTS(n);
}

bool LuaGroupObjectProxyVTable::SetValueForKey(lua_State* L, MLuaProxyable& object, const char* key, int valueIndex) const
{
    KEL_LUA_ENTRY(L);
    if (key && kAnchorChildren == Hash().Lookup(key))
    {
        ToGroup(object).SetAnchorChildren(LuaArgs::Truth(L, valueIndex));
        return true;
    }
    return Parent().SetValueForKey(L, object, key, valueIndex);
}

const LuaProxyVTable& LuaGroupObjectProxyVTable::Parent() const
{
    return LuaDisplayObjectProxyVTable::Constant();
}

const LuaProxyVTable* LuaGroupObjectProxyVTable::FastTable() const
{
    return Parent().FastTable();
}

} // namespace Kel
