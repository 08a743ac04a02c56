/*
 * Named constructors build each kind of "fbconnect" event, and Push turns one into a Lua table
 * when it is dispatched. Every constructor sets the shared type, response and error flag first,
 * then only the fields its kind uses. Push reads the type to decide which of those extra fields
 * reach the table, so fields left at their defaults are never seen by Lua.
 */
#include "FBConnectEvent.h"

namespace Zolvin {

const char FBConnectEvent::kName[] = "fbconnect";

FBConnectEvent FBConnectEvent::Login(const std::string& token, int64_t expiration)
{
    // An empty message and false mean a login is never an error event; the phase, token and expiry
    // are filled in afterwards.
    FBConnectEvent event(kSession, "", false);
    event.fPhase = kLogin;
    event.fHasToken = true;
    event.fToken = token;
    event.fExpiration = expiration;
    return event;
}

FBConnectEvent FBConnectEvent::Session(Phase phase, const std::string& message)
{
    // A non-empty message makes the event an error: Session(kLogout, "") is a plain logout, while
    // a kLoginFailed event with text carries isError true.
    FBConnectEvent event(kSession, message, !message.empty());
    event.fPhase = phase;
    return event;
}

FBConnectEvent FBConnectEvent::Request(const std::string& response, bool isError)
{
    return FBConnectEvent(kRequest, response, isError);
}

FBConnectEvent FBConnectEvent::Dialog(const std::string& response, bool isError, bool didComplete)
{
    FBConnectEvent event(kDialog, response, isError);
    event.fDidComplete = didComplete;
    return event;
}

void FBConnectEvent::Push(lua_State* L) const
{
    // Both tables are indexed by enum values, so their order must match Type and Phase.
    static const char* const kTypes[] = { "session", "request", "dialog" };
    static const char* const kPhases[] = { "login", "loginFailed", "loginCancelled", "logout" };
    ZolvinLuaNewEvent(L, kName);
    lua_pushlstring(L, fResponse.data(), fResponse.size());
    lua_setfield(L, -2, ZolvinEventResponseKey());
    lua_pushstring(L, kTypes[fType]);
    lua_setfield(L, -2, ZolvinEventTypeKey());
    lua_pushboolean(L, fIsError);
    lua_setfield(L, -2, ZolvinEventIsErrorKey());
    if (kSession == fType)
    {
        lua_pushstring(L, kPhases[fPhase]);
        lua_setfield(L, -2, ZolvinEventPhaseKey());
        // Only events built by Login carry a token and expiration; other session phases leave
        // fHasToken false.
        if (fHasToken)
        {
            lua_pushlstring(L, fToken.data(), fToken.size());
            lua_setfield(L, -2, "token");
            lua_pushnumber(L, (lua_Number)fExpiration);
            lua_setfield(L, -2, "expiration");
        }
    }
    else if (kDialog == fType)
    {
        lua_pushboolean(L, fDidComplete);
        lua_setfield(L, -2, "didComplete");
    }
}

} // namespace Zolvin
