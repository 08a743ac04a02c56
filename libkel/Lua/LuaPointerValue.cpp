/*
 * Copies a light userdata pointer.
 */
#include "Lua/LuaPointerValue.h"

namespace Kel {

LuaValue* LuaPointerValue::Clone() const
{
    return new LuaPointerValue(fValue);
}

} // namespace Kel
