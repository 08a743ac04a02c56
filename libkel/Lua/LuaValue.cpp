#include "Lua/LuaValue.h"

namespace Kel {

LuaValue::~LuaValue()
{
}

} // namespace Kel
