// Zolvin::FBConnect: the connection behind plugin.facebook.v4a, one per
// opening. It holds the game's listener, asks the installed social client
// (MSocialClient) to log in and out, make graph requests, show the share
// and game-request dialogs and log app events, and turns the outcomes into
// "fbconnect" events. Completions hold it weakly: those that arrive after
// the Lua state closed find it gone and are dropped.
#ifndef ZOLVIN_PLUGINS_FACEBOOK_FBCONNECT_H
#define ZOLVIN_PLUGINS_FACEBOOK_FBCONNECT_H

#include "FBConnectEvent.h"
#include "MSocialClient.h"

#include "ZolvinPlugin.h"

#include <memory>
#include <string>
#include <vector>

namespace Zolvin {

class FBConnect : public std::enable_shared_from_this<FBConnect>
{
public:
    static const char kLostAccessTokenError[];
    static const char kInvalidParameters[];
    // What the missing-app-id alert's "Get App ID" and "Integrate in
    // Zolvin" buttons open: where an app id is made, and how an app gives
    // its id (and client token) in its property list.
    static const char kAppIdSite[];
    static const char kIntegrationGuide[];

    // The connection of the state (its main thread is where events go);
    // without an app id the configuration alert shows.
    static std::shared_ptr<FBConnect> New(lua_State* L);

    // Keeps the value at index as the listener (nothing when it is that
    // listener already).
    void SetListener(lua_State* L, int index);
    bool HasListener() const { return nullptr != fListener; }
    // Deletes the listener's reference.
    void Finalize();
    // To the listener, when there is one.
    void Dispatch(const FBConnectEvent& event) const;

    int GetCurrentAccessToken(lua_State* L) const;
    bool IsFacebookAppEnabled() const { return MSocialClient::Installed().IsAppInstalled(); }
    void Login(const std::vector<std::string>& permissions, bool limited);
    void Logout();
    void PublishInstall() { MSocialClient::Installed().LogAppActivation(); }
    void Request(lua_State* L, const std::string& path, const std::string& method, int parameters);
    void ShowDialog(lua_State* L, int action);
    void DispatchInit();
    int LogEvent(lua_State* L);
    int SetTracking(lua_State* L);

    // The JSON of the impression report after a login, as the body of a
    // form post, escaped for a URL (also kept for the tests).
    static std::string ImpressionBody(const std::string& version, const std::string& appId);

private:
    explicit FBConnect(lua_State* L) : fL(L) {}

    void LoginCompleted(const MSocialClient::LoginResult& result);
    void ReportImpression();
    void ShowPhotos(lua_State* L, int photos, const MSocialClient::ShareContent& base);
    void DialogCompleted(const MSocialClient::DialogResult& result, bool gameRequest) const;

    lua_State* fL;
    ZolvinLuaRef fListener = nullptr;
};

} // namespace Zolvin

#endif // ZOLVIN_PLUGINS_FACEBOOK_FBCONNECT_H
