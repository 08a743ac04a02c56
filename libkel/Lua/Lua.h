// Stateless helpers over a lua_State, used by every part of the engine that
// talks to Lua and, one to one, by the exported plugin functions: their
// behaviour is also the plugins' contract.
//
// Stack discipline: every helper documents what it consumes and leaves.
// Helpers that call into Lua do so through a protected call with the engine's
// error handler; the few that raise Lua errors (malformed events, bad
// userdata) say so. Called from native code outside any protected call they
// log the error instead, since raising it there would end the process.
//
// The checks of a game's values and the three reports of the bindings
// (raised errors, "ERROR: " lines, "WARNING: " lines) are LuaArgs, beside
// this class.
#ifndef KEL_LUA_H
#define KEL_LUA_H

#include "Lua/LuaStackGuard.h"

#include <cstdarg>

extern "C" {
#include "lua.h"
#include "lauxlib.h"
}

namespace Kel {

class String;

class Lua
{
public:
    // A registry reference made by NewRef (heap memory, freed by DeleteRef).
    struct RefRecord
    {
        int registry; // always LUA_REGISTRYINDEX
        int reference;
    };
    typedef RefRecord* Ref;

    // Pushes the arguments of a chunk run by DoBuffer; returns their count.
    typedef int (*PushArguments)(lua_State* L);

    struct ModuleLoader
    {
        const char* name;
        lua_CFunction loader;
    };

    // Registry keys shared with the Lua context. No Lua code can produce a
    // light userdata, and these strings are not reachable from scripts
    // (the registry is not exposed to games).
    static const char kMainThreadKey[];
    static const char kCriticalSectionKey[];
    static const char kGlobalContextKey[];

public:
    // States and references
    static lua_State* GetMainThread(lua_State* L);
    static lua_State* New(bool openLibraries);
    static void Delete(lua_State* L);
    static int Normalize(lua_State* L, int index);
    static Ref NewRef(lua_State* L, int index);
    static void DeleteRef(lua_State* L, Ref ref);
    static bool EqualRef(lua_State* L, Ref ref, int index);
    static void InitializeContext(lua_State* L, void* context, const char* metatableName);
    static void* GetContext(lua_State* L);

    // Events and their dispatch
    static void NewEvent(lua_State* L, const char* eventName);
    static void PushRuntime(lua_State* L);
    static bool IsListener(lua_State* L, int index, const char* eventName);
    // Event table on top. Calls the listener with it, consumes the event and
    // leaves the listener's nresults results (nils when the call failed).
    // Raises a Lua error for a malformed event or listener (RaiseOrReport);
    // the runtime's critical section is balanced on every path.
    static void DispatchEvent(lua_State* L, Ref listener, int nresults);
    // Event table on top. Calls Runtime:dispatchEvent(event); consumes the
    // event and leaves exactly nresults values (nils when nothing answered).
    // A malformed event as DispatchEvent.
    static void DispatchRuntimeEvent(lua_State* L, int nresults);
    // Dispatches the table at index without consuming it; leaves nresults
    // values. Not a table: logged, nothing left.
    static void RuntimeDispatchEvent(lua_State* L, int index, int nresults);

    // Whether a Lua error raised now in L is caught by a protected call
    // (lua_pcall, lua_cpcall, a coroutine's resume) rather than ending the
    // process through the panic function.
    static bool InProtectedCall(lua_State* L);
    // Where the code `level` calls up stands, as luaL_where(L, level) puts
    // it: the chunk's short name and the line. Null (line untouched) where
    // that level has no line: a C function, or no such level. The name
    // lives as long as the process. Made for records taken on every
    // property write: the name is formatted only when the running chunk
    // differs from the previous call's.
    static const char* CallerPlace(lua_State* L, int level, int& line);
    // Error message on top. Raises it with the calling Lua code's position,
    // as luaL_error does, when a protected call catches it; otherwise logs
    // it, pops it and returns.
    static void RaiseOrReport(lua_State* L);

    // Calls and chunks
    static int DoCall(lua_State* L, int nargs, int nresults);
    // Makes the running Lua code (in any protected call or coroutine the
    // engine entered) raise "interrupted!" at its next call or instruction;
    // answers false when no Lua code runs. Safe to call from a signal
    // handler (LuaInterrupt::Request).
    static bool InterruptRunningScript();
    static int DoBuffer(lua_State* L, lua_CFunction loader, PushArguments pushArguments);
    static int DoFile(lua_State* L, const char* path, int nargs, bool discardResults, String* errorText = nullptr);
    static bool PushModule(lua_State* L, const char* name);
    // The loader pushes a function, which is called with every value below
    // it as its arguments; its one result is left and 1 returned. Inside a
    // protected call a failure is a Lua error; outside one it is logged,
    // the stack is left empty and 0 returned.
    static int OpenModule(lua_State* L, lua_CFunction loader);
    // The callee (a function, or a table holding method) is on top. Pushes
    // the arguments the signature describes ("bdflpts", then ">" and one
    // letter per result) and calls it; the result is the number of values
    // left in the callee's place (nils when the call failed). When nothing
    // is called (no such method, no function), the fetched value stays and
    // 0 is returned.
    static int CallV(lua_State* L, const char* signature, va_list arguments, const char* method);
    static int Call(lua_State* L, const char* signature, const char* method, ...);
    static lua_CFunction GetErrorHandler(lua_CFunction defaultHandler);
    static void SetErrorHandler(lua_CFunction handler);

    // Packages and metatables
    static void RegisterModuleLoader(lua_State* L, const char* name, lua_CFunction loader, int nupvalues);
    // The list ends at the first entry whose name or loader is null.
    static void RegisterModuleLoaders(lua_State* L, const ModuleLoader* loaders, int nupvalues);
    static void InsertPackageLoader(lua_State* L, lua_CFunction loader, int position, void* upvalue);
    // Sets the listed functions into the table on top, each a closure over
    // the light userdata upvalue when one is given. An entry without a
    // function is skipped with an error line naming it and its list's owner
    // (the kind and the name of a library or a metatable): Lua would call it
    // later. A null list sets nothing.
    static void SetFunctions(lua_State* L, const luaL_Reg functions[], void* upvalue, const char* ownerKind,
                             const char* ownerName);
    // A null list registers nothing; SetFunctions skips the holes in one.
    static void NewMetatable(lua_State* L, const char* name, const luaL_Reg functions[]);
    static void InitializeMetatable(lua_State* L, const char* name, const luaL_Reg functions[]);
    // A null finalizer leaves the metatable without __gc.
    static void NewGCMetatable(lua_State* L, const char* name, lua_CFunction finalizer);
    static void InitializeGCMetatable(lua_State* L, const char* name, lua_CFunction finalizer);
    static void PushUserdata(lua_State* L, void* pointer, const char* metatableName);
    static void* ToUserdata(lua_State* L, int index);
    // The box's pointer when its metatable is the named one; otherwise Lua's
    // argument error (RaiseOrReport; null when reported).
    static void* CheckUserdata(lua_State* L, int index, const char* metatableName);
    static void* TestUserdata(lua_State* L, int index, const char* metatableName);

    // Deep copy between states. Cycles and shared sub-tables are copied as
    // cycles and shared tables; nesting deeper than kMaxCopyDepth is cut off
    // with a warning. Functions, userdata and threads are skipped.
    static void CopyTable(lua_State* dst, lua_State* src, int index);
    static void CopyValue(lua_State* dst, lua_State* src, int index);
    enum { kMaxCopyDepth = 100 };

    // table[key] = value for the table on top (the number as a 32-bit float).
    static void SetNumberField(lua_State* L, const char* key, size_t keyLength, float value);

    static void AddZolvinViewListener(lua_State* L, lua_CFunction listener, void* host);
    // The bindings' warning (LuaArgs::Warning): "WARNING: ", the calling
    // script's position, the message.
    static void Warning(lua_State* L, const char* format, ...);
    // Pushes one closure per C function and Lua state, made on first use,
    // so that methods read from a property compare equal and allocate once.
    static void PushCachedFunction(lua_State* L, lua_CFunction f);
    // The registry key (a light userdata) of the table that keeps them, by
    // the function's address as a light userdata.
    static const void* CachedFunctionsKey();

    // After a plugin's callback that pushes values and reports their count:
    // keeps the values it pushed above base, as many as it reported (a count
    // below 0 or above what it pushed is not trusted: all it pushed), drops
    // those beyond the count from below the kept ones, gives back as nils
    // what it popped below base, and returns the number kept.
    static int KeepReported(lua_State* L, int base, int reported);

private:
    static void RefuseDispatch(lua_State* L, int event, int nresults);
    static const char* StatusLabel(int status);
    static void ReportCallFailure(lua_State* L, int status);
};

} // namespace Kel

#endif
