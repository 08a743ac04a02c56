/*
 * Adds the pressed button's index and a cancelled-or-clicked action to the table the base
 * completion event pushes.
 */
#include "Native/AlertCompletionEvent.h"

extern "C" {
#include "lua.h"
}

namespace Kel {

int AlertCompletionEvent::Push(lua_State* L) const
{
    if (CompletionEvent::Push(L) > 0)
    {
        lua_pushinteger(L, fIndex);
        lua_setfield(L, -2, "index");
        lua_pushstring(L, fCancelled ? "cancelled" : "clicked");
        lua_setfield(L, -2, "action");
    }
    return 1;
}

} // namespace Kel
