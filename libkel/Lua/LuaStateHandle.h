// A Lua state together with the validity cell that tells whether it is still
// open. Objects that call Lua later (listener notifiers, resources) copy it
// and call the state only while the cell is valid.
#ifndef KEL_LUA_STATE_HANDLE_H
#define KEL_LUA_STATE_HANDLE_H

#include "Core/ValidityCell.h"

struct lua_State;

namespace Kel {

struct LuaStateHandle
{
    ValidityCell cell;
    lua_State* state;

    bool IsValid() const { return state && cell.IsValid(); }
};

} // namespace Kel

#endif
