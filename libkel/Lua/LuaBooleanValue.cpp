/*
 * Cloning a copied Lua boolean allocates a new value holding the same truth.
 */
#include "Lua/LuaBooleanValue.h"

namespace Kel {

LuaValue* LuaBooleanValue::Clone() const
{
    return new LuaBooleanValue(fValue);
}

} // namespace Kel
