// The Lua property table of groups and containers: the tree operations
// (insert, remove), children by number (group[1] is the bottom child),
// numChildren and anchorChildren. Every other key is the display object
// table's.
//
// A child taken out with remove waits in the scene's orphanage until the
// next orphan collection finalizes and deletes it; inserting it again before
// that keeps the object and its Lua table, fields included.
#ifndef KEL_DISPLAY_LUA_GROUP_OBJECT_PROXY_V_TABLE_H
#define KEL_DISPLAY_LUA_GROUP_OBJECT_PROXY_V_TABLE_H

#include "Lua/LuaProxyVTable.h"

namespace Kel {

class DisplayObject;
class GroupObject;

class LuaGroupObjectProxyVTable : public LuaProxyVTable
{
public:
    static const LuaGroupObjectProxyVTable& Constant();

    // The group method insert ([index,] child [, resetTransform], read
    // from stack index 2 on) on the given group; pushes nothing.
    static int Insert(lua_State* L, GroupObject* group);
    // Takes the child at the 0-based index out of the group into the
    // orphanage and pushes its proxy table (nil for a negative index,
    // nothing when there is no child at the index).
    static int Remove(lua_State* L, GroupObject* group, int index);
    // The same for a child of the group given by itself, at a flat cost
    // whatever its place (nothing when it is not the group's child).
    static int RemoveChild(lua_State* L, GroupObject* group, DisplayObject* child);

    int ValueForKey(lua_State* L, const MLuaProxyable& object, const char* key, bool dumping) const override;
    bool SetValueForKey(lua_State* L, MLuaProxyable& object, const char* key, int valueIndex) const override;
    const LuaProxyVTable& Parent() const override;
    // No fast key is one of this table's own: the parent's table answers them.
    const LuaProxyVTable* FastTable() const override;

protected:
    LuaGroupObjectProxyVTable() = default;
};

} // namespace Kel

#endif
