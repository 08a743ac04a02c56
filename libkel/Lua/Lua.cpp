#include "Lua/Lua.h"

#include "Lua/LuaArgs.h"
#include "Runtime/LuaContext.h"
#include "Lua/LuaInterrupt.h"
#include "Core/MCriticalSection.h"
#include "Core/Log.h"
#include "Core/String.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_set>

extern "C" {
#include "lualib.h"
#include "lstate.h"
}
#include "lobject.h"

namespace Kel {

const char Lua::kMainThreadKey[] = "main thread";
const char Lua::kCriticalSectionKey[] = "critical section";
const char Lua::kGlobalContextKey[] = "ZolvinGlobalContext";

// ----------------------------------------------------------------------------
// Process-wide state: the custom error handler. Main thread only, like
// everything that touches Lua.

static lua_CFunction sErrorHandler = nullptr;

bool Lua::InterruptRunningScript()
{
    return LuaInterrupt::Request();
}

static void PushCriticalSection(lua_State* L)
{
    lua_pushlightuserdata(L, const_cast<char*>(Lua::kCriticalSectionKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
}

static MCriticalSection* GetCriticalSection(lua_State* L)
{
    PushCriticalSection(L);
    MCriticalSection* section = static_cast<MCriticalSection*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return section;
}

// Ends the critical section when the scope is left, also when a Lua error
// unwinds through it (the Lua core is compiled as C++).
class CriticalSectionScope
{
public:
    explicit CriticalSectionScope(lua_State* L) : fSection(GetCriticalSection(L))
    {
        if (fSection)
        {
            fSection->Begin();
        }
    }
    ~CriticalSectionScope()
    {
        if (fSection)
        {
            fSection->End();
        }
    }

private:
    MCriticalSection* fSection;
};

// ----------------------------------------------------------------------------
// States and references

lua_State* Lua::GetMainThread(lua_State* L)
{
    lua_pushlightuserdata(L, const_cast<char*>(kMainThreadKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    lua_State* result = static_cast<lua_State*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return result;
}

lua_State* Lua::New(bool openLibraries)
{
    lua_State* L = luaL_newstate();
    if (L && openLibraries)
    {
        luaL_openlibs(L);
        LuaInterrupt::InstallCoroutineEntries(L);
    }
    return L;
}

void Lua::Delete(lua_State* L)
{
    if (L)
    {
        lua_close(L);
    }
}

int Lua::Normalize(lua_State* L, int index)
{
    return (index < 0 && index > LUA_REGISTRYINDEX) ? lua_gettop(L) + index + 1 : index;
}

Lua::Ref Lua::NewRef(lua_State* L, int index)
{
    Ref ref = static_cast<Ref>(malloc(sizeof(RefRecord)));
    if (ref)
    {
        lua_pushvalue(L, index);
        ref->registry = LUA_REGISTRYINDEX;
        ref->reference = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    return ref;
}

void Lua::DeleteRef(lua_State* L, Ref ref)
{
    if (ref)
    {
        luaL_unref(L, ref->registry, ref->reference);
        free(ref);
    }
}

bool Lua::EqualRef(lua_State* L, Ref ref, int index)
{
    if (!ref)
    {
        return false;
    }
    index = Normalize(L, index);
    lua_rawgeti(L, ref->registry, ref->reference);
    bool result = lua_equal(L, -1, index);
    lua_pop(L, 1);
    return result;
}

void Lua::InitializeContext(lua_State* L, void* context, const char* metatableName)
{
    if (!context)
    {
        return;
    }
    if (metatableName)
    {
        PushUserdata(L, context, metatableName);
    }
    else
    {
        lua_pushlightuserdata(L, context);
    }
    lua_setfield(L, LUA_REGISTRYINDEX, kGlobalContextKey);
}

void* Lua::GetContext(lua_State* L)
{
    lua_getfield(L, LUA_REGISTRYINDEX, kGlobalContextKey);
    void* result = nullptr;
    if (lua_type(L, -1) == LUA_TLIGHTUSERDATA)
    {
        result = lua_touserdata(L, -1);
    }
    else if (lua_type(L, -1) == LUA_TUSERDATA)
    {
        result = ToUserdata(L, -1);
    }
    lua_pop(L, 1);
    return result;
}

// ----------------------------------------------------------------------------
// Events

void Lua::NewEvent(lua_State* L, const char* eventName)
{
    if (!L || !eventName)
    {
        Kel_Log("ERROR: Lua::NewEvent: missing parameter (L: %p, eventName: %s)\n",
                static_cast<void*>(L), eventName ? eventName : "(null)");
        return;
    }
    lua_createtable(L, 0, 4);
    lua_pushstring(L, eventName);
    lua_setfield(L, -2, "name");
}

void Lua::PushRuntime(lua_State* L)
{
    lua_getglobal(L, "Runtime");
}

bool Lua::IsListener(lua_State* L, int index, const char* eventName)
{
    if (lua_isfunction(L, index))
    {
        return true;
    }
    if (!lua_istable(L, index) || !eventName)
    {
        return false;
    }
    lua_getfield(L, index, eventName);
    bool result = lua_isfunction(L, -1);
    lua_pop(L, 1);
    return result;
}

void Lua::DispatchEvent(lua_State* L, Ref listener, int nresults)
{
    if (!listener)
    {
        return;
    }
    if (nresults < 0)
    {
        nresults = 0;
    }

    int event = lua_gettop(L);
    lua_getfield(L, event, "name");
    if (lua_type(L, -1) != LUA_TSTRING)
    {
        lua_pushstring(L, "[Lua::DispatchEvent()] ERROR: Attempt to dispatch malformed event. The event must have a 'name' string property.\n");
        RefuseDispatch(L, event, nresults);
        return;
    }
    const char* name = lua_tostring(L, -1);

    // Check the listener before entering the critical section, so that these
    // errors leave nothing to undo.
    lua_rawgeti(L, listener->registry, listener->reference);
    int nargs = 1;
    if (lua_istable(L, -1))
    {
        lua_getfield(L, -1, name);
        if (!lua_isfunction(L, -1))
        {
            lua_pushfstring(L, "[Lua::DispatchEvent()] ERROR: Table listener's property '%s' is not a function.\n", name);
            RefuseDispatch(L, event, nresults);
            return;
        }
        lua_insert(L, -2); // method, table (self)
        nargs = 2;
    }
    else if (!lua_isfunction(L, -1))
    {
        lua_pushfstring(L, "[Lua::DispatchEvent()] ERROR: Listener must be a function or a table, not a '%s'.\n", luaL_typename(L, -1));
        RefuseDispatch(L, event, nresults);
        return;
    }
    lua_pushvalue(L, event);

    int status;
    {
        CriticalSectionScope section(L);
        status = DoCall(L, nargs, nresults);
    }
    if (status != 0)
    {
        for (int i = 0; i < nresults; ++i)
        {
            lua_pushnil(L);
        }
    }
    // Remove the name and the event from under the results.
    lua_remove(L, event + 1);
    lua_remove(L, event);
}

// Message on top, the event at index event. Raises the message (unwinding
// the stack anyway) or, outside a protected call, reports it and leaves the
// stack as a failed dispatch does: the event consumed, nresults nils.
void Lua::RefuseDispatch(lua_State* L, int event, int nresults)
{
    lua_replace(L, event);
    lua_settop(L, event);
    RaiseOrReport(L);
    for (int i = 0; i < nresults; ++i)
    {
        lua_pushnil(L);
    }
}

bool Lua::InProtectedCall(lua_State* L)
{
    return L && nullptr != L->errorJmp;
}

namespace {

// Chunk names by text, kept for the life of the process: records of the
// places that made or changed objects outlive the chunks that named them.
const char* InternPlaceName(const char* name)
{
    static std::mutex sLock;
    static std::unordered_set<std::string>* sNames = new std::unordered_set<std::string>();
    std::lock_guard<std::mutex> guard(sLock);
    return sNames->insert(name).first->c_str();
}

// The miss of CallerPlace: formats the chunk's name and keeps it as the
// state's note on the source string (the core's one noted string, which it
// forgets when the string is collected: the note never outlives the text it
// was made for). Kept out of line, so that the hit needs no frame for
// lua_Debug.
__attribute__((noinline)) const char* RememberPlace(lua_State* L, const CallInfo* ci, const TString* source)
{
    lua_Debug ar;
    ar.i_ci = int(ci - L->base_ci);
    lua_getinfo(L, "S", &ar);
    const char* name = InternPlaceName(ar.short_src);
    if (source)
    {
        G(L)->notedstr = source;
        G(L)->notedval = name;
    }
    return name;
}

} // namespace

const char* Lua::CallerPlace(lua_State* L, int level, int& line)
{
    if (!L)
    {
        return nullptr;
    }
    // lua_getstack and the line of lua_getinfo's "l", on the core's records:
    // called on every property write, the two calls cost more than the
    // record they make.
    const CallInfo* ci = L->ci;
    for (; level > 0 && ci > L->base_ci; --ci)
    {
        --level;
        if (!ci_func(ci)->c.isC)
        {
            level -= ci->tailcalls; // lost tail calls count as levels
        }
    }
    // No such level, or a lost tail call's, which has no line.
    if (0 != level || ci <= L->base_ci || !ttisfunction(ci->func) || ci_func(ci)->c.isC)
    {
        return nullptr;
    }
    const Proto* p = ci_func(ci)->l.p;
    const Instruction* pc = (ci == L->ci) ? L->savedpc : ci->savedpc;
    const int at = int(pc - p->code) - 1;
    const int currentLine = (at >= 0 && p->lineinfo) ? p->lineinfo[at] : 0;
    if (currentLine <= 0)
    {
        return nullptr;
    }
    line = currentLine;

    const TString* source = p->source;
    if (source && G(L)->notedstr == source)
    {
        return static_cast<const char*>(G(L)->notedval);
    }
    return RememberPlace(L, ci, source);
}

void Lua::RaiseOrReport(lua_State* L)
{
    if (InProtectedCall(L))
    {
        luaL_where(L, 1);
        lua_insert(L, -2);
        lua_concat(L, 2);
        lua_error(L);
    }
    const char* message = lua_tostring(L, -1);
    if (message)
    {
        Kel_Log("%s", message);
    }
    else
    {
        Kel_Log("(error object is a %s value)\n", luaL_typename(L, -1));
    }
    lua_pop(L, 1);
}

// The body of every delivery to the global Runtime, run inside the protected
// call so that a game that replaced Runtime, or broke its class, gets a
// reported Lua error instead of an unprotected one. Argument: the event.
static int CallRuntimeDispatch(lua_State* L)
{
    lua_getglobal(L, "Runtime");
    if (!lua_istable(L, -1))
    {
        lua_getfield(L, 1, "name");
        return luaL_error(L, "'Runtime' is not a table but a %s value: the '%s' event cannot be delivered",
                          luaL_typename(L, -2), lua_isstring(L, -1) ? lua_tostring(L, -1) : "?");
    }
    lua_getfield(L, -1, "dispatchEvent");
    if (!lua_isfunction(L, -1))
    {
        return luaL_error(L, "'Runtime.dispatchEvent' is not a function but a %s value", luaL_typename(L, -1));
    }
    lua_insert(L, -2); // dispatchEvent, Runtime
    lua_pushvalue(L, 1);
    int base = lua_gettop(L) - 3;
    lua_call(L, 2, LUA_MULTRET);
    return lua_gettop(L) - base;
}

void Lua::DispatchRuntimeEvent(lua_State* L, int nresults)
{
    if (nresults < 0)
    {
        nresults = 0;
    }
    lua_getfield(L, -1, "name");
    bool named = (lua_type(L, -1) == LUA_TSTRING);
    lua_pop(L, 1);
    if (!named)
    {
        lua_pushstring(L, "[Lua::DispatchRuntimeEvent()] ERROR: Attempt to dispatch malformed event. The event must have a 'name' string property.\n");
        RefuseDispatch(L, lua_gettop(L) - 1, nresults);
        return;
    }

    CriticalSectionScope section(L);
    PushRuntime(L);
    bool valid = lua_istable(L, -1);
    lua_pop(L, 1);
    if (valid)
    {
        lua_pushcfunction(L, CallRuntimeDispatch);
        lua_insert(L, -2); // trampoline, event
        if (0 != DoCall(L, 1, nresults))
        {
            for (int i = 0; i < nresults; ++i)
            {
                lua_pushnil(L);
            }
        }
    }
    else
    {
        Kel_Log("[Lua::DispatchRuntimeEvent()] ERROR: 'Runtime' is not valid.\n");
        lua_pop(L, 1);
        for (int i = 0; i < nresults; ++i)
        {
            lua_pushnil(L);
        }
    }
}

void Lua::RuntimeDispatchEvent(lua_State* L, int index, int nresults)
{
    if (!lua_istable(L, index))
    {
        Kel_Log("[ERROR] Lua::RuntimeDispatchEvent() expected the 'event' at index (%d) to be a Lua table.\n", index);
        return;
    }
    Kel_Log("[Lua::RuntimeDispatchEvent()] WARNING: This function is deprecated. Use Lua::DispatchRuntimeEvent() instead.\n");
    index = Normalize(L, index);
    PushRuntime(L);
    if (!lua_istable(L, -1))
    {
        Kel_Log("ERROR: no runtime to send event to\n");
        lua_pop(L, 1);
        return;
    }
    lua_pop(L, 1);
    lua_pushcfunction(L, CallRuntimeDispatch);
    lua_pushvalue(L, index);
    if (0 != DoCall(L, 1, nresults < 0 ? 0 : nresults))
    {
        for (int i = 0; i < nresults; ++i)
        {
            lua_pushnil(L);
        }
    }
}

// ----------------------------------------------------------------------------
// Calls and chunks

const char* Lua::StatusLabel(int status)
{
    switch (status)
    {
        case LUA_ERRRUN: return "Runtime error";
        case LUA_ERRSYNTAX: return "Syntax error";
        case LUA_ERRMEM: return "Out of Memory error";
        default: return "Generic error";
    }
}

// The error value of a failed call is on top. Runtime errors were reported by
// the error handler during the call; the others are logged here, the kind on
// the first line and the message below it. Pops it.
void Lua::ReportCallFailure(lua_State* L, int status)
{
    if (!lua_isnil(L, -1) && status != LUA_ERRRUN)
    {
        const char* text = lua_tostring(L, -1);
        Kel_Log("ERROR: %s\n%s\n", StatusLabel(status), text ? text : "(error object is not a string)");
    }
    lua_pop(L, 1);
}

int Lua::DoCall(lua_State* L, int nargs, int nresults)
{
    int base = lua_gettop(L) - nargs;
    // The engine's own report always runs, and hands every error to a custom
    // error handler, which takes the place of its alert
    // (LuaContext::HandleError), so that the log line and exitOnError stay.
    lua_pushcfunction(L, LuaContext::TracebackHandler);
    lua_insert(L, base);

    // No signal dispositions are touched per call (two system calls each
    // time, and it would steal Ctrl-C from the host): the host's own handler
    // calls InterruptRunningScript, which finds the call through its scope.
    int status = LuaInterrupt::ProtectedCall(L, nargs, nresults, base);
    lua_remove(L, base);

    if (status != 0)
    {
        lua_gc(L, LUA_GCCOLLECT, 0);
        ReportCallFailure(L, status);
    }
    return status;
}

int Lua::DoBuffer(lua_State* L, lua_CFunction loader, PushArguments pushArguments)
{
    int status = loader(L);
    int nargs = pushArguments ? pushArguments(L) : 0;
    if (status != 0)
    {
        return status;
    }
    return DoCall(L, nargs, 0);
}

int Lua::DoFile(lua_State* L, const char* path, int nargs, bool discardResults, String* errorText)
{
    int status = luaL_loadfile(L, path);
    if (0 != status)
    {
        // Drop the arguments that were meant for the chunk, so that a failed
        // load leaves the stack as a failed call does.
        lua_insert(L, -(nargs + 1));
        lua_pop(L, nargs);
    }
    else if (!errorText)
    {
        lua_insert(L, -(nargs + 1));
        return DoCall(L, nargs, discardResults ? 0 : LUA_MULTRET); // reports and pops a failure
    }
    else
    {
        errorText->Set("");
        lua_insert(L, -(nargs + 1));
        status = LuaInterrupt::ProtectedCall(L, nargs, 0, 0);
    }
    if (status != 0)
    {
        if (errorText && lua_isstring(L, -1))
        {
            errorText->Set(lua_tostring(L, -1));
        }
        ReportCallFailure(L, status);
    }
    return status;
}

bool Lua::PushModule(lua_State* L, const char* name)
{
    if (!name)
    {
        return false;
    }
    lua_getglobal(L, "require");
    lua_pushstring(L, name);
    return 0 == DoCall(L, 1, 1);
}

int Lua::OpenModule(lua_State* L, lua_CFunction loader)
{
    loader(L);
    lua_insert(L, 1);
    const int nargs = lua_gettop(L) - 1;
    if (InProtectedCall(L))
    {
        lua_call(L, nargs, 1);
        return 1;
    }
    // Outside any protected call a Lua error would end the process: the
    // failure is reported and nothing is left instead.
    if (!lua_isfunction(L, 1))
    {
        // A chunk that did not load left its message in the function's place.
        const char* text = lua_tostring(L, 1);
        if (text)
        {
            Kel_Log("ERROR: %s\n", text);
        }
        else
        {
            Kel_Log("ERROR: attempt to call a %s value\n", luaL_typename(L, 1));
        }
        lua_settop(L, 0);
        return 0;
    }
    if (0 != DoCall(L, nargs, 1)) // reported, and nothing left
    {
        return 0;
    }
    return 1;
}

int Lua::CallV(lua_State* L, const char* signature, va_list arguments, const char* method)
{
    if (!L || !signature)
    {
        return 0;
    }

    int nargs = 0;
    if (lua_istable(L, -1))
    {
        if (method)
        {
            lua_getfield(L, -1, method);
            if (lua_isfunction(L, -1))
            {
                lua_insert(L, -2); // method, table (self)
                nargs = 1;
            }
            else
            {
                Kel_Log("Could not call object method (%s): No method with that name exists in table at top of stack.\n", method);
                lua_pop(L, 1);
            }
        }
        else
        {
            Kel_Log("Function expected at top of stack.\n");
        }
    }
    else
    {
        if (method)
        {
            // Without its table there is no method: nothing is called, not
            // even a function that stands there.
            Kel_Log("Could not call object method (%s): Table expected at top of stack.\n", method);
            return 0;
        }
        if (!lua_isfunction(L, -1))
        {
            Kel_Log("Function expected at top of stack.\n");
        }
    }

    if (!lua_isfunction(L, -(nargs + 1)))
    {
        return 0; // nothing called: what was fetched stays
    }

    // A letter that is not listed pushes nothing and, unlike a counted
    // placeholder would, does not make the call consume a value of the caller.
    const char* s = signature;
    for (; *s && *s != '>'; ++s)
    {
        luaL_checkstack(L, 1, "too many arguments");
        switch (*s)
        {
            case 'b': lua_pushboolean(L, va_arg(arguments, int)); break;
            case 'd': lua_pushinteger(L, va_arg(arguments, int)); break;
            case 'f': lua_pushnumber(L, va_arg(arguments, double)); break;
            case 'l': lua_pushlightuserdata(L, va_arg(arguments, void*)); break;
            case 'p':
            case 't': lua_pushvalue(L, va_arg(arguments, int)); break;
            case 's': lua_pushstring(L, va_arg(arguments, const char*)); break;
            default: continue;
        }
        ++nargs;
    }

    int nresults = (*s == '>') ? static_cast<int>(strlen(s + 1)) : 0;
    if (0 != DoCall(L, nargs, nresults))
    {
        luaL_checkstack(L, nresults, "too many results");
        for (int i = 0; i < nresults; ++i)
        {
            lua_pushnil(L);
        }
    }
    return nresults;
}

int Lua::Call(lua_State* L, const char* signature, const char* method, ...)
{
    va_list arguments;
    va_start(arguments, method);
    int result = CallV(L, signature, arguments, method);
    va_end(arguments);
    return result;
}

lua_CFunction Lua::GetErrorHandler(lua_CFunction defaultHandler)
{
    return sErrorHandler ? sErrorHandler : defaultHandler;
}

void Lua::SetErrorHandler(lua_CFunction handler)
{
    sErrorHandler = handler;
}

// ----------------------------------------------------------------------------
// Packages and metatables

void Lua::RegisterModuleLoader(lua_State* L, const char* name, lua_CFunction loader, int nupvalues)
{
    const ModuleLoader loaders[] = { { name, loader }, { nullptr, nullptr } };
    RegisterModuleLoaders(L, loaders, nupvalues);
}

void Lua::RegisterModuleLoaders(lua_State* L, const ModuleLoader* loaders, int nupvalues)
{
    int firstUpvalue = lua_gettop(L) - nupvalues + 1;
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "preload");
    for (const ModuleLoader* l = loaders; l->name && l->loader; ++l)
    {
        for (int i = 0; i < nupvalues; ++i)
        {
            lua_pushvalue(L, firstUpvalue + i);
        }
        lua_pushcclosure(L, l->loader, nupvalues);
        lua_setfield(L, -2, l->name);
    }
    lua_pop(L, 2 + nupvalues);
}

void Lua::InsertPackageLoader(lua_State* L, lua_CFunction loader, int position, void* upvalue)
{
    lua_getglobal(L, "table");
    lua_getfield(L, -1, "insert");
    lua_remove(L, -2);
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "loaders");
    lua_remove(L, -2);
    int nargs = 2;
    if (position > 0)
    {
        lua_pushinteger(L, position);
        ++nargs;
    }
    if (upvalue)
    {
        lua_pushlightuserdata(L, upvalue);
        lua_pushcclosure(L, loader, 1);
    }
    else
    {
        lua_pushcfunction(L, loader);
    }
    DoCall(L, nargs, 0);
}

void Lua::SetFunctions(lua_State* L, const luaL_Reg functions[], void* upvalue, const char* ownerKind,
                       const char* ownerName)
{
    if (!functions) // a plugin's null list is an empty one
    {
        return;
    }
    for (const luaL_Reg* f = functions; f->name; ++f)
    {
        if (!f->func)
        {
            Kel_Log("ERROR: The function list of %s \"%s\" gives no function for \"%s\"; it is skipped\n", ownerKind,
                    ownerName ? ownerName : "", f->name);
            continue;
        }
        if (upvalue)
        {
            lua_pushlightuserdata(L, upvalue);
            lua_pushcclosure(L, f->func, 1);
        }
        else
        {
            lua_pushcfunction(L, f->func);
        }
        lua_setfield(L, -2, f->name);
    }
}

void Lua::NewMetatable(lua_State* L, const char* name, const luaL_Reg functions[])
{
    luaL_newmetatable(L, name);
    SetFunctions(L, functions, nullptr, "metatable", name);
}

void Lua::InitializeMetatable(lua_State* L, const char* name, const luaL_Reg functions[])
{
    NewMetatable(L, name, functions);
    lua_pop(L, 1);
}

void Lua::NewGCMetatable(lua_State* L, const char* name, lua_CFunction finalizer)
{
    luaL_newmetatable(L, name);
    // Without a finalizer there is no __gc: a null one would be called.
    if (finalizer)
    {
        lua_pushcfunction(L, finalizer);
    }
    else
    {
        lua_pushnil(L);
    }
    lua_setfield(L, -2, "__gc");
}

void Lua::InitializeGCMetatable(lua_State* L, const char* name, lua_CFunction finalizer)
{
    NewGCMetatable(L, name, finalizer);
    lua_pop(L, 1);
}

void Lua::PushUserdata(lua_State* L, void* pointer, const char* metatableName)
{
    void** box = static_cast<void**>(lua_newuserdata(L, sizeof(void*)));
    *box = pointer;
    if (metatableName)
    {
        luaL_getmetatable(L, metatableName);
        lua_setmetatable(L, -2);
    }
}

void* Lua::ToUserdata(lua_State* L, int index)
{
    // A block too small to hold a pointer is no pointer box.
    if (lua_type(L, index) != LUA_TUSERDATA || lua_objlen(L, index) < sizeof(void*))
    {
        return nullptr;
    }
    void** box = static_cast<void**>(lua_touserdata(L, index));
    return box ? *box : nullptr;
}

void* Lua::CheckUserdata(lua_State* L, int index, const char* metatableName)
{
    if (InProtectedCall(L))
    {
        void** box = static_cast<void**>(luaL_checkudata(L, index, metatableName));
        if (lua_objlen(L, index) < sizeof(void*))
        {
            luaL_typerror(L, index, metatableName);
        }
        return *box;
    }
    void** box = static_cast<void**>(TestUserdata(L, index, metatableName));
    if (!box || lua_objlen(L, index) < sizeof(void*))
    {
        lua_pushfstring(L, "bad argument #%d (%s expected, got %s)\n", index, metatableName, luaL_typename(L, index));
        RaiseOrReport(L);
        return nullptr;
    }
    return *box;
}

void* Lua::TestUserdata(lua_State* L, int index, const char* metatableName)
{
    void* block = lua_touserdata(L, index);
    if (!block || !lua_getmetatable(L, index))
    {
        return nullptr;
    }
    lua_getfield(L, LUA_REGISTRYINDEX, metatableName);
    bool same = lua_rawequal(L, -1, -2);
    lua_pop(L, 2);
    return same ? block : nullptr;
}

// ----------------------------------------------------------------------------
// Copying between states

namespace {

// Copies tables depth-first. `seen` (a destination-side table) maps each
// source table, as a light userdata, to its copy, so that a table reached
// twice is copied once and a cycle ends where it closes.
class TableCopier
{
public:
    TableCopier(lua_State* dst, lua_State* src) : fDst(dst), fSrc(src), fSeen(0), fWarned(false)
    {
        lua_newtable(dst);
        fSeen = lua_gettop(dst);
    }
    ~TableCopier()
    {
        lua_remove(fDst, fSeen);
    }

    // Pushes the copy of the source value at index onto dst; false (nothing
    // pushed) for a type that is not copied.
    bool Copy(int index, int depth)
    {
        switch (lua_type(fSrc, index))
        {
            case LUA_TNIL: lua_pushnil(fDst); return true;
            case LUA_TBOOLEAN: lua_pushboolean(fDst, lua_toboolean(fSrc, index)); return true;
            case LUA_TNUMBER: lua_pushnumber(fDst, lua_tonumber(fSrc, index)); return true;
            case LUA_TSTRING:
            {
                size_t length = 0;
                const char* text = lua_tolstring(fSrc, index, &length);
                lua_pushlstring(fDst, text, length);
                return true;
            }
            case LUA_TTABLE: return CopyTable(index, depth);
            default: return false;
        }
    }

private:
    bool CopyTable(int index, int depth)
    {
        index = Lua::Normalize(fSrc, index);
        void* key = const_cast<void*>(lua_topointer(fSrc, index));
        luaL_checkstack(fDst, 4, "table copy");
        lua_pushlightuserdata(fDst, key);
        lua_rawget(fDst, fSeen);
        if (!lua_isnil(fDst, -1))
        {
            return true;
        }
        lua_pop(fDst, 1);
        if (depth >= Lua::kMaxCopyDepth)
        {
            if (!fWarned)
            {
                Kel_Log("WARNING: Lua::CopyTable: tables nested deeper than %d levels are not copied\n", static_cast<int>(Lua::kMaxCopyDepth));
                fWarned = true;
            }
            return false;
        }

        lua_newtable(fDst);
        lua_pushlightuserdata(fDst, key);
        lua_pushvalue(fDst, -2);
        lua_rawset(fDst, fSeen);

        luaL_checkstack(fSrc, 3, "table copy");
        lua_pushnil(fSrc);
        while (lua_next(fSrc, index))
        {
            int top = lua_gettop(fDst);
            if (Copy(-2, depth + 1))
            {
                if (!lua_isnil(fDst, -1) && Copy(-1, depth + 1))
                {
                    lua_rawset(fDst, top);
                }
            }
            lua_settop(fDst, top);
            lua_pop(fSrc, 1);
        }
        return true;
    }

    lua_State* fDst;
    lua_State* fSrc;
    int fSeen;
    bool fWarned;
};

} // namespace

void Lua::CopyTable(lua_State* dst, lua_State* src, int index)
{
    TableCopier copier(dst, src);
    if (!lua_istable(src, index) || !copier.Copy(index, 0))
    {
        lua_newtable(dst);
    }
    // The copier's destructor removes its bookkeeping table from under the copy.
}

void Lua::CopyValue(lua_State* dst, lua_State* src, int index)
{
    TableCopier copier(dst, src);
    if (!copier.Copy(index, 0))
    {
        lua_pushnil(dst);
    }
}

// ----------------------------------------------------------------------------
// Other helpers

void Lua::AddZolvinViewListener(lua_State* L, lua_CFunction listener, void* host)
{
    PushRuntime(L);
    lua_getfield(L, -1, "addEventListener");
    lua_insert(L, -2); // addEventListener, Runtime
    lua_pushstring(L, "zolvinView");
    lua_pushlightuserdata(L, host);
    lua_pushcclosure(L, listener, 1);
    DoCall(L, 3, 0);
}

void Lua::SetNumberField(lua_State* L, const char* key, size_t keyLength, float value)
{
    lua_pushlstring(L, key, keyLength);
    lua_pushnumber(L, value);
    lua_settable(L, -3);
}

namespace {

const char kCachedFunctionsKey = 0;

} // namespace

const void* Lua::CachedFunctionsKey()
{
    return &kCachedFunctionsKey;
}

void Lua::PushCachedFunction(lua_State* L, lua_CFunction f)
{
    void* cacheKey = const_cast<char*>(&kCachedFunctionsKey);
    lua_pushlightuserdata(L, cacheKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_istable(L, -1))
    {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushlightuserdata(L, cacheKey);
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    void* key = reinterpret_cast<void*>(f);
    lua_pushlightuserdata(L, key);
    lua_rawget(L, -2);
    if (lua_isnil(L, -1))
    {
        lua_pop(L, 1);
        lua_pushcfunction(L, f);
        lua_pushlightuserdata(L, key);
        lua_pushvalue(L, -2);
        lua_rawset(L, -4);
    }
    lua_remove(L, -2);
}

int Lua::KeepReported(lua_State* L, int base, int reported)
{
    if (lua_gettop(L) < base)
    {
        lua_settop(L, base);
    }
    const int pushed = lua_gettop(L) - base;
    const int kept = (reported < 0 || reported > pushed) ? pushed : reported;
    for (int extra = pushed - kept; extra > 0; --extra)
    {
        lua_remove(L, base + 1);
    }
    return kept;
}

void Lua::Warning(lua_State* L, const char* format, ...)
{
    // The bindings' one warning: "WARNING: ", the position, the message.
    va_list arguments;
    va_start(arguments, format);
    LuaArgs::LogV(L, "WARNING: ", format, arguments);
    va_end(arguments);
}

} // namespace Kel
