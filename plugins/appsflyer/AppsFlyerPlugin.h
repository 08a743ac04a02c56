// Zolvin::AppsFlyerPlugin: the library plugin.appsflyer. It configures and
// starts the installed attribution client (MAttributionClient), hands it
// in-app events, purchases, ad revenue and the user's consent, and answers
// its device id; outcomes and the attribution of each start reach the game
// as "analyticsRequest" events (AppsFlyerDelegate). Misuse is logged,
// never raised.
#ifndef ZOLVIN_PLUGINS_APPSFLYER_APPSFLYERPLUGIN_H
#define ZOLVIN_PLUGINS_APPSFLYER_APPSFLYERPLUGIN_H

#include "ZolvinPlugin.h"

#include <string>

namespace Zolvin {

class AppsFlyerPlugin
{
public:
    static const char kName[];    // "plugin.appsflyer"
    static const char kVersion[]; // "1.2.0"

    static int Open(lua_State* L);
    // The client's mediation-network number of an ad source's name (upper
    // case): the first name of the table that contains it; 13 (custom
    // mediation) when none does.
    static int mediationNetworkTypeFromString(const std::string& text);

private:
    static int Finalizer(lua_State* L);
    static AppsFlyerPlugin* ToLibrary(lua_State* L);
    static bool isSDKInitialized(lua_State* L);
    // The signature, ", " and the message, after the prefix and the Lua
    // position; the message is text, never a format.
    void logMsg(lua_State* L, const char* prefix, const std::string& message) const;

    static int init(lua_State* L);
    static int logEvent(lua_State* L);
    static int getVersion(lua_State* L);
    static int setHasUserConsent(lua_State* L);
    static int logPurchase(lua_State* L);
    static int getAppsFlyerUID(lua_State* L);
    static int logRevenueAds(lua_State* L);

    std::string fSignature;
};

} // namespace Zolvin

#endif // ZOLVIN_PLUGINS_APPSFLYER_APPSFLYERPLUGIN_H
