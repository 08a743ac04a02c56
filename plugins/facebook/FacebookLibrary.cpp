/*
 * Builds the plugin.facebook.v4a Lua library around one FBConnect per state. Open puts the
 * connection in a heap cell, boxes the cell in userdata with a GC finalizer and anchors the box in
 * the registry. Each library function reads the cell from its first upvalue, parses its Lua
 * arguments and forwards them to the connection; when there is no connection it does nothing. The
 * finalizer releases the listener reference and frees the cell when the state closes.
 */
#include "FacebookLibrary.h"

#include "FBConnect.h"

#include "Lua/LuaStackGuard.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace Zolvin {

const char FacebookLibrary::kName[] = "plugin.facebook.v4a";
const char FacebookLibrary::kEvent[] = "fbconnect";
const char FacebookLibrary::kAppIdWarning[] =
    ": appId is no longer a required argument. This argument will be ignored.";

namespace {

const char kMetatableName[] = "facebook.v4a.connection";
const char kNoListener[] = ": Please provide a listener.";

// The heap cell of the library's box: the connection, shared with the
// completions that hold it weakly.
struct Cell
{
    std::shared_ptr<FBConnect> connection;
};

FBConnect* Connection(lua_State* L)
{
    // lua_touserdata gives null for an upvalue that is not userdata, which is why every entry
    // point checks the connection before using it.
    Cell* cell = static_cast<Cell*>(lua_touserdata(L, lua_upvalueindex(1)));
    return cell ? cell->connection.get() : nullptr;
}

} // anonymous namespace

int FacebookLibrary::Finalizer(lua_State* L)
{
    Cell* cell = static_cast<Cell*>(ZolvinLuaToUserdata(L, 1));
    if (cell)
    {
        // Finalize runs while the state is still open, so the listener reference can be released;
        // deleting the cell then drops this strong hold, and completions that hold the connection
        // weakly find it gone.
        if (cell->connection)
        {
            cell->connection->Finalize();
        }
        delete cell;
    }
    return 0;
}

int FacebookLibrary::ValueForKey(lua_State* L)
{
    // Property reads on the library: isActive is always true and accessDenied always false; any
    // other key returns nothing, which Lua sees as nil.
    const char* key = luaL_checkstring(L, 2);
    if (0 == strcmp("isActive", key))
    {
        lua_pushboolean(L, 1);
        return 1;
    }
    if (0 == strcmp("accessDenied", key))
    {
        lua_pushboolean(L, 0);
        return 1;
    }
    return 0;
}

int FacebookLibrary::getCurrentAccessToken(lua_State* L)
{
    FBConnect* connection = Connection(L);
    return connection ? connection->GetCurrentAccessToken(L) : 0;
}

int FacebookLibrary::init(lua_State* L)
{
    FBConnect* connection = Connection(L);
    if (!connection)
    {
        return 0;
    }
    if (!FBConnectEvent::IsListener(L, 1))
    {
        ZolvinLog("ERROR: %s%s\n", "facebook.init()", kNoListener);
        return 0;
    }
    // An existing listener is kept rather than replaced, unlike setFBConnectListener, and the init
    // event is sent either way.
    if (!connection->HasListener())
    {
        connection->SetListener(L, 1);
    }
    connection->DispatchInit();
    return 0;
}

int FacebookLibrary::isFacebookAppEnabled(lua_State* L)
{
    FBConnect* connection = Connection(L);
    lua_pushboolean(L, connection && connection->IsFacebookAppEnabled());
    return 1;
}

int FacebookLibrary::login(lua_State* L)
{
    FBConnect* connection = Connection(L);
    if (!connection)
    {
        return 0;
    }
    std::vector<std::string> permissions;
    bool limited = false;
    // Every argument is optional but they keep their order: a leading number or string (an old app
    // id) is skipped with a warning, then a listener, a permissions array and a limited flag, and
    // index advances only past those present. login(listener, {"email"}, true) gives permissions
    // {"email"} and limited true; login({"email"}) goes straight to the table.
    if (lua_gettop(L) > 0)
    {
        int index = 1;
        if (LUA_TNUMBER == lua_type(L, index) || LUA_TSTRING == lua_type(L, index))
        {
            ZolvinLog("WARNING: %s%s\n", "facebook.login()", kAppIdWarning);
            ++index;
        }
        if (FBConnectEvent::IsListener(L, index))
        {
            connection->SetListener(L, index);
            ++index;
        }
        if (lua_istable(L, index))
        {
            const int count = (int)lua_objlen(L, index);
            for (int i = 1; i <= count; ++i)
            {
                lua_rawgeti(L, index, i);
                if (LUA_TSTRING == lua_type(L, -1) || LUA_TNUMBER == lua_type(L, -1))
                {
                    // The conversion is done on a copy, so the table entry on the stack keeps its
                    // type; the copy and the entry are popped in turn.
                    lua_pushvalue(L, -1);
                    permissions.push_back(lua_tostring(L, -1));
                    lua_pop(L, 1);
                }
                lua_pop(L, 1);
            }
            ++index;
        }
        // Only a real true boolean turns limited login on; true given as a string or number leaves
        // it false.
        limited = LUA_TBOOLEAN == lua_type(L, index) && lua_toboolean(L, index);
    }
    connection->Login(permissions, limited);
    return 0;
}

int FacebookLibrary::logout(lua_State* L)
{
    if (FBConnect* connection = Connection(L))
    {
        connection->Logout();
    }
    return 0;
}

int FacebookLibrary::publishInstall(lua_State* L)
{
    FBConnect* connection = Connection(L);
    if (!connection)
    {
        return 0;
    }
    if (lua_gettop(L) > 0)
    {
        ZolvinLog("WARNING: %s%s\n", "facebook.publishInstall()", kAppIdWarning);
    }
    connection->PublishInstall();
    return 0;
}

int FacebookLibrary::request(lua_State* L)
{
    FBConnect* connection = Connection(L);
    if (!connection)
    {
        return 0;
    }
    if (LUA_TSTRING != lua_type(L, 1) && LUA_TNUMBER != lua_type(L, 1))
    {
        // luaL_typerror raises a Lua error and does not return, so the path below is always read
        // from a string or number.
        luaL_typerror(L, 1, "string");
    }
    lua_pushvalue(L, 1);
    const std::string path = lua_tostring(L, -1);
    lua_pop(L, 1);
    std::string method = "GET";
    if (LUA_TSTRING == lua_type(L, 2) || LUA_TNUMBER == lua_type(L, 2))
    {
        lua_pushvalue(L, 2);
        method = lua_tostring(L, -1);
        lua_pop(L, 1);
    }
    // The method defaults to GET when argument 2 is missing or is neither a string nor a number;
    // the parameters are read from argument 3.
    connection->Request(L, path, method, 3);
    return 0;
}

int FacebookLibrary::setFBConnectListener(lua_State* L)
{
    FBConnect* connection = Connection(L);
    if (!connection)
    {
        return 0;
    }
    if (FBConnectEvent::IsListener(L, 1))
    {
        connection->SetListener(L, 1);
    }
    else
    {
        ZolvinLog("ERROR: %s%s\n", "facebook.setFBConnectListener()", kNoListener);
    }
    return 0;
}

int FacebookLibrary::showDialog(lua_State* L)
{
    if (FBConnect* connection = Connection(L))
    {
        connection->ShowDialog(L, 1);
    }
    return 0;
}

int FacebookLibrary::getSDKVersion(lua_State* L)
{
    // A fixed version string is returned; the social client is not asked.
    lua_pushstring(L, "18.0.0");
    return 1;
}

int FacebookLibrary::logEvent(lua_State* L)
{
    FBConnect* connection = Connection(L);
    return connection ? connection->LogEvent(L) : 0;
}

int FacebookLibrary::setTracking(lua_State* L)
{
    FBConnect* connection = Connection(L);
    return connection ? connection->SetTracking(L) : 0;
}

int FacebookLibrary::Open(lua_State* L)
{
    // The metatable must exist before the box is pushed, so the box gets the finalizer.
    ZolvinLuaInitializeGCMetatable(L, kMetatableName, KEL_LUA_CHECKED(Finalizer));
    Cell* cell = new Cell();
    cell->connection = FBConnect::New(L);
    ZolvinLuaPushUserdata(L, cell, kMetatableName);
    // Anchored: the connection lives until the state closes.
    lua_pushstring(L, kMetatableName);
    // rawset takes the name on top as the value and the box below it as the key, so the registry
    // maps box to name and both are popped.
    lua_rawset(L, LUA_REGISTRYINDEX);

    static const luaL_Reg kFunctions[] = {
        { "getCurrentAccessToken", KEL_LUA_CHECKED(getCurrentAccessToken) },
        { "init", KEL_LUA_CHECKED(init) },
        { "isFacebookAppEnabled", KEL_LUA_CHECKED(isFacebookAppEnabled) },
        { "login", KEL_LUA_CHECKED(login) },
        { "logout", KEL_LUA_CHECKED(logout) },
        { "publishInstall", KEL_LUA_CHECKED(publishInstall) },
        { "request", KEL_LUA_CHECKED(request) },
        { "setFBConnectListener", KEL_LUA_CHECKED(setFBConnectListener) },
        { "showDialog", KEL_LUA_CHECKED(showDialog) },
        { "getSDKVersion", KEL_LUA_CHECKED(getSDKVersion) },
        { "logEvent", KEL_LUA_CHECKED(logEvent) },
        { "setTracking", KEL_LUA_CHECKED(setTracking) },
        { nullptr, nullptr },
    };
    // On failure nothing is returned, but the cell stays anchored and is still freed by the
    // finalizer when the state closes.
    if (!ZolvinLibraryNew(L, kName, "com.zolvinworks", 1, 1, kFunctions, cell))
    {
        return 0;
    }
    // ValueForKey gets the cell as a light userdata upvalue; the extension is then set on the
    // library table now at -2.
    lua_pushlightuserdata(L, cell);
    lua_pushcclosure(L, KEL_LUA_CHECKED(ValueForKey), 1);
    ZolvinLibrarySetExtension(L, -2);
    return 1;
}

} // namespace Zolvin

// Lua's require finds this by turning the dots of plugin.facebook.v4a into underscores after
// luaopen_.
ZOLVIN_API int luaopen_plugin_facebook_v4a(lua_State* L)
{
    return Zolvin::FacebookLibrary::Open(L);
}
