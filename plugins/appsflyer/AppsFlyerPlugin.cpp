/*
 * Builds the plugin.appsflyer Lua library. Open creates one library object per process, gives it
 * to every function as its first upvalue, and registers the functions; the object's finalizer
 * detaches the shared delegate's listener. init validates its arguments, attaches the listener to
 * the shared AppsFlyerDelegate and starts the attribution client. Every other function except
 * getAppsFlyerUID refuses to act until a listener is attached. Calls forward to MAttributionClient
 * and report outcomes as events through the delegate's queued dispatch, and each function records
 * its signature in fSignature, which logMsg puts before every message.
 */
#include "AppsFlyerPlugin.h"

#include "AppsFlyerDelegate.h"
#include "MAttributionClient.h"

#include "Lua/LuaStackGuard.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace Zolvin {

const char AppsFlyerPlugin::kName[] = "plugin.appsflyer";
const char AppsFlyerPlugin::kVersion[] = "1.2.0";

namespace {

// The userdata of the library gets this metatable and with it the finalizer.
const char kMetatableName[] = "appsflyer.library";

// Set while a state holds the library; Open refuses every other state until Finalizer clears it.
bool sOpen = false;

// Takes over value: the caller's reference is released after it is set.
void Set(ZolvinValue dictionary, const char* key, ZolvinValue value)
{
    ZolvinValueDictionarySetString(dictionary, key, value);
    ZolvinValueRelease(value);
}

ZolvinValue PhaseEvent(const char* phase)
{
    ZolvinValue event = ZolvinValueNewDictionary();
    Set(event, ZolvinEventPhaseKey(), ZolvinValueNewCString(phase));
    return event;
}

// ("Expected 2 arguments", 3) gives "Expected 2 arguments, got 3"; anything longer is cut to 63
// characters.
std::string ArgumentCount(const char* expected, int count)
{
    char text[64];
    snprintf(text, sizeof text, "%s, got %d", expected, count);
    return text;
}

// A key's text form, read from a copy so that lua_next is not disturbed.
std::string KeyText(lua_State* L, int index)
{
    lua_pushvalue(L, index);
    const char* text = lua_tostring(L, -1);
    // A key that is neither string nor number, such as a table, is named by its type name.
    std::string key = text ? text : luaL_typename(L, -1);
    lua_pop(L, 1);
    return key;
}

// The field of the table at the top as text; empty when it has none.
bool Field(lua_State* L, const char* key, std::string& out)
{
    lua_getfield(L, -1, key);
    // A number field counts too and comes back as lua_tostring's text; when the field is missing
    // or of another type, out keeps what it had, which stays empty for the callers' fresh strings.
    const bool found = LUA_TSTRING == lua_type(L, -1) || LUA_TNUMBER == lua_type(L, -1);
    if (found)
    {
        out = lua_tostring(L, -1);
    }
    lua_pop(L, 1);
    return found;
}

} // anonymous namespace

int AppsFlyerPlugin::mediationNetworkTypeFromString(const std::string& text)
{
    // The order of this list is both the matching order and the numbering.
    static const char* const kNames[] = {
        "GOOGLE_ADMOB", "IRONSOURCE", "APPLOVIN_MAX", "FYBER", "APPODEAL", "ADMOST", "TOPON", "TRADPLUS",
        "YANDEX", "CHARTBOOST", "UNITY", "TOPON_PTE", "CUSTOM_MEDIATION", "DIRECT_MONETIZATION_NETWORK",
    };
    if (!text.empty())
    {
        for (size_t i = 0; i < sizeof kNames / sizeof kNames[0]; ++i)
        {
            // The name must contain the text, case-sensitively, and the first name in list order
            // wins: "ADMOB" gives 1, "AD" also gives 1, and "TOPON" gives 7 rather than 12.
            if (strstr(kNames[i], text.c_str()))
            {
                // Numbers start at 1 in list order.
                return (int)i + 1;
            }
        }
    }
    // Empty or unmatched text gives 13, the number the loop gives "CUSTOM_MEDIATION".
    return 13;
}

AppsFlyerPlugin* AppsFlyerPlugin::ToLibrary(lua_State* L)
{
    // The library object Open placed as each function's first upvalue.
    return static_cast<AppsFlyerPlugin*>(ZolvinLuaToUserdata(L, lua_upvalueindex(1)));
}

void AppsFlyerPlugin::logMsg(lua_State* L, const char* prefix, const std::string& message) const
{
    // With fSignature "appsflyer.getVersion()", a message m is logged as "appsflyer.getVersion(),
    // m"; with no signature, m alone.
    const std::string text = fSignature.empty() ? message : fSignature + ", " + message;
    ZolvinLuaLogPrefix(L, prefix, "%s", text.c_str());
}

bool AppsFlyerPlugin::isSDKInitialized(lua_State* L)
{
    // An attached listener is what marks init as done; Finalizer's Detach clears it again.
    if (AppsFlyerDelegate::Shared().Listener())
    {
        return true;
    }
    ZolvinLuaLogPrefix(L, "ERROR: ", "%s", "appsflyer.init() must be called before calling other API methods.");
    return false;
}

int AppsFlyerPlugin::Finalizer(lua_State* L)
{
    // Runs when the library userdata is collected: the delegate drops its listener and the events
    // still queued, and a later Open may create the library anew.
    AppsFlyerPlugin* library = static_cast<AppsFlyerPlugin*>(ZolvinLuaToUserdata(L, 1));
    if (library)
    {
        AppsFlyerDelegate::Shared().Detach();
        sOpen = false;
        delete library;
    }
    return 0;
}

int AppsFlyerPlugin::init(lua_State* L)
{
    AppsFlyerPlugin* library = ToLibrary(L);
    if (!library)
    {
        return 0;
    }
    AppsFlyerDelegate& delegate = AppsFlyerDelegate::Shared();
    // Only an attached listener shows an earlier init; a refused init attaches none, so it can be
    // retried.
    if (delegate.Listener())
    {
        library->logMsg(L, "ERROR: ", "init should only be called once");
        return 0;
    }
    library->fSignature = "appsflyer.init(listener, options)";
    const int count = lua_gettop(L);
    if (2 != count)
    {
        library->logMsg(L, "ERROR: ", ArgumentCount("Expected 2 arguments", count));
        return 0;
    }
    if (!ZolvinLuaIsListener(L, 1, "appsflyer"))
    {
        library->logMsg(L, "ERROR: ", std::string("Listener expected, got: ") + luaL_typename(L, 1));
        return 0;
    }
    // The options are read before the listener is kept: an init refused
    // for its options keeps nothing, so a corrected one can follow.
    if (!lua_istable(L, 2))
    {
        library->logMsg(L, "ERROR: ", std::string("options table expected, got ") + luaL_typename(L, 2));
        return 0;
    }
    MAttributionClient::Configuration configuration;
    bool hasAppId = false, consent = false;
    // Every key must be one of the four options with the right type; the first bad entry ends init
    // before anything is attached or started.
    for (lua_pushnil(L); lua_next(L, 2); lua_pop(L, 1))
    {
        const std::string key = KeyText(L, -2);
        const int type = lua_type(L, -1);
        std::string message;
        if ("appID" == key || "devKey" == key)
        {
            if (LUA_TSTRING == type)
            {
                ("appID" == key ? configuration.appId : configuration.devKey) = lua_tostring(L, -1);
                hasAppId = hasAppId || "appID" == key;
            }
            else
            {
                message = "options." + key + " (string) expected, got " + luaL_typename(L, -1);
            }
        }
        else if ("enableDebugLogging" == key || "hasUserConsent" == key)
        {
            if (LUA_TBOOLEAN == type)
            {
                ("enableDebugLogging" == key ? configuration.debug : consent) = lua_toboolean(L, -1);
            }
            else
            {
                message = "options." + key + " (boolean) expected, got " + luaL_typename(L, -1);
            }
        }
        else
        {
            message = "Invalid option '" + key + "'";
        }
        if (!message.empty())
        {
            library->logMsg(L, "ERROR: ", message);
            // Pops the value and the key that lua_next left on the stack.
            lua_pop(L, 2);
            return 0;
        }
    }
    if (!hasAppId)
    {
        library->logMsg(L, "ERROR: ", "options.appID is required");
        return 0;
    }
    if (configuration.devKey.empty())
    {
        // The client starts, but the service would refuse what it reports.
        library->logMsg(L, "WARNING: ", "options.devKey is missing: the attribution service will refuse the reports");
    }
    // The reference is made in L, but events go to the state ZolvinLuaGetZolvinThread returns when
    // there is one, otherwise to L.
    lua_State* main = ZolvinLuaGetZolvinThread(L);
    delegate.Attach(main ? main : L, ZolvinLuaNewRef(L, 1));

    // Consent defaults to false, so without hasUserConsent = true the client starts anonymizing
    // the user; setHasUserConsent can change it later.
    configuration.anonymizeUser = !consent;
    configuration.trackingTimeout = 60.;
    MAttributionClient& client = MAttributionClient::Installed();
    // Attribution data comes back through the delegate, which queues it as a received or failed
    // event.
    client.Start(configuration, [](ZolvinValue data) { AppsFlyerDelegate::Shared().ConversionDataReceived(data); });
    // One second after the start the listener gets an init event, and the client's version, or a
    // note that it is unknown, is logged.
    client.After(1., []() {
        AppsFlyerDelegate::Shared().DispatchLuaEvent(PhaseEvent("init"));
        const std::string version = MAttributionClient::Installed().Version();
        ZolvinLog("%s\n", version.empty() ? "Plugin SDK version unknown" : version.c_str());
    });
    return 0;
}

int AppsFlyerPlugin::logEvent(lua_State* L)
{
    AppsFlyerPlugin* library = ToLibrary(L);
    if (!library)
    {
        return 0;
    }
    library->fSignature = "appsflyer.logEvent(eventName, [eventValues])";
    if (!isSDKInitialized(L))
    {
        return 0;
    }
    const int count = lua_gettop(L);
    if (count < 1 || count > 2)
    {
        library->logMsg(L, "ERROR: ", ArgumentCount("Expected 1 or 2 arguments", count));
        return 0;
    }
    if (LUA_TSTRING != lua_type(L, 1))
    {
        library->logMsg(L, "ERROR: ", std::string("eventName (string) expected, got ") + luaL_typename(L, 1));
        return 0;
    }
    const std::string name = lua_tostring(L, 1);
    ZolvinValue values = ZolvinValueNewDictionary();
    // Booleans go as the numbers 1 and 0; any other value type refuses the call, and the partly
    // filled dictionary is released.
    if (lua_istable(L, 2))
    {
        for (lua_pushnil(L); lua_next(L, 2); lua_pop(L, 1))
        {
            const std::string key = KeyText(L, -2);
            switch (lua_type(L, -1))
            {
                case LUA_TSTRING: Set(values, key.c_str(), ZolvinValueNewCString(lua_tostring(L, -1))); break;
                case LUA_TBOOLEAN: Set(values, key.c_str(), ZolvinValueNewNumber(lua_toboolean(L, -1) ? 1 : 0)); break;
                case LUA_TNUMBER: Set(values, key.c_str(), ZolvinValueNewNumber(lua_tonumber(L, -1))); break;
                default:
                    library->logMsg(L, "ERROR: ", "options." + key + " unhandled type (" + luaL_typename(L, -1) + ")");
                    lua_pop(L, 2);
                    ZolvinValueRelease(values);
                    return 0;
            }
        }
    }
    else if (!lua_isnoneornil(L, 2))
    {
        library->logMsg(L, "ERROR: ", std::string("options table expected, got ") + luaL_typename(L, 2));
        ZolvinValueRelease(values);
        return 0;
    }
    // An empty error means recorded; otherwise failed, with the error text as data and isError
    // true.
    MAttributionClient::Installed().LogEvent(name, values, [](const std::string& error) {
        ZolvinValue event = PhaseEvent(error.empty() ? "recorded" : "failed");
        if (!error.empty())
        {
            Set(event, ZolvinEventDataKey(), ZolvinValueNewCString(error.c_str()));
            Set(event, ZolvinEventIsErrorKey(), ZolvinValueNewBoolean(1));
        }
        AppsFlyerDelegate::Shared().DispatchLuaEvent(event);
    });
    // Released here once handed to the client.
    ZolvinValueRelease(values);
    return 0;
}

int AppsFlyerPlugin::getVersion(lua_State* L)
{
    AppsFlyerPlugin* library = ToLibrary(L);
    if (!library)
    {
        return 0;
    }
    library->fSignature = "appsflyer.getVersion()";
    if (!isSDKInitialized(L))
    {
        return 0;
    }
    const std::string sdk = MAttributionClient::Installed().Version();
    // The versions are both logged and sent as a received event with pluginVersion and sdkVersion
    // in its data.
    library->logMsg(L, "Data received:", std::string(kName) + ": " + kVersion + " (SDK: " + sdk + ")");
    ZolvinValue event = PhaseEvent("received");
    ZolvinValue data = ZolvinValueNewDictionary();
    Set(data, "pluginVersion", ZolvinValueNewCString(kVersion));
    Set(data, "sdkVersion", ZolvinValueNewCString(sdk.c_str()));
    Set(event, ZolvinEventDataKey(), data);
    AppsFlyerDelegate::Shared().DispatchLuaEvent(event);
    return 0;
}

int AppsFlyerPlugin::setHasUserConsent(lua_State* L)
{
    AppsFlyerPlugin* library = ToLibrary(L);
    if (!library)
    {
        return 0;
    }
    library->fSignature = "appsflyer.setHasUserConsent(boolean)";
    if (!isSDKInitialized(L))
    {
        return 0;
    }
    const int count = lua_gettop(L);
    // A wrong call is only logged; nothing changes.
    if (1 != count)
    {
        library->logMsg(L, "ERROR: ", ArgumentCount("Expected 1 argument", count));
    }
    else if (LUA_TBOOLEAN != lua_type(L, 1))
    {
        library->logMsg(L, "ERROR: ", std::string("Boolean expected, got ") + luaL_typename(L, 1));
    }
    else
    {
        // The client takes anonymization, the inverse of consent: consent true turns it off.
        MAttributionClient::Installed().SetAnonymizeUser(!lua_toboolean(L, 1));
    }
    return 0;
}

int AppsFlyerPlugin::logPurchase(lua_State* L)
{
    AppsFlyerPlugin* library = ToLibrary(L);
    if (!library)
    {
        return 0;
    }
    library->fSignature = "appsflyer.logPurchase()";
    if (!isSDKInitialized(L))
    {
        return 0;
    }
    const int count = lua_gettop(L);
    if (1 != count)
    {
        library->logMsg(L, "ERROR: ", ArgumentCount("Expected 1 argument", count));
        return 0;
    }
    if (!lua_istable(L, 1))
    {
        library->logMsg(L, "ERROR: ", std::string("purchaseData (table) expected, got ") + luaL_typename(L, 1));
        return 0;
    }
    // The four texts, in kTexts order, go to the client in that order; a key left out stays empty
    // text.
    std::string texts[4];
    static const char* const kTexts[] = { "productId", "price", "currency", "transactionId" };
    ZolvinValue parameters = nullptr;
    for (lua_pushnil(L); lua_next(L, 1); lua_pop(L, 1))
    {
        const std::string key = KeyText(L, -2);
        // Every key starts as invalid and is cleared once it matches one of the four texts or
        // parameters.
        std::string message = "Invalid option '" + key + "'";
        for (int i = 0; i < 4; ++i)
        {
            if (key == kTexts[i])
            {
                message.clear();
                if (LUA_TSTRING == lua_type(L, -1))
                {
                    texts[i] = lua_tostring(L, -1);
                }
                else
                {
                    message = "productData." + key + " (string) expected, got " + luaL_typename(L, -1);
                }
            }
        }
        if ("parameters" == key)
        {
            message.clear();
            if (lua_istable(L, -1))
            {
                ZolvinValueRelease(parameters);
                // lua_gettop is the absolute index of the value lua_next pushed, which the
                // dictionary is read from.
                parameters = ZolvinLuaCreateDictionary(L, lua_gettop(L));
            }
            else
            {
                message = std::string("productData.parameters (table) expected, got ") + luaL_typename(L, -1);
            }
        }
        if (!message.empty())
        {
            library->logMsg(L, "ERROR: ", message);
            lua_pop(L, 2);
            // The first bad key refuses the whole purchase and releases any parameters built so
            // far.
            ZolvinValueRelease(parameters);
            return 0;
        }
    }
    // Without a parameters table the client gets an empty dictionary.
    if (!parameters)
    {
        parameters = ZolvinValueNewDictionary();
    }
    MAttributionClient::Installed().ValidateAndLogPurchase(
        texts[0], texts[1], texts[2], texts[3], parameters,
        [](ZolvinValue response) {
            ZolvinValue event = PhaseEvent("recorded");
            if (response)
            {
                // The response is retained because Set releases what it stores; a null response
                // leaves data out.
                Set(event, ZolvinEventDataKey(), ZolvinValueRetain(response));
            }
            AppsFlyerDelegate::Shared().DispatchLuaEvent(event);
        },
        [](const std::string&, ZolvinValue response) {
            ZolvinValue event = PhaseEvent("failed");
            if (response)
            {
                Set(event, ZolvinEventDataKey(), ZolvinValueRetain(response));
            }
            Set(event, ZolvinEventIsErrorKey(), ZolvinValueNewBoolean(1));
            AppsFlyerDelegate::Shared().DispatchLuaEvent(event);
        });
    ZolvinValueRelease(parameters);
    return 0;
}

int AppsFlyerPlugin::getAppsFlyerUID(lua_State* L)
{
    // Goes straight to the client, without the library or an init check: an empty id returns nil,
    // any other its text.
    const std::string id = MAttributionClient::Installed().UserId();
    if (id.empty())
    {
        lua_pushnil(L);
    }
    else
    {
        lua_pushlstring(L, id.data(), id.size());
    }
    return 1;
}

int AppsFlyerPlugin::logRevenueAds(lua_State* L)
{
    AppsFlyerPlugin* library = ToLibrary(L);
    if (!library || !isSDKInitialized(L))
    {
        return 0;
    }
    library->fSignature = "appsflyer.logRevenueAds()";
    const int count = lua_gettop(L);
    if (1 != count)
    {
        library->logMsg(L, "ERROR: ", ArgumentCount("Expected 1 argument", count));
        return 0;
    }
    // Numbers pass as their text; any other argument becomes empty text, which the decode below
    // rejects.
    const char* text = lua_isstring(L, 1) ? lua_tostring(L, 1) : "";
    ZolvinLog("revenueString: %s\n", text);
    // The engine's json module reads it; what is not a JSON object is an
    // error, as a value that is not text is.
    static const char kDecode[] =
        "local text = ...\n"
        "local json = require 'json'\n"
        "local value, _, message = json.decode( text )\n"
        "local meta = type( value ) == 'table' and getmetatable( value )\n"
        "if not meta or meta.__jsontype ~= 'object' then return nil, message or 'the text is not a JSON object' end\n"
        "return value, nil\n";
    std::string error;
    bool parsed = false;
    // The chunk takes the text and returns two results: the table and nil, or nil and a message.
    if (0 == luaL_loadstring(L, kDecode))
    {
        lua_pushstring(L, text);
        if (0 == lua_pcall(L, 1, 2, 0))
        {
            parsed = lua_istable(L, -2);
            error = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
            // On success the table stays on top for Field to read; otherwise both results are
            // popped.
            lua_pop(L, parsed ? 1 : 2);
        }
        else
        {
            error = lua_isstring(L, -1) ? lua_tostring(L, -1) : "the text cannot be read";
            lua_pop(L, 1);
        }
    }
    else
    {
        // A chunk that fails to load leaves its message, which is popped; error stays empty then.
        lua_pop(L, 1);
    }
    if (!parsed)
    {
        ZolvinLog("Error: %s\n", error.c_str());
        return 0;
    }
    std::string monetization, currency, country, unit, source, format, placement;
    // Each field is read from the decoded table at the top of the stack.
    Field(L, "monetizationNetwork", monetization);
    Field(L, "currencyIso4217Code", currency);
    Field(L, "countryCode", country);
    Field(L, "adUnitName", unit);
    const bool hasSource = Field(L, "adSource", source);
    Field(L, "adFormat", format);
    Field(L, "placement", placement);
    lua_getfield(L, -1, "value");
    // A value that is neither a number nor numeric text reads as 0.
    const double revenue = lua_tonumber(L, -1);
    // Pops the value and the decoded table, leaving the stack as the call found it.
    lua_pop(L, 2);
    // adSource is matched in upper case: "ironSource" becomes "IRONSOURCE" and gives 2; with no
    // adSource the number is 13.
    for (char& c : source)
    {
        c = (char)toupper((unsigned char)c);
    }
    const int mediation = hasSource ? mediationNetworkTypeFromString(source) : 13;
    ZolvinValue parameters = ZolvinValueNewDictionary();
    const std::pair<const char*, const std::string*> kParameters[] = {
        { "country", &country }, { "ad_unit", &unit }, { "ad_type", &format }, { "placement", &placement },
    };
    for (const auto& p : kParameters)
    {
        // Only fields with text are sent, under these keys.
        if (!p.second->empty())
        {
            Set(parameters, p.first, ZolvinValueNewCString(p.second->c_str()));
        }
    }
    ZolvinLog("%s: %s %s %g %s (mediation network %d)\n", kName, monetization.c_str(), currency.c_str(), revenue,
              source.c_str(), mediation);
    // The revenue goes to the client from the main queue; the posted call owns parameters and
    // releases it after LogAdRevenue.
    MAttributionClient::Installed().Post([monetization, mediation, currency, revenue, parameters]() {
        MAttributionClient::Installed().LogAdRevenue(monetization, mediation, currency, revenue, parameters);
        ZolvinValueRelease(parameters);
    });
    return 0;
}

int AppsFlyerPlugin::Open(lua_State* L)
{
    // Set up on every Open, so the finalizer is registered even in a state refused below.
    ZolvinLuaInitializeGCMetatable(L, kMetatableName, KEL_LUA_CHECKED(Finalizer));
    if (sOpen)
    {
        return 0; // another state holds the process's client
    }
    sOpen = true;
    // The userdata stays on the stack and becomes the one upvalue luaL_openlib gives every
    // function, which ToLibrary reads back.
    ZolvinLuaPushUserdata(L, new AppsFlyerPlugin(), kMetatableName);
    static const luaL_Reg kFunctions[] = {
        { "init", KEL_LUA_CHECKED(init) },
        { "logEvent", KEL_LUA_CHECKED(logEvent) },
        { "getVersion", KEL_LUA_CHECKED(getVersion) },
        { "setHasUserConsent", KEL_LUA_CHECKED(setHasUserConsent) },
        { "logPurchase", KEL_LUA_CHECKED(logPurchase) },
        { "getAppsFlyerUID", KEL_LUA_CHECKED(getAppsFlyerUID) },
        { "logRevenueAds", KEL_LUA_CHECKED(logRevenueAds) },
        { nullptr, nullptr },
    };
    // Registers the functions in a table named kName and leaves that table on the stack as the
    // single result.
    luaL_openlib(L, kName, kFunctions, 1);
    return 1;
}

} // namespace Zolvin

// The entry point the Lua loader calls for require "plugin.appsflyer".
ZOLVIN_API int luaopen_plugin_appsflyer(lua_State* L)
{
    return Zolvin::AppsFlyerPlugin::Open(L);
}
