/*
 * The single text field table; its address is the identity kind checks compare.
 */
#include "Native/LuaTextFieldObjectProxyVTable.h"

namespace Kel {

const LuaTextFieldObjectProxyVTable& LuaTextFieldObjectProxyVTable::Constant()
{
    static const LuaTextFieldObjectProxyVTable sTable;
    return sTable;
}

} // namespace Kel
