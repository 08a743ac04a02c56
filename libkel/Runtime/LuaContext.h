// Owns the runtime's main Lua state: creates it with the engine's allocation
// function and a per-state record through which engine code finds the
// allocator, platform, runtime and context from a bare lua_State; opens the
// standard libraries, the runtime's own and those of the openers it was
// handed (LuaOpeners: the floors above know their libraries), the preload
// table and the package paths;
// runs the Lua-side runtime module, after which the engine's own chunks
// keep the globals as they stand (Lua/EngineEnvironment.h); and runs game
// code through protected calls whose error handler logs the error with a
// traceback, tells the game through the "unhandledError" event, shows the
// platform's alert and, when the game asked for it, ends the process.
#ifndef KEL_LUA_CONTEXT_H
#define KEL_LUA_CONTEXT_H

#include "Lua/Lua.h"
#include "Lua/LuaStateHandle.h"

struct Kel_Allocator;

namespace Kel {

class MPlatform;
class Runtime;
struct LuaOpeners;

class LuaContext
{
public:
    // Runtime property bits that the error handler reads.
    enum
    {
        kExitOnErrorProperty = 0x20,
        kShowRuntimeErrorsProperty = 0x40,
        kShowRuntimeErrorsSetProperty = 0x4000,
    };

    // Without openers the state opens the runtime's own libraries only.
    static LuaContext* New(Kel_Allocator* allocator, const MPlatform& platform, Runtime* runtime,
                           const LuaOpeners* openers = nullptr);
    static void Delete(LuaContext* context);

    void Initialize(const MPlatform& platform, Runtime* runtime);
    void DisableParser();

    lua_State* L() const { return fL; }
    const LuaStateHandle& GetStateHandle() const { return fHandle; }
    // For a process that ends with the state still open (os.exit): from now
    // on every holder of the state handle sees the state gone.
    void MarkStateDead() { fHandle.cell.Invalidate(); }

    // Lookups through the state's allocation record; null for a state that
    // was not made by a LuaContext.
    static Kel_Allocator* GetAllocator(lua_State* L);
    static const MPlatform* GetPlatform(lua_State* L);
    static Runtime* GetRuntime(lua_State* L);
    static LuaContext* GetContext(lua_State* L);

    // Protected call with the traceback handler. The error value of a failed
    // call stays on the stack for the caller.
    static int DoCall(lua_State* L, int nargs, int nresults);
    int DoBuffer(lua_CFunction loader, Lua::PushArguments pushArguments);
    int DoFile(const char* path, int nargs, bool discardResults);

    void Collect();

    static bool IsBinaryChunkFile(const char* path);

    // Reports the error value on top (log, "unhandledError", the custom
    // error handler when one is set, else the alert, exit on error); leaves
    // it in place and returns 1.
    static int HandleError(lua_State* L, const char* label, bool dispatchEvent);
    // The message handler of every protected call: HandleError with
    // "Runtime error", dispatching the event.
    static int TracebackHandler(lua_State* L);
    // Reports an unprotected error and ends the process with a failure
    // status. Not installed by Initialize; hosts that want it install it.
    static int PanicHandler(lua_State* L);

    static const char* LabelForStatus(int status);

private:
    LuaContext(lua_State* L, const LuaOpeners* openers);
    ~LuaContext();

    void OpenLibraries(Runtime* runtime);
    void SetPackagePaths(const MPlatform& platform);
    void RunInitModule();

    lua_State* fL;
    LuaStateHandle fHandle;
    const LuaOpeners* fOpeners;
};

} // namespace Kel

#endif
