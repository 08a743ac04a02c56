#include "Lua/LuaInterrupt.h"

extern "C" {
#include "lauxlib.h"
#include "lualib.h"
}

#include <atomic>
#include <csignal>

namespace Kel {

namespace {

// Written by the main thread and read by its signal handler, which may run
// between any two of its instructions: the chain's head is published only
// once the scope that it points to is complete.
std::atomic<LuaInterrupt::Scope*> sInnermost{ nullptr };
static_assert(std::atomic<LuaInterrupt::Scope*>::is_always_lock_free, "the signal handler reads the chain");

volatile sig_atomic_t sPending = 0;
volatile sig_atomic_t sInterrupted = 0;

void InterruptHook(lua_State* L, lua_Debug* ar)
{
    if (!sPending)
    {
        lua_sethook(L, nullptr, 0, 0); // the code returned before it reached the hook
        return;
    }
    // A return may be the engine's error handler returning from its report
    // of this interrupt in an inner call: raising there would be an error in
    // the error handling. Code that runs on soon calls or executes something.
    if (LUA_HOOKRET == ar->event || LUA_HOOKTAILRET == ar->event)
    {
        return;
    }
    lua_sethook(L, nullptr, 0, 0);
    sInterrupted = 1;
    luaL_error(L, "interrupted!");
}

void Arm(lua_State* L)
{
    lua_sethook(L, InterruptHook, LUA_MASKCALL | LUA_MASKRET | LUA_MASKCOUNT, 1);
}

// The coroutine library's own function is the first upvalue (for a wrapped
// coroutine: the coroutine, then the library's function that resumes it).
// It is called directly, not through Lua, so that it sees the call as its
// own: argument errors name the function the game called.
int Resume(lua_State* L)
{
    LuaInterrupt::Scope scope(lua_tothread(L, 1));
    return lua_tocfunction(L, lua_upvalueindex(1))(L);
}

int CallWrapped(lua_State* L)
{
    LuaInterrupt::Scope scope(lua_tothread(L, lua_upvalueindex(1)));
    return lua_tocfunction(L, lua_upvalueindex(2))(L);
}

int Wrap(lua_State* L)
{
    // The library's wrap leaves a C closure whose one upvalue is the new
    // coroutine; the replacement keeps it and the closure's function.
    const int results = lua_tocfunction(L, lua_upvalueindex(1))(L);
    if (1 != results || !lua_iscfunction(L, -1) || !lua_getupvalue(L, -1, 1))
    {
        return results;
    }
    lua_pushcfunction(L, lua_tocfunction(L, -2));
    lua_pushcclosure(L, CallWrapped, 2);
    return 1;
}

void Replace(lua_State* L, const char* name, lua_CFunction replacement)
{
    lua_getfield(L, -1, name);
    if (lua_iscfunction(L, -1))
    {
        lua_pushcclosure(L, replacement, 1);
        lua_setfield(L, -2, name);
    }
    else
    {
        lua_pop(L, 1);
    }
}

} // anonymous namespace

LuaInterrupt::Scope::Scope(lua_State* L)
:   fL(L),
    fPrevious(sInnermost.load(std::memory_order_relaxed))
{
    if (fL)
    {
        sInnermost.store(this, std::memory_order_release);
    }
}

LuaInterrupt::Scope::~Scope()
{
    if (!fL)
    {
        return;
    }
    sInnermost.store(fPrevious, std::memory_order_release);
    if (sPending)
    {
        if (fPrevious)
        {
            // The code that entered this scope runs on: it must stop too.
            Arm(fPrevious->fL);
        }
        else
        {
            sPending = 0;
        }
    }
}

bool LuaInterrupt::Request()
{
    Scope* scope = sInnermost.load(std::memory_order_acquire);
    if (!scope)
    {
        return false;
    }
    sPending = 1;
    for (; scope; scope = scope->fPrevious)
    {
        Arm(scope->fL);
    }
    return true;
}

bool LuaInterrupt::HasInterrupted()
{
    return 0 != sInterrupted;
}

void LuaInterrupt::Reset()
{
    sPending = 0;
    sInterrupted = 0;
}

int LuaInterrupt::ProtectedCall(lua_State* L, int nargs, int nresults, int errfunc)
{
    Scope scope(L);
    return lua_pcall(L, nargs, nresults, errfunc);
}

void LuaInterrupt::InstallCoroutineEntries(lua_State* L)
{
    lua_getglobal(L, LUA_COLIBNAME);
    if (lua_istable(L, -1))
    {
        Replace(L, "resume", Resume);
        Replace(L, "wrap", Wrap);
    }
    lua_pop(L, 1);
}

} // namespace Kel
