/*
 * Proxy table for embossed text objects that adds no keys of its own: ValueForKey and
 * SetValueForKey pass each read and write, with the same arguments, to the text object table
 * returned by Parent.
 */
#include "Display/LuaEmbossedTextObjectProxyVTable.h"

#include "Display/LuaTextObjectProxyVTable.h"

namespace Kel {

const LuaEmbossedTextObjectProxyVTable& LuaEmbossedTextObjectProxyVTable::Constant()
{
    // A function-local static is built once on the first call, and every caller shares that one
    // table.
    static const LuaEmbossedTextObjectProxyVTable sTable;
    return sTable;
}

int LuaEmbossedTextObjectProxyVTable::ValueForKey(lua_State* L, const MLuaProxyable& object, const char* key, bool dumping) const
{
    return Parent().ValueForKey(L, object, key, dumping);
}

bool LuaEmbossedTextObjectProxyVTable::SetValueForKey(lua_State* L, MLuaProxyable& object, const char* key, int valueIndex) const
{
    return Parent().SetValueForKey(L, object, key, valueIndex);
}

const LuaProxyVTable& LuaEmbossedTextObjectProxyVTable::Parent() const
{
    return LuaTextObjectProxyVTable::Constant();
}

} // namespace Kel
