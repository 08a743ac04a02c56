#include "Lua/LuaStackGuard.h"

#include "Core/Log.h"

#include <cstdlib>
#include <exception>

extern "C" {
#include "lua.h"
}

namespace Kel {

LuaStackGuard::LuaStackGuard(lua_State* L, const char* label, int expectedChange, Mode mode)
:   fL(L),
    fExpectedTop(lua_gettop(L) + expectedChange),
    fLabel(label ? label : ""),
    fEntryTop(lua_gettop(L)),
    fUnwinding(std::uncaught_exceptions()),
    fMode(mode)
{
}

LuaStackGuard::~LuaStackGuard()
{
    // A Lua error is a C++ exception here: the stack it leaves is not the
    // guarded code's doing.
    if (std::uncaught_exceptions() > fUnwinding)
    {
        return;
    }
    int top = lua_gettop(fL);
    if (top != fExpectedTop)
    {
        Kel_Log("ERROR: %s Unbalanced Lua stack: expectedTop(%d) != newTop(%d)\n", fLabel, fExpectedTop, top);
        if (kAssert == fMode)
        {
            std::abort();
        }
    }
}

bool LuaStackGuard::IsBalanced() const
{
    return lua_gettop(fL) == fExpectedTop;
}

int LuaStackGuard::Results(int n)
{
    fExpectedTop = fEntryTop + n;
    return n;
}

} // namespace Kel
