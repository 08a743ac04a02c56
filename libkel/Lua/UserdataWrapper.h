// Binds an engine object (a physics joint or contact) to a Lua userdata that
// Lua may collect whenever scripts drop it. The engine can push the
// userdata again for as long as Lua still holds it; afterwards Push yields
// nil. The binding lives in the registry table "userdataWrapper", whose
// values are weak: the wrapper's address (a light userdata) maps to the
// userdata, which boxes the wrapper's address.
#ifndef KEL_USERDATA_WRAPPER_H
#define KEL_USERDATA_WRAPPER_H

#include "Lua/LuaStateHandle.h"

namespace Kel {

class UserdataWrapper
{
public:
    static const char kTableName[]; // "userdataWrapper"

    // Makes the userdata with the named metatable. The state must be alive.
    UserdataWrapper(const LuaStateHandle& handle, void* object, const char* metatableName);
    ~UserdataWrapper();

    UserdataWrapper(const UserdataWrapper&) = delete;
    UserdataWrapper& operator=(const UserdataWrapper&) = delete;

    // Pushes the userdata (nil once Lua collected it) and answers 1; answers
    // 0 and pushes nothing once the state has closed.
    int Push() const;
    void* GetObject() const { return fObject; }
    // The object went before Lua let go of the userdata.
    void ClearObject() { fObject = nullptr; }

    // A mark that physics sets on joints that were finalized or are queued
    // for destruction; nothing is stored in it.
    static void* GetFinalizedValue();

private:
    // Pushes the binding table, making it on first use.
    static void PushTable(lua_State* L);

    LuaStateHandle fHandle;
    void* fObject;
};

} // namespace Kel

#endif
