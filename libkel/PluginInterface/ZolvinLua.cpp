// The ZolvinLua functions of the plugin interface: each is a guarded entry
// over the engine's Lua host (Kel::Lua), so plugins and the engine share one
// behaviour. The log functions are the bindings' own reports (Kel::LuaArgs);
// only the property rendering lives here.
#include "ZolvinPlugin.h"

#include "Core/Log.h"
#include "Lua/Lua.h"
#include "Lua/LuaArgs.h"
#include "Lua/LuaUserdataProxy.h"
#include "PluginInterface/PluginEntry.h"

#include <cstdio>
#include <cstring>
#include <string>

using Kel::Lua;
using Kel::PluginEntry;
using Kel::PluginEntryVoid;

// A reference crosses the plugin interface as an opaque pointer-sized handle; this size check ties
// the host's record to two ints, and the handle is only reinterpreted in each direction.
static_assert(sizeof(Lua::RefRecord) == 2 * sizeof(int), "a reference is two 32-bit integers");

static Lua::Ref ToRef(ZolvinLuaRef ref)
{
    // Nothing is converted: the plugin's handle is the host's own reference, so it must come from
    // ZolvinLuaNewRef.
    return reinterpret_cast<Lua::Ref>(ref);
}

// ----------------------------------------------------------------------------
// States, the host context and the engine's main thread

lua_State* ZolvinLuaNew(int flags)
{
    // Every guarded entry runs its body inside PluginEntry or PluginEntryVoid under its own name;
    // the second argument is what the caller gets when the guard stops the body. Only the lowest
    // bit of flags is read here, so flags 3 and 1 give the same state.
    return PluginEntry<lua_State*>(__func__, nullptr, [&] { return Lua::New(0 != (flags & 1)); });
}

void ZolvinLuaDelete(lua_State* L)
{
    PluginEntryVoid(__func__, [&] { Lua::Delete(L); });
}

lua_State* ZolvinLuaGetZolvinThread(lua_State* L)
{
    // A null state gives null without calling the host.
    return PluginEntry<lua_State*>(__func__, nullptr, [&] { return L ? Lua::GetMainThread(L) : nullptr; });
}

int ZolvinLuaNormalize(lua_State* L, int index)
{
    // When the guard stops the body, the index comes back as it was given.
    return PluginEntry(__func__, index, [&] { return Lua::Normalize(L, index); });
}

void ZolvinLuaInitializeContext(lua_State* L, void* context, const char* metatableName)
{
    PluginEntryVoid(__func__, [&] { Lua::InitializeContext(L, context, metatableName); });
}

void* ZolvinLuaGetContext(lua_State* L)
{
    return PluginEntry<void*>(__func__, nullptr, [&] { return Lua::GetContext(L); });
}

// ----------------------------------------------------------------------------
// References

ZolvinLuaRef ZolvinLuaNewRef(lua_State* L, int index)
{
    return PluginEntry<ZolvinLuaRef>(__func__, nullptr, [&] {
        // The host's reference pointer becomes the plugin's handle; when the guard stops the body,
        // the handle is null, which callers can test.
        return reinterpret_cast<ZolvinLuaRef>(Lua::NewRef(L, index));
    });
}

void ZolvinLuaDeleteRef(lua_State* L, ZolvinLuaRef ref)
{
    PluginEntryVoid(__func__, [&] { Lua::DeleteRef(L, ToRef(ref)); });
}

int ZolvinLuaEqualRef(lua_State* L, ZolvinLuaRef ref, int index)
{
    // The host's boolean is folded to 1 or 0, the C convention of this interface; the guard's
    // fallback is also 0.
    return PluginEntry(__func__, 0, [&] { return Lua::EqualRef(L, ToRef(ref), index) ? 1 : 0; });
}

// ----------------------------------------------------------------------------
// Events

void ZolvinLuaNewEvent(lua_State* L, const char* eventName)
{
    PluginEntryVoid(__func__, [&] { Lua::NewEvent(L, eventName); });
}

void ZolvinLuaDispatchEvent(lua_State* L, ZolvinLuaRef listener, int nresults)
{
    PluginEntryVoid(__func__, [&] { Lua::DispatchEvent(L, ToRef(listener), nresults); });
}

void ZolvinLuaDispatchRuntimeEvent(lua_State* L, int nresults)
{
    PluginEntryVoid(__func__, [&] { Lua::DispatchRuntimeEvent(L, nresults); });
}

void ZolvinLuaRuntimeDispatchEvent(lua_State* L, int index)
{
    // The host's third argument is fixed at 0; plugins cannot choose it.
    PluginEntryVoid(__func__, [&] { Lua::RuntimeDispatchEvent(L, index, 0); });
}

int ZolvinLuaIsListener(lua_State* L, int index, const char* eventName)
{
    return PluginEntry(__func__, 0, [&] { return Lua::IsListener(L, index, eventName) ? 1 : 0; });
}

void ZolvinLuaPushRuntime(lua_State* L)
{
    PluginEntryVoid(__func__, [&] { Lua::PushRuntime(L); });
}

// ----------------------------------------------------------------------------
// Metatables and pointer boxes

void ZolvinLuaNewGCMetatable(lua_State* L, const char* name, lua_CFunction finalizer)
{
    PluginEntryVoid(__func__, [&] { Lua::NewGCMetatable(L, name, finalizer); });
}

void ZolvinLuaNewMetatable(lua_State* L, const char* name, const ZolvinLuaFunction functions[])
{
    PluginEntryVoid(__func__, [&] { Lua::NewMetatable(L, name, functions); });
}

void ZolvinLuaInitializeGCMetatable(lua_State* L, const char* name, lua_CFunction finalizer)
{
    PluginEntryVoid(__func__, [&] { Lua::InitializeGCMetatable(L, name, finalizer); });
}

void ZolvinLuaInitializeMetatable(lua_State* L, const char* name, const ZolvinLuaFunction functions[])
{
    PluginEntryVoid(__func__, [&] { Lua::InitializeMetatable(L, name, functions); });
}

void ZolvinLuaPushUserdata(lua_State* L, void* pointer, const char* metatableName)
{
    PluginEntryVoid(__func__, [&] { Lua::PushUserdata(L, pointer, metatableName); });
}

void* ZolvinLuaToUserdata(lua_State* L, int index)
{
    return PluginEntry<void*>(__func__, nullptr, [&] { return Lua::ToUserdata(L, index); });
}

void* ZolvinLuaCheckUserdata(lua_State* L, int index, const char* metatableName)
{
    return PluginEntry<void*>(__func__, nullptr, [&] { return Lua::CheckUserdata(L, index, metatableName); });
}

// ----------------------------------------------------------------------------
// Modules and package loaders

static_assert(sizeof(Lua::ModuleLoader) == sizeof(luaL_Reg), "module loader lists are luaL_Reg lists");

void ZolvinLuaRegisterModuleLoader(lua_State* L, const char* name, lua_CFunction loader, int nupvalues)
{
    PluginEntryVoid(__func__, [&] { Lua::RegisterModuleLoader(L, name, loader, nupvalues); });
}

void ZolvinLuaRegisterModuleLoaders(lua_State* L, const ZolvinLuaFunction loaders[], int nupvalues)
{
    PluginEntryVoid(__func__, [&] {
        // A plugin's list is read as the host's ModuleLoader list; the size check above ties that
        // type to luaL_Reg, the name-and-function layout both sides rely on.
        Lua::RegisterModuleLoaders(L, reinterpret_cast<const Lua::ModuleLoader*>(loaders), nupvalues);
    });
}

int ZolvinLuaOpenModule(lua_State* L, lua_CFunction opener)
{
    return PluginEntry(__func__, 0, [&] { return Lua::OpenModule(L, opener); });
}

void ZolvinLuaInsertPackageLoader(lua_State* L, lua_CFunction loader, int position)
{
    // The host's last argument is passed as null, so plugins insert a loader by position only.
    PluginEntryVoid(__func__, [&] { Lua::InsertPackageLoader(L, loader, position, nullptr); });
}

int ZolvinLuaPushModule(lua_State* L, const char* name)
{
    // 1 when the module was pushed, 0 when it was not or when the guard stops.
    return PluginEntry(__func__, 0, [&] { return Lua::PushModule(L, name) ? 1 : 0; });
}

// ----------------------------------------------------------------------------
// Protected calls

void ZolvinLuaSetErrorHandler(lua_CFunction handler)
{
    // Unlike the other entries, the error handler pair runs outside the guard and takes no state,
    // so the handler is not tied to one state.
    Lua::SetErrorHandler(handler);
}

lua_CFunction ZolvinLuaGetErrorHandler(void)
{
    // Null is passed as the host's only argument.
    return Lua::GetErrorHandler(nullptr);
}

int ZolvinLuaDoCall(lua_State* L, int nargs, int nresults)
{
    // LUA_ERRERR is returned when the guard itself stops the call, so a caller testing for 0 sees
    // a failed call.
    return PluginEntry(__func__, LUA_ERRERR, [&] { return Lua::DoCall(L, nargs, nresults); });
}

int ZolvinLuaDoBuffer(lua_State* L, lua_CFunction loader, lua_CFunction pushArguments)
{
    return PluginEntry(__func__, LUA_ERRERR, [&] { return Lua::DoBuffer(L, loader, pushArguments); });
}

int ZolvinLuaDoFile(lua_State* L, const char* path, int nargs, int clear)
{
    // Any nonzero clear counts as true.
    return PluginEntry(__func__, LUA_ERRERR, [&] { return Lua::DoFile(L, path, nargs, 0 != clear); });
}

// ----------------------------------------------------------------------------
// Logging

void ZolvinLuaLogPrefixV(lua_State* L, const char* prefix, const char* format, va_list arguments)
{
    // All four log entries end here; the plain pair passes a null prefix.
    PluginEntryVoid(__func__, [&] { Kel::LuaArgs::LogV(L, prefix, format, arguments); });
}

void ZolvinLuaLogPrefix(lua_State* L, const char* prefix, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    // The list is handed on unread, and va_end follows the call, so the V form must finish with it
    // before returning.
    ZolvinLuaLogPrefixV(L, prefix, format, arguments);
    va_end(arguments);
}

void ZolvinLuaLogV(lua_State* L, const char* format, va_list arguments)
{
    ZolvinLuaLogPrefixV(L, nullptr, format, arguments);
}

void ZolvinLuaLog(lua_State* L, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    ZolvinLuaLogPrefixV(L, nullptr, format, arguments);
    va_end(arguments);
}

// The same two reports as the engine's own bindings (Kel::LuaArgs::Warning
// and ErrorLine): one prefix, one position format.
void ZolvinLuaWarning(lua_State* L, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    // va_start runs outside the guard and va_end after it, so the list is closed even when the
    // guard stops the body.
    PluginEntryVoid(__func__, [&] { Kel::LuaArgs::LogV(L, "WARNING: ", format, arguments); });
    va_end(arguments);
}

void ZolvinLuaError(lua_State* L, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    PluginEntryVoid(__func__, [&] { Kel::LuaArgs::LogV(L, "ERROR: ", format, arguments); });
    va_end(arguments);
}

// ----------------------------------------------------------------------------
// Property rendering: one "key": value entry of a property dump

namespace {

// The longest escaped copy of a string value, its terminating zero included.
const size_t kJSONTextSize = 10240;

// snprintf's count of what fitted, never more than was written.
int Written(int result, size_t room)
{
    // A negative result (an encoding error) and zero room both count as nothing written.
    if (result < 0 || 0 == room)
    {
        return 0;
    }
    // With room 10, a 15-character entry is cut to 9 characters plus the zero, so 9 is returned; a
    // 6-character entry returns 6. Callers add the result to their length, so it must never point
    // past the zero.
    return (static_cast<size_t>(result) < room) ? result : static_cast<int>(room - 1);
}

// Writes one entry at buffer + position, with room bytes left from there, and returns the
// characters written, 0 meaning the entry was skipped. Only a table at position 0 opens a walk, so
// tables inside tables are dropped.
int RenderProperty(lua_State* L, int index, const char* key, char* buffer, size_t room, int position)
{
    char* at = buffer + position;
    const int type = lua_type(L, index);
    // lua_isnumber is asked before the type, so a numeric string such as "12" renders unquoted as
    // 12; %g turns 1e20 into 1e+20.
    if (lua_isnumber(L, index))
    {
        return Written(snprintf(at, room, "\"%s\": %g", key, lua_tonumber(L, index)), room);
    }
    if (LUA_TBOOLEAN == type)
    {
        // Booleans render as the quoted words "true" or "false", not as bare JSON booleans.
        return Written(snprintf(at, room, "\"%s\": \"%s\"", key, lua_toboolean(L, index) ? "true" : "false"), room);
    }
    if (LUA_TSTRING == type)
    {
        // Each quote or backslash gains a backslash in front; every other byte, control bytes
        // included, is copied as it is.
        size_t length = 0;
        const char* text = lua_tolstring(L, index, &length);
        char copy[kJSONTextSize];
        size_t used = 0;
        for (size_t i = 0; i < length; ++i)
        {
            const bool escaped = ('"' == text[i] || '\\' == text[i]);
            // One byte is kept for the zero: at used 10238 an escaped quote needs 2 + 1 bytes,
            // 10241 > 10240, so the copy stops there without splitting an escape pair.
            if (used + (escaped ? 2 : 1) + 1 > sizeof(copy))
            {
                break;
            }
            if (escaped)
            {
                copy[used++] = '\\';
            }
            copy[used++] = text[i];
        }
        // A zero byte inside the Lua string also ends the text at snprintf's %s.
        copy[used] = '\0';
        return Written(snprintf(at, room, "\"%s\": \"%s\"", key, copy), room);
    }
    if (LUA_TTABLE == type)
    {
        // Four slots cover the walk's nil, key, value and key copy.
        if (0 != position || !lua_checkstack(L, 4))
        {
            return 0; // nested tables yield nothing
        }
        int length = Written(snprintf(buffer, room, "\"%s\": { ", key), room);
        // start marks the end of the opening brace, so length > start means at least one entry was
        // written.
        const int start = length;
        lua_pushnil(L);
        while (lua_next(L, index))
        {
            lua_pushvalue(L, -2); // a copy, so that converting it keeps the walk going
            const char* entryKey = lua_tostring(L, -1);
            // Keys lua_tostring cannot convert, such as booleans or tables, skip their entry.
            if (entryKey && static_cast<size_t>(length) + 1 < room)
            {
                int separator = 0;
                // The ", " goes in only after a first entry and only with room for it and its
                // zero; memcpy copies three bytes so the buffer stays terminated.
                if (length > start && static_cast<size_t>(length) + 3 < room)
                {
                    memcpy(buffer + length, ", ", 3);
                    separator = 2;
                }
                const size_t left = room - static_cast<size_t>(length + separator);
                // The value sits just below the key copy; the nested call writes at length +
                // separator within left bytes, and a nested table returns 0 there because its
                // position is not 0.
                const int n = RenderProperty(L, lua_gettop(L) - 1, entryKey, buffer, left, length + separator);
                if (n > 0)
                {
                    length += separator + n;
                }
                else
                {
                    buffer[length] = '\0'; // take the separator back
                }
            }
            // Pops the value and the key copy, leaving the original key for lua_next.
            lua_pop(L, 2);
        }
        if (length > start)
        {
            // The closing brace uses whatever room is left; when it does not fit, Written clamps
            // so the length still stops at the zero.
            length += Written(snprintf(buffer + length, room - length, " }"), room - length);
            return length;
        }
        // With no entry written, even the opening key is erased, so the caller sees an empty
        // buffer and 0.
        buffer[0] = '\0';
        return 0;
    }
    if (LUA_TUSERDATA == type)
    {
        // Only userdata under the keys path, fill and stroke render; any other key gives 0.
        if (strcmp(key, "path") && strcmp(key, "fill") && strcmp(key, "stroke"))
        {
            return 0;
        }
        Kel::LuaUserdataProxy* proxy = Kel::LuaUserdataProxy::ToProxy(L, index);
        if (!proxy || !proxy->GetObject())
        {
            return 0;
        }
        const int top = lua_gettop(L);
        lua_pushvalue(L, index);
        lua_pushliteral(L, "_properties");
        int result = 0;
        // The proxy's lookup of "_properties" on the pushed copy; only a string result is
        // embedded, as it is, between braces.
        if (Kel::LuaUserdataProxy::Index(L, top) > 0 && lua_isstring(L, -1))
        {
            // At the entry's own position, so that inside a table it does
            // not overwrite the entries before it.
            result = Written(snprintf(at, room, "\"%s\": { %s }", key, lua_tostring(L, -1)), room);
        }
        // Restores the stack whether or not the lookup pushed anything.
        lua_settop(L, top);
        return result;
    }
    if (LUA_TNIL == type || LUA_TNONE == type)
    {
        // Nil and an index past the top both render as the quoted word "nil".
        return Written(snprintf(at, room, "\"%s\": \"nil\"", key), room);
    }
    return 0; // functions, threads, light userdata
}

} // namespace

int ZolvinLuaPropertyToJSON(lua_State* L, int index, const char* key, char* buffer, size_t room, int position)
{
    return PluginEntry(__func__, 0, [&] {
        // Null pointers, zero room and a negative position are rejected before any writing, so
        // RenderProperty can assume a writable buffer.
        if (!L || !buffer || 0 == room || !key || position < 0)
        {
            return 0;
        }
        // The index is made absolute because the table walk pushes values, which would shift a
        // relative index such as -1.
        return RenderProperty(L, Lua::Normalize(L, index), key, buffer, room, position);
    });
}
