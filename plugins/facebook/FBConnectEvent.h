// Zolvin::FBConnectEvent: an "fbconnect" event of the social library: a
// session change (login, loginFailed, loginCancelled, logout, with the
// token of a login), a graph request's result or a dialog's result. Built
// just before it is dispatched; its texts are copies.
#ifndef ZOLVIN_PLUGINS_FACEBOOK_FBCONNECTEVENT_H
#define ZOLVIN_PLUGINS_FACEBOOK_FBCONNECTEVENT_H

#include "ZolvinPlugin.h"

#include <cstdint>
#include <string>

namespace Zolvin {

class FBConnectEvent
{
public:
    static const char kName[]; // "fbconnect"

    enum Type
    {
        kSession,
        kRequest,
        kDialog,
    };
    enum Phase
    {
        kLogin,
        kLoginFailed,
        kLoginCancelled,
        kLogout,
    };

    // A login with its token and expiry (whole seconds since 1970).
    static FBConnectEvent Login(const std::string& token, int64_t expiration);
    // Another session phase; a message makes it an error.
    static FBConnectEvent Session(Phase phase, const std::string& message);
    static FBConnectEvent Request(const std::string& response, bool isError);
    static FBConnectEvent Dialog(const std::string& response, bool isError, bool didComplete);

    // Pushes the event table.
    void Push(lua_State* L) const;

    // Whether the value is a listener of these events.
    static bool IsListener(lua_State* L, int index) { return 0 != ZolvinLuaIsListener(L, index, kName); }

private:
    FBConnectEvent(Type type, const std::string& response, bool isError)
    :   fType(type), fResponse(response), fIsError(isError) {}

    Type fType;
    std::string fResponse;
    bool fIsError;
    Phase fPhase = kLogin;
    bool fHasToken = false;
    std::string fToken;
    int64_t fExpiration = 0;
    bool fDidComplete = false;
};

} // namespace Zolvin

#endif // ZOLVIN_PLUGINS_FACEBOOK_FBCONNECTEVENT_H
