#include "Lua/LuaConstant.h"

#include <cstdint>

extern "C" {
#include "lua.h"
}

namespace Kel {

// Members are compared as addresses, never dereferenced: integer arithmetic
// keeps members past the end of a small base object well defined.
void* LuaConstant::Make(const void* base, int i)
{
    return reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(base) + static_cast<intptr_t>(i));
}

bool LuaConstant::IsValid(const void* base, const void* p, int count)
{
    const uintptr_t b = reinterpret_cast<uintptr_t>(base);
    const uintptr_t q = reinterpret_cast<uintptr_t>(p);
    return q >= b && count > 0 && q - b < static_cast<uintptr_t>(count);
}

int LuaConstant::ToIndex(const void* base, const void* p, int count, int defaultIndex)
{
    return IsValid(base, p, count)
        ? static_cast<int>(reinterpret_cast<uintptr_t>(p) - reinterpret_cast<uintptr_t>(base))
        : defaultIndex;
}

int LuaConstant::ToIndex(lua_State* L, int index, const void* base, int count, int defaultIndex)
{
    if (lua_type(L, index) != LUA_TLIGHTUSERDATA)
    {
        return defaultIndex;
    }
    return ToIndex(base, lua_touserdata(L, index), count, defaultIndex);
}

} // namespace Kel
