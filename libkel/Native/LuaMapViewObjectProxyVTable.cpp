/*
 * Hands out a single function-local static table, built on the first call.
 */
#include "Native/LuaMapViewObjectProxyVTable.h"

namespace Kel {

const LuaMapViewObjectProxyVTable& LuaMapViewObjectProxyVTable::Constant()
{
    static const LuaMapViewObjectProxyVTable sTable;
    return sTable;
}

} // namespace Kel
