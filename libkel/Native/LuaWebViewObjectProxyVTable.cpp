/*
 * The single web view table; its address is what kind checks compare.
 */
#include "Native/LuaWebViewObjectProxyVTable.h"

namespace Kel {

const LuaWebViewObjectProxyVTable& LuaWebViewObjectProxyVTable::Constant()
{
    static const LuaWebViewObjectProxyVTable sTable;
    return sTable;
}

} // namespace Kel
