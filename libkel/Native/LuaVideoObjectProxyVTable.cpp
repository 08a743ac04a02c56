/*
 * The single video table; its address is what kind checks compare.
 */
#include "Native/LuaVideoObjectProxyVTable.h"

namespace Kel {

const LuaVideoObjectProxyVTable& LuaVideoObjectProxyVTable::Constant()
{
    static const LuaVideoObjectProxyVTable sTable;
    return sTable;
}

} // namespace Kel
