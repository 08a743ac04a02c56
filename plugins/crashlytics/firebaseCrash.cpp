#include "firebaseCrash.h"

#include "MCrashReportingClient.h"

#include "Lua/LuaStackGuard.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace Zolvin {

const char firebaseCrash::kName[] = "plugin.firebaseCrash";
const char firebaseCrash::kEvent[] = "firebaseCrashlytics";
const char firebaseCrash::kMetatableName[] = "firebaseCrash.library";

ZolvinLuaRef firebaseCrash::myLis = nullptr;
lua_State* firebaseCrash::myL = nullptr;

namespace {

// Registry key of the state that holds the listener: its value is the
// listener's reference, so a state whose listener was replaced by another
// state's init no longer matches.
const char kListenerStateKey = 0;

void* ListenerStateKey()
{
    return const_cast<char*>(&kListenerStateKey);
}

// A number cut toward zero; 0 for what no long can hold.
long Truncated(lua_Number n)
{
    if (!std::isfinite(n) || n >= 9.2e18 || n <= -9.2e18)
    {
        return 0;
    }
    return (long)n;
}

// The text of a value as the client reads it: strings and numbers ("%g"),
// else empty.
std::string FieldText(lua_State* L, int index)
{
    if (LUA_TNUMBER == lua_type(L, index))
    {
        char text[64];
        snprintf(text, sizeof text, "%g", lua_tonumber(L, index));
        return text;
    }
    size_t length = 0;
    const char* s = LUA_TSTRING == lua_type(L, index) ? lua_tolstring(L, index, &length) : nullptr;
    return s ? std::string(s, length) : std::string();
}

// Components of text between separators, as a split gives them; a part
// that is not there is empty.
std::string Part(const std::string& text, char separator, size_t which)
{
    size_t begin = 0;
    for (size_t i = 0; i < which; ++i)
    {
        begin = text.find(separator, begin);
        if (std::string::npos == begin)
        {
            return std::string();
        }
        ++begin;
    }
    const size_t end = text.find(separator, begin);
    return text.substr(begin, std::string::npos == end ? std::string::npos : end - begin);
}

} // anonymous namespace

bool firebaseCrash::Text(lua_State* L, int index, const char* function, std::string& out)
{
    const int type = lua_type(L, index);
    if (LUA_TNUMBER != type && LUA_TSTRING != type)
    {
        ZolvinLuaWarning(L, "firebaseCrashlytics.%s: argument #%d must be a string or a number, got %s", function,
                         index, lua_typename(L, type));
        return false;
    }
    out = FieldText(L, index);
    return true;
}

int firebaseCrash::Finalizer(lua_State* L)
{
    // The state closes (the cell is anchored until then): its listener
    // goes with it.
    if (L == myL || (myL && lua_topointer(L, LUA_REGISTRYINDEX) == lua_topointer(myL, LUA_REGISTRYINDEX)))
    {
        ZolvinLuaDeleteRef(L, myLis);
        myLis = nullptr;
        myL = nullptr;
    }
    return 0;
}

int firebaseCrash::init(lua_State* L)
{
    int listener = 0;
    for (int i = 2; i >= 1 && !listener; --i)
    {
        if (ZolvinLuaIsListener(L, i, kEvent))
        {
            listener = i;
        }
    }
    if (listener)
    {
        if (myL)
        {
            ZolvinLuaDeleteRef(myL, myLis);
        }
        myLis = ZolvinLuaNewRef(L, listener);
        // The state's main thread: a coroutine that ran init may go first.
        lua_State* main = ZolvinLuaGetZolvinThread(L);
        myL = main ? main : L;
        lua_pushlightuserdata(L, ListenerStateKey());
        lua_pushlightuserdata(L, myLis);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    ZolvinLuaSetErrorHandler(myErrors);
    MCrashReportingClient::Installed().PostToMainQueue([] {
        MCrashReportingClient& client = MCrashReportingClient::Installed();
        if (!client.HasDefaultApp())
        {
            client.ConfigureDefaultApp();
        }
    });
    return 0;
}

int firebaseCrash::addLog(lua_State* L)
{
    std::string message;
    if (Text(L, 1, "addLog", message))
    {
        MCrashReportingClient::Installed().Log(message);
    }
    return 0;
}

int firebaseCrash::setUserIdentifier(lua_State* L)
{
    std::string identifier;
    if (Text(L, 1, "setUserIdentifier", identifier))
    {
        MCrashReportingClient::Installed().SetUserIdentifier(identifier);
    }
    return 0;
}

int firebaseCrash::setUserName(lua_State*)
{
    return 0; // the service keeps no names
}

int firebaseCrash::sendCrash(lua_State*)
{
    // A processor trap, so that the client records a crash of the process.
    __builtin_trap();
}

int firebaseCrash::setStringValue(lua_State* L)
{
    std::string key, value;
    if (Text(L, 1, "setStringValue", key) && Text(L, 2, "setStringValue", value))
    {
        MCrashReportingClient::Installed().SetCustomValue(key, value);
    }
    return 0;
}

int firebaseCrash::setNumberValue(lua_State* L)
{
    std::string key;
    if (Text(L, 1, "setValue", key))
    {
        // A boolean (or anything else that is no number) is stored as 0.
        MCrashReportingClient::Installed().SetCustomValue(key, (double)lua_tonumber(L, 2));
    }
    return 0;
}

int firebaseCrash::recordError(lua_State* L)
{
    std::string message;
    if (!Text(L, 1, "recordError", message))
    {
        return 0;
    }
    MCrashReportingClient& client = MCrashReportingClient::Installed();
    const long code = Truncated(lua_tonumber(L, 2));
    if (!lua_istable(L, 3))
    {
        client.RecordError(client.BundleIdentifier(), code, message);
        return 0;
    }
    std::vector<MCrashReportingClient::StackFrame> frames;
    const int n = (int)lua_objlen(L, 3);
    for (int i = 1; i <= n; ++i)
    {
        lua_rawgeti(L, 3, i);
        MCrashReportingClient::StackFrame frame;
        if (lua_istable(L, -1))
        {
            lua_getfield(L, -1, "methodName");
            frame.symbol = FieldText(L, -1);
            lua_getfield(L, -2, "fileName");
            frame.file = FieldText(L, -1);
            lua_getfield(L, -3, "lineNumber");
            frame.line = LUA_TNUMBER == lua_type(L, -1) ? Truncated(lua_tonumber(L, -1)) : 0;
            lua_pop(L, 3);
        }
        lua_pop(L, 1);
        frames.push_back(frame);
    }
    if (!frames.empty())
    {
        client.RecordExceptionModel(frames.front().file, client.BundleIdentifier() + "/ /" + message, frames);
    }
    return 0;
}

int firebaseCrash::myErrors(lua_State* L)
{
    KEL_LUA_ENTRY(L);
    // The error value need not be a string (error({})): it is described.
    std::string message = FieldText(L, 1);
    if (LUA_TSTRING != lua_type(L, 1) && LUA_TNUMBER != lua_type(L, 1))
    {
        message = std::string("(error object is a ") + luaL_typename(L, 1) + " value)";
    }

    if (myL && myLis)
    {
        lua_pushlightuserdata(L, ListenerStateKey());
        lua_rawget(L, LUA_REGISTRYINDEX);
        const bool ours = lua_touserdata(L, -1) == (void*)myLis;
        lua_pop(L, 1);
        if (ours)
        {
            ZolvinLuaNewEvent(L, kEvent);
            lua_pushstring(L, "error");
            lua_setfield(L, -2, ZolvinEventTypeKey());
            lua_pushlstring(L, message.data(), message.size());
            lua_setfield(L, -2, "error");
            ZolvinLuaDispatchEvent(L, myLis, 1);
            lua_pop(L, 1);
        }
    }

    // "path/main.lua:12: attempt to call global 'foo' (a nil value)"
    const size_t slash = message.rfind('/');
    const std::string tail = std::string::npos == slash ? message : message.substr(slash + 1);
    MCrashReportingClient::StackFrame frame;
    frame.file = Part(tail, ':', 0);
    frame.line = strtol(Part(tail, ':', 1).c_str(), nullptr, 10);
    frame.symbol = Part(tail, '\'', 1);
    const std::string reason = Part(tail, ':', 2);
    MCrashReportingClient::Installed().RecordExceptionModel(frame.file, reason, { frame });

    lua_pushboolean(L, 0);
    return KEL_LUA_RESULTS(1);
}

int firebaseCrash::Open(lua_State* L)
{
    ZolvinLuaInitializeGCMetatable(L, kMetatableName, KEL_LUA_CHECKED(Finalizer));
    lua_newuserdata(L, 8);
    luaL_getmetatable(L, kMetatableName);
    lua_setmetatable(L, -2);
    // Anchored: the cell (and its finaliser) lives as long as the state.
    lua_pushvalue(L, -1);
    lua_pushboolean(L, 1);
    lua_rawset(L, LUA_REGISTRYINDEX);

    static const luaL_Reg kFunctions[] = {
        { "init", KEL_LUA_CHECKED(init) },
        { "addLog", KEL_LUA_CHECKED(addLog) },
        { "setUserIdentifier", KEL_LUA_CHECKED(setUserIdentifier) },
        { "setUserName", KEL_LUA_CHECKED(setUserName) },
        { "setUserEmail", KEL_LUA_CHECKED(setUserName) },
        { "sendCrash", KEL_LUA_CHECKED(sendCrash) },
        { "setStringValue", KEL_LUA_CHECKED(setStringValue) },
        { "setIntValue", KEL_LUA_CHECKED(setNumberValue) },
        { "setFloatValue", KEL_LUA_CHECKED(setNumberValue) },
        { "setBoolValue", KEL_LUA_CHECKED(setNumberValue) },
        { "recordError", KEL_LUA_CHECKED(recordError) },
        { nullptr, nullptr },
    };
    luaL_openlib(L, kName, kFunctions, 1);
    return 1;
}

} // namespace Zolvin

ZOLVIN_API int luaopen_plugin_firebaseCrashlytics(lua_State* L)
{
    return Zolvin::firebaseCrash::Open(L);
}
