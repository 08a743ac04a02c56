// Zolvin::FacebookLibrary: the library plugin.facebook.v4a: login and the
// access token, graph requests, the share and game-request dialogs and app
// events, over its connection (FBConnect). Misuse is logged, never raised,
// but for a graph path that is no text.
#ifndef ZOLVIN_PLUGINS_FACEBOOK_FACEBOOKLIBRARY_H
#define ZOLVIN_PLUGINS_FACEBOOK_FACEBOOKLIBRARY_H

#include "ZolvinPlugin.h"

namespace Zolvin {

class FacebookLibrary
{
public:
    static const char kName[];         // "plugin.facebook.v4a"
    static const char kEvent[];        // "fbconnect"
    static const char kAppIdWarning[]; // ": appId is no longer a required argument. ..."

    static int Open(lua_State* L);

private:
    static int Finalizer(lua_State* L);
    static int ValueForKey(lua_State* L);

    static int getCurrentAccessToken(lua_State* L);
    static int init(lua_State* L);
    static int isFacebookAppEnabled(lua_State* L);
    static int login(lua_State* L);
    static int logout(lua_State* L);
    static int publishInstall(lua_State* L);
    static int request(lua_State* L);
    static int setFBConnectListener(lua_State* L);
    static int showDialog(lua_State* L);
    static int getSDKVersion(lua_State* L);
    static int logEvent(lua_State* L);
    static int setTracking(lua_State* L);
};

} // namespace Zolvin

#endif // ZOLVIN_PLUGINS_FACEBOOK_FACEBOOKLIBRARY_H
