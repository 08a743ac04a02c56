/*
 * Records the expected stack top when built and compares it when destroyed, logging the label and
 * both tops on a mismatch; IsBalanced makes the same test at any time.
 */
#include "LuaStackGuard.h"

#include "Log.h"

extern "C" {
#include "lua.h"
}

namespace Kel {

LuaStackGuard::LuaStackGuard(lua_State* L, const char* label, int expectedChange)
:   fL(L),
    fExpectedTop(lua_gettop(L) + expectedChange),
    fLabel(label ? label : "")
{
}

LuaStackGuard::~LuaStackGuard()
{
    int top = lua_gettop(fL);
    if (top != fExpectedTop)
    {
        Kel_Log("ERROR: %s Unbalanced Lua stack: expectedTop(%d) != newTop(%d)\n", fLabel, fExpectedTop, top);
    }
}

bool LuaStackGuard::IsBalanced() const
{
    return lua_gettop(fL) == fExpectedTop;
}

} // namespace Kel
