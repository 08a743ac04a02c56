// A Lua value held by the engine across frames (usually a listener function
// or table): a registry reference plus the state handle whose validity cell
// tells whether the state still lives. Once the state has closed, every
// operation does nothing, and destruction touches no Lua function.
#ifndef KEL_LUA_RESOURCE_H
#define KEL_LUA_RESOURCE_H

#include "Lua/LuaStateHandle.h"

namespace Kel {

class MEvent;

class LuaResource
{
public:
    // References the value at index (which stays where it is); an index of
    // -2 makes a resource without a reference.
    LuaResource(const LuaStateHandle& handle, int index);
    ~LuaResource();

    LuaResource(const LuaResource&) = delete;
    LuaResource& operator=(const LuaResource&) = delete;

    // The state while it lives, else null.
    lua_State* GetLuaState() const;
    const LuaStateHandle& GetStateHandle() const { return fHandle; }
    int GetReference() const { return fReference; }

    // Pushes the listener (for a table, its field named after the event,
    // with the table as self) and the event table; answers the argument
    // count, 0 when nothing was pushed.
    int PushListenerAndEvent(const MEvent& event) const;

    int DispatchEvent(const MEvent& event) const { return DispatchEventWithResults(event, 0); }
    // Calls the listener in a protected call inside the runtime's guard;
    // answers the Lua status (0 also when nothing was called). On success
    // nresults values are left for the caller to read and pop.
    int DispatchEventWithResults(const MEvent& event, int nresults) const;

private:
    LuaStateHandle fHandle;
    int fReference;
};

} // namespace Kel

#endif
