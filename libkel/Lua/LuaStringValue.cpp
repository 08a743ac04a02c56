/*
 * Clone copies the held string into a new LuaStringValue.
 */
#include "Lua/LuaStringValue.h"

namespace Kel {

LuaValue* LuaStringValue::Clone() const
{
    return new LuaStringValue(fValue);
}

} // namespace Kel
