/*
 * The single text box table; its address is the identity kind checks compare.
 */
#include "Native/LuaTextBoxObjectProxyVTable.h"

namespace Kel {

const LuaTextBoxObjectProxyVTable& LuaTextBoxObjectProxyVTable::Constant()
{
    static const LuaTextBoxObjectProxyVTable sTable;
    return sTable;
}

} // namespace Kel
