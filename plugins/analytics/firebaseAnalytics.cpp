/*
 * Implements the Lua functions of plugin.firebaseAnalytics. Each function checks its arguments,
 * logs a warning and returns no results on a wrong type, and otherwise forwards to
 * MAnalyticsClient::Installed(). The client is fetched on every call, so one installed after Open
 * is still used. Dictionaries sent to the client are held by Value, which releases them when the
 * function returns. Open registers every function with one 8-byte userdata as their shared
 * upvalue.
 */
#include "firebaseAnalytics.h"

#include "MAnalyticsClient.h"

#include "Lua/LuaStackGuard.h"
#include "PluginInterface/ZolvinLuaText.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace Zolvin {

const char firebaseAnalytics::kName[] = "plugin.firebaseAnalytics";
const char firebaseAnalytics::kEvent[] = "firebaseAnalytics";
const char firebaseAnalytics::kMetatableName[] = "firebaseAnalytics.library";

namespace {

struct ValueRelease
{
    // Releasing through the deleter frees the value on every return path, including early returns.
    void operator()(ZolvinValueRecord* value) const { ZolvinValueRelease(value); }
};
using Value = std::unique_ptr<ZolvinValueRecord, ValueRelease>;

// A string or a number as text, numbers with "%g" or, for Lua's own
// conversion, as Lua writes them.
bool ReadText(lua_State* L, int index, bool numbersAsG, std::string& out)
{
    // With numbersAsG, numbers are formatted here. For example, 3 gives "3", 0.5 gives "0.5" and
    // 123456789 gives "1.23457e+08".
    const int type = lua_type(L, index);
    if (LUA_TNUMBER == type && numbersAsG)
    {
        char text[64];
        snprintf(text, sizeof text, "%g", lua_tonumber(L, index));
        out = text;
        return true;
    }
    return Kel::ZolvinLuaText::Read(L, index, out);
}

void SetText(ZolvinValue dictionary, const char* key, const std::string& text)
{
    Value value(ZolvinValueNewString(text.data(), text.size()));
    // The local reference is released when this function returns, after the value has been set in
    // the dictionary.
    ZolvinValueDictionarySetString(dictionary, key, value.get());
}

} // anonymous namespace

bool firebaseAnalytics::Text(lua_State* L, int index, const char* function, std::string& out)
{
    if (ReadText(L, index, true, out))
    {
        return true;
    }
    ZolvinLuaWarning(L, "firebaseAnalytics.%s: argument #%d must be a string or a number, got %s", function, index,
                     luaL_typename(L, index));
    return false;
}

bool firebaseAnalytics::String(lua_State* L, int index, const char* function, std::string& out)
{
    // String leaves any conversion of numbers to ZolvinLuaText::Read instead of applying "%g".
    if (ReadText(L, index, false, out))
    {
        return true;
    }
    ZolvinLuaWarning(L, "firebaseAnalytics.%s: argument #%d must be a string, got %s", function, index,
                     luaL_typename(L, index));
    return false;
}

int firebaseAnalytics::Finalizer(lua_State*)
{
    return 0; // the cell holds no reference
}

int firebaseAnalytics::init(lua_State* L)
{
    MAnalyticsClient& client = MAnalyticsClient::Installed();
    // An already configured default app makes init do nothing, so repeated calls are harmless.
    if (client.HasDefaultApp())
    {
        return 0;
    }
    // system.pathForFile(system.ResourceDirectory): the resource directory.
    std::string folder;
    lua_getglobal(L, "system");
    if (lua_istable(L, -1))
    {
        lua_getfield(L, -1, "pathForFile");
        if (lua_isfunction(L, -1))
        {
            // The ResourceDirectory value is pushed as the single argument to pathForFile, with
            // one result expected.
            lua_getfield(L, -2, "ResourceDirectory");
            if (0 == ZolvinLuaDoCall(L, 1, 1))
            {
                if (LUA_TSTRING == lua_type(L, -1))
                {
                    folder = lua_tostring(L, -1);
                }
                // On a successful call this pops the result. The branch below pops a pathForFile
                // that is not a function, and the final pop removes the system global, so the
                // stack ends where it began.
                lua_pop(L, 1);
            }
        }
        else
        {
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
    if (folder.empty())
    {
        ZolvinLuaWarning(L, "firebaseAnalytics.init: the resource directory is unknown: analytics is not configured");
        return 0;
    }
    const std::string path = folder + "/" + MAnalyticsClient::kOptionsFileName;
    if (!client.ConfigureDefaultApp(path))
    {
        ZolvinLuaWarning(L, "firebaseAnalytics.init: %s cannot be read from the resource directory: analytics is "
                            "not configured", MAnalyticsClient::kOptionsFileName);
    }
    return 0;
}

int firebaseAnalytics::logEvent(lua_State* L)
{
    std::string name;
    if (!String(L, 1, "logEvent", name))
    {
        return 0;
    }
    // A second argument that is not a table sends the event with null parameters.
    Value parameters(lua_istable(L, 2) ? ZolvinLuaCreateDictionary(L, 2) : nullptr);
    MAnalyticsClient::Installed().LogEvent(name, parameters.get());
    return 0;
}

int firebaseAnalytics::setUserProperties(lua_State* L)
{
    std::string name, value;
    if (String(L, 1, "setUserProperties", name) && String(L, 2, "setUserProperties", value))
    {
        // The client takes the value first and the name second, the reverse of the Lua argument
        // order.
        MAnalyticsClient::Installed().SetUserProperty(value, name);
    }
    return 0;
}

int firebaseAnalytics::setCurrentScreen(lua_State* L)
{
    std::string screenName, screenClass;
    // Both arguments must be text; numbers are formatted with "%g". The call is then logged as a
    // "screen_view" event.
    if (!Text(L, 1, "setCurrentScreen", screenName) || !Text(L, 2, "setCurrentScreen", screenClass))
    {
        return 0;
    }
    Value parameters(ZolvinValueNewDictionary());
    SetText(parameters.get(), "screen_name", screenName);
    SetText(parameters.get(), "screen_class", screenClass);
    MAnalyticsClient::Installed().LogEvent("screen_view", parameters.get());
    return 0;
}

int firebaseAnalytics::getAppInstanceId(lua_State* L)
{
    // The listener is held only until its event: none for a non-listener.
    if (!ZolvinLuaIsListener(L, 1, kEvent))
    {
        ZolvinLuaWarning(L, "firebaseAnalytics.getAppInstanceId: argument #1 must be a listener, got %s",
                         luaL_typename(L, 1));
        return 0;
    }
    const std::string identifier = MAnalyticsClient::Installed().AppInstanceId();
    // With no instance id yet, no event is sent and the listener is never called.
    if (identifier.empty())
    {
        return 0;
    }
    // The reference keeps the listener alive only for this dispatch and is deleted right after it.
    ZolvinLuaRef listener = ZolvinLuaNewRef(L, 1);
    ZolvinLuaNewEvent(L, kEvent);
    lua_pushlstring(L, identifier.data(), identifier.size());
    lua_setfield(L, -2, "id");
    lua_pushboolean(L, 0);
    lua_setfield(L, -2, ZolvinEventIsErrorKey());
    ZolvinLuaDispatchEvent(L, listener, 0);
    ZolvinLuaDeleteRef(L, listener);
    return 0;
}

int firebaseAnalytics::logImpressionData(lua_State* L)
{
    std::string platform;
    if (!Text(L, 1, "logImpressionData", platform))
    {
        return 0;
    }
    const bool hasData = lua_istable(L, 2);
    Value parameters(hasData ? ZolvinLuaCreateDictionary(L, 2) : nullptr);
    // A missing table, or a dictionary that could not be made, is replaced by an empty dictionary,
    // so ad_platform always has a place.
    if (!parameters)
    {
        parameters.reset(ZolvinValueNewDictionary());
    }
    SetText(parameters.get(), "ad_platform", platform);
    if (hasData)
    {
        static const char* const kCopied[][2] = {
            { "adSource", "ad_source" }, { "adFormat", "ad_format" }, { "adUnitName", "ad_unit_name" },
        };
        std::string text;
        // Each camel-case field of the table is copied under its snake-case key, but only when it
        // reads as text.
        for (const auto& copied : kCopied)
        {
            lua_getfield(L, 2, copied[0]);
            if (ReadText(L, -1, true, text))
            {
                SetText(parameters.get(), copied[1], text);
            }
            lua_pop(L, 1);
        }
        lua_getfield(L, 2, "currency");
        if (ReadText(L, -1, true, text))
        {
            // For the "ironSource" platform, a present currency is always sent as "USD"; other
            // platforms keep the given value.
            SetText(parameters.get(), "currency", "ironSource" == platform ? std::string("USD") : text);
        }
        lua_pop(L, 1);
        lua_getfield(L, 2, "value");
        // A numeric value stays a number in the dictionary, while a string value is kept as text.
        if (LUA_TNUMBER == lua_type(L, -1))
        {
            Value number(ZolvinValueNewNumber(lua_tonumber(L, -1)));
            ZolvinValueDictionarySetString(parameters.get(), "value", number.get());
        }
        else if (ReadText(L, -1, true, text))
        {
            SetText(parameters.get(), "value", text);
        }
        lua_pop(L, 1);
    }
    std::string name = "ad_impression";
    // The event is named "ad_impression" unless the third argument reads as text.
    ReadText(L, 3, true, name);
    MAnalyticsClient::Installed().LogEvent(name, parameters.get());
    return 0;
}

int firebaseAnalytics::setUserId(lua_State* L)
{
    std::string identifier;
    if (String(L, 1, "setUserId", identifier))
    {
        MAnalyticsClient::Installed().SetUserId(identifier);
    }
    return 0;
}

int firebaseAnalytics::initiateOnDeviceConversion(lua_State* L)
{
    std::string kind, value;
    if (!Text(L, 1, "initiateOnDeviceConversion", kind) || !Text(L, 2, "initiateOnDeviceConversion", value))
    {
        return 0;
    }
    // Only the kinds "email" and "phone" are forwarded; any other kind is ignored without a
    // warning.
    if ("email" == kind)
    {
        MAnalyticsClient::Installed().InitiateOnDeviceConversionMeasurement(MAnalyticsClient::kEmailAddress, value);
    }
    else if ("phone" == kind)
    {
        MAnalyticsClient::Installed().InitiateOnDeviceConversionMeasurement(MAnalyticsClient::kPhoneNumber, value);
    }
    return 0;
}

int firebaseAnalytics::Open(lua_State* L)
{
    ZolvinLuaInitializeGCMetatable(L, kMetatableName, KEL_LUA_CHECKED(Finalizer));
    // This userdata, with its metatable, becomes the single upvalue that luaL_openlib shares among
    // all the functions.
    lua_newuserdata(L, 8);
    luaL_getmetatable(L, kMetatableName);
    lua_setmetatable(L, -2);
    static const luaL_Reg kFunctions[] = {
        { "init", KEL_LUA_CHECKED(init) },
        { "logEvent", KEL_LUA_CHECKED(logEvent) },
        { "setUserProperties", KEL_LUA_CHECKED(setUserProperties) },
        { "setCurrentScreen", KEL_LUA_CHECKED(setCurrentScreen) },
        { "getAppInstanceId", KEL_LUA_CHECKED(getAppInstanceId) },
        { "logImpressionData", KEL_LUA_CHECKED(logImpressionData) },
        { "setUserId", KEL_LUA_CHECKED(setUserId) },
        { "initiateOnDeviceConversion", KEL_LUA_CHECKED(initiateOnDeviceConversion) },
        { nullptr, nullptr },
    };
    // luaL_openlib pops the upvalue and leaves the library table, which is the one result
    // returned.
    luaL_openlib(L, kName, kFunctions, 1);
    return 1;
}

} // namespace Zolvin

ZOLVIN_API int luaopen_plugin_firebaseAnalytics(lua_State* L)
{
    return Zolvin::firebaseAnalytics::Open(L);
}
