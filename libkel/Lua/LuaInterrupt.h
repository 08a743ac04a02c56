// Stopping Lua code that never returns (a game stuck in `while true do end`,
// or in a loop of calls into the engine) from a signal handler.
//
// Lua 5.1 keeps its hooks per thread, and the code that loops may run in the
// main state, in a coroutine it resumed, or in another state the engine
// entered on its behalf. So every entry from C into Lua (the engine's
// protected calls, a coroutine's resume) records the state it runs for its
// duration in a Scope; the scopes form a chain on the C stack, innermost
// first. Request, which a signal handler may call, marks an interrupt pending
// and arms a hook (call, return and count 1; lua_sethook is the one Lua call a
// signal handler may make) on every state of the chain. At the next call or
// instruction the hook removes itself and raises "interrupted!". When a
// scope ends while the interrupt is pending, the code that made the entry
// runs on, so its own state is armed again: a loop in a coroutine ends the
// coroutine, then the loop that resumed it, up to the engine's outermost
// protected call, which reports the error as any other runtime error (so do
// the inner ones). The interrupt is over when that call returns; a
// hook left armed by then removes itself without raising, so the Lua code
// run afterwards (the game's applicationExit listener) runs normally.
//
// Main thread only: a host's signal handler must run on the main thread (or
// hand the signal on to it) before it calls Request.
#ifndef KEL_LUA_INTERRUPT_H
#define KEL_LUA_INTERRUPT_H

extern "C" {
#include "lua.h"
}

namespace Kel {

class LuaInterrupt
{
public:
    // Records that L runs Lua code until the scope ends. A null state is
    // not recorded.
    class Scope
    {
    public:
        explicit Scope(lua_State* L);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        friend class LuaInterrupt;
        lua_State* fL;
        Scope* fPrevious;
    };

    // Async-signal-safe. Makes the running Lua code raise "interrupted!" at
    // its next call, return or instruction; false when no Lua code runs.
    static bool Request();
    // Whether a request raised "interrupted!" in running code since the last
    // Reset.
    static bool HasInterrupted();
    static void Reset();

    // lua_pcall inside a Scope.
    static int ProtectedCall(lua_State* L, int nargs, int nresults, int errfunc);

    // Replaces coroutine.resume and coroutine.wrap of L's coroutine library
    // (opened before) with ones that record the coroutine they run in a
    // Scope, so that a request reaches a loop inside a coroutine. They call
    // the library's own functions, so results and errors are unchanged.
    static void InstallCoroutineEntries(lua_State* L);
};

} // namespace Kel

#endif // KEL_LUA_INTERRUPT_H
