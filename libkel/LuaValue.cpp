#include "LuaValue.h"

namespace Kel {

LuaValue::~LuaValue()
{
}

} // namespace Kel
