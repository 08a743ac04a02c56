// Zolvin::ApplovinLibrary: the library plugin.applovinMax. It starts the
// installed mediation client (MAdsClient), loads, shows and hides its ads
// and places banners over the game; what the ads report reaches the game
// through the three per-type delegates (ZolvinApplovinDelegate). Misuse is
// logged, never raised.
#ifndef ZOLVIN_PLUGINS_APPLOVIN_APPLOVINLIBRARY_H
#define ZOLVIN_PLUGINS_APPLOVIN_APPLOVINLIBRARY_H

#include "MAdsClient.h"

#include "ZolvinPlugin.h"

#include <string>

namespace Zolvin {

class ApplovinLibrary
{
public:
    static const char kName[];    // "plugin.applovinMax"
    static const char kVersion[]; // "1.3.0"

    static int Open(lua_State* L);

private:
    explicit ApplovinLibrary(void* context) : fContext(context) {}

    // Makes the process's delegates and store; false when they exist.
    static bool Initialize(void* context);
    static int Finalizer(lua_State* L);
    // The library of the running function, with its usage text stored;
    // null (and nothing more to do) when init is missing and required.
    static ApplovinLibrary* Enter(lua_State* L, const char* usage, bool requireInit);

    // The usage text, ", " and the message, after the prefix and the Lua
    // position. The message is text, never a format.
    void Log(lua_State* L, const char* prefix, const std::string& message) const;
    void Error(lua_State* L, const std::string& message) const { Log(L, "ERROR: ", message); }

    // Starts the client with the key; the key is never logged.
    static void StartClient(const std::string& sdkKey, bool verbose, const std::string& privacyPolicy);
    // Places the stored banner by the y option (empty: none) or number.
    void PlaceBanner(lua_State* L, bool hasY, bool yIsNumber, const std::string& yText, double yNumber);

    // A function of one boolean handed to the client's setter; name is the
    // argument's in the message.
    static int BooleanSetting(lua_State* L, const char* usage, const char* name, void (MAdsClient::*set)(bool));

    static int init(lua_State* L);
    static int load(lua_State* L);
    static int isLoaded(lua_State* L);
    static int show(lua_State* L);
    static int hide(lua_State* L);
    static int setUserDetails(lua_State* L);
    static int setHasUserConsent(lua_State* L);
    static int showDebugger(lua_State* L);
    static int setCreativeDebuggerEnabled(lua_State* L);

    std::string fFunctionSignature;
    void* fContext;
};

} // namespace Zolvin

#endif // ZOLVIN_PLUGINS_APPLOVIN_APPLOVINLIBRARY_H
