/*
 * Copies a number value.
 */
#include "Lua/LuaNumberValue.h"

namespace Kel {

LuaValue* LuaNumberValue::Clone() const
{
    return new LuaNumberValue(fValue);
}

} // namespace Kel
