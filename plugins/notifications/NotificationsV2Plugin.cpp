/*
 * Implements the Lua library plugin.notifications.v2. Open creates one plugin object, boxes it in
 * a userdata with the library metatable, installs a fresh center delegate, and registers the
 * functions with that box as their shared upvalue. Each function first calls Begin, which fetches
 * the object and records the function's usage text so logMsg can lead every error with it.
 * Argument misuse is mostly logged, and the function then returns nothing. The real work goes to
 * the installed MNotificationsClient, the shared token store and IPhoneLocalNotificationEvent.
 */
#include "NotificationsV2Plugin.h"

#include "IPhoneLocalNotificationEvent.h"
#include "MNotificationsClient.h"
#include "ZolvinNotificationsPluginDelegate.h"
#include "ZolvinNotificationsV2Helper.h"

#include "Lua/LuaStackGuard.h"
#include "PluginInterface/ZolvinLuaText.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

namespace Zolvin {

const char NotificationsV2Plugin::kName[] = "plugin.notifications.v2";
const char NotificationsV2Plugin::kVersion[] = "1.0.1";

namespace {

const char kLibraryMetatable[] = "plugin.notifications.v2.library";
const char kHandleMetatable[] = "notification";

// The notification center's delegate: one for the process, replaced by a
// later opening, gone with the library.
std::unique_ptr<ZolvinNotificationsPluginDelegate>& Delegate()
{
    // The holder is created on the first call and never freed; Open and Finalizer only replace or
    // reset what it holds.
    static auto* sDelegate = new std::unique_ptr<ZolvinNotificationsPluginDelegate>();
    return *sDelegate;
}

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...)
{
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    // vsnprintf cuts longer messages to 511 characters plus the terminator.
    vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    return text;
}

// A key's text for a message: strings and numbers as Lua writes them, other
// values by their type.
std::string KeyText(lua_State* L, int index)
{
    std::string text;
    // For example, key 42 gives "42" and a table key gives "table".
    return Kel::ZolvinLuaText::Read(L, index, text) ? text : std::string(luaL_typename(L, index));
}

} // anonymous namespace

NotificationsV2Plugin::NotificationsV2Plugin(void* appViewController)
:   functionSignature(),
    fAppViewController(appViewController)
{
}

NotificationsV2Plugin* NotificationsV2Plugin::Self(lua_State* L)
{
    // Upvalue 1 is the library box that Open hands to luaL_openlib; lua_touserdata gives null when
    // that slot holds no userdata.
    void** box = static_cast<void**>(lua_touserdata(L, lua_upvalueindex(1)));
    // After Finalizer has run, the box holds null, so every later call sees no object.
    return box ? static_cast<NotificationsV2Plugin*>(*box) : nullptr;
}

NotificationsV2Plugin* NotificationsV2Plugin::Begin(lua_State* L, const char* signature)
{
    NotificationsV2Plugin* self = Self(L);
    if (self)
    {
        // The text stays until the next Begin, so logMsg always speaks for the function that ran
        // last.
        self->functionSignature = signature;
    }
    return self;
}

void NotificationsV2Plugin::logMsg(lua_State* L, const char* prefix, const std::string& message) const
{
    // For example: "notifications.getDeviceToken(), Expected no arguments, got 2".
    const std::string text = functionSignature.empty() ? message : functionSignature + ", " + message;
    ZolvinLuaLogPrefix(L, prefix, "%s", text.c_str());
}

int NotificationsV2Plugin::ConfiguredTypes(lua_State* L)
{
    // The final lua_settop(top) drops everything pushed below, whichever path was taken.
    const int top = lua_gettop(L);
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "loaded");
    const int loaded = lua_gettop(L);
    lua_getfield(L, loaded, "config");
    const bool wasLoaded = !lua_isnil(L, -1);
    lua_pop(L, 1);
    lua_getglobal(L, "application");
    const int savedApplication = lua_gettop(L);

    lua_getglobal(L, "require");
    lua_pushstring(L, "config");
    // A game without a configuration has no types; an error of the
    // configuration chunk itself is the caller's.
    if (0 != lua_pcall(L, 1, 0, 0))
    {
        const char* message = lua_tostring(L, -1);
        // Only require's missing-module message is swallowed, matched by substring.
        if (!message || !strstr(message, "module 'config' not found"))
        {
            // lua_error re-raises the same message, so an error inside config.lua leaves the
            // library function as a Lua error.
            lua_error(L);
        }
        lua_pop(L, 1);
    }

    int types = 0;
    lua_getglobal(L, "application");
    static const char* const kPath[] = { "notification", "iphone", "types" };
    // This walks application.notification.iphone.types and stops at the first level that is not a
    // table, leaving types at 0.
    bool found = lua_istable(L, -1);
    for (const char* key : kPath)
    {
        if (!found)
        {
            break;
        }
        lua_getfield(L, -1, key);
        found = lua_istable(L, -1);
    }
    if (found)
    {
        const int n = (int)lua_objlen(L, -1);
        for (int i = 1; i <= n; ++i)
        {
            lua_rawgeti(L, -1, i);
            if (LUA_TSTRING == lua_type(L, -1))
            {
                const char* name = lua_tostring(L, -1);
                // For example, types {"badge", "alert", "bogus", 5} gives kBadge | kAlert; unknown
                // names and non-strings add nothing.
                types |= 0 == strcmp(name, "badge") ? MNotificationsClient::kBadge
                         : 0 == strcmp(name, "sound") ? MNotificationsClient::kSound
                         : 0 == strcmp(name, "alert") ? MNotificationsClient::kAlert
                                                      : 0;
            }
            lua_pop(L, 1);
        }
    }

    if (!wasLoaded)
    {
        // Loaded only to be read: the module is forgotten again and the
        // global `application` holds what it held before.
        lua_pushnil(L);
        // Clearing package.loaded.config makes a later require run config.lua afresh, as if this
        // read never happened.
        lua_setfield(L, loaded, "config");
        lua_pushvalue(L, savedApplication);
        lua_setglobal(L, "application");
    }
    lua_settop(L, top);
    return types;
}

int NotificationsV2Plugin::registerForPushNotifications(lua_State* L)
{
    NotificationsV2Plugin* self = Begin(L, "notifications.registerForPushNotifications( [ options ] )");
    if (!self)
    {
        return 0;
    }
    const int count = lua_gettop(L);
    if (count > 1)
    {
        self->logMsg(L, "ERROR: ", Format("Expected 0 or 1 argument, got %d", count));
        return 0;
    }
    if (lua_istable(L, 1))
    {
        lua_pushnil(L);
        // Only the key "useFCM" is accepted; the first other key, or a non-boolean value, logs and
        // stops the whole call.
        while (lua_next(L, 1))
        {
            if (LUA_TSTRING != lua_type(L, -2) || 0 != strcmp(lua_tostring(L, -2), "useFCM"))
            {
                self->logMsg(L, "ERROR: ", Format("Invalid option '%s'", KeyText(L, -2).c_str()));
                // Both the key and the value are popped before returning early.
                lua_pop(L, 2);
                return 0;
            }
            if (!lua_isboolean(L, -1))
            {
                self->logMsg(L, "ERROR: ", Format("options.useFCM (boolean) expected, got %s", luaL_typename(L, -1)));
                lua_pop(L, 2);
                return 0;
            }
            if (lua_toboolean(L, -1))
            {
                // A true value is only logged: the store is set to false below either way.
                self->logMsg(L, "ERROR: ", "options.useFCM is true but no Firebase framework is linked!");
            }
            // Pops the value and keeps the key, which lua_next needs for the next step.
            lua_pop(L, 1);
        }
    }
    else if (!lua_isnoneornil(L, 1))
    {
        self->logMsg(L, "ERROR: ", Format("options table expected, got %s", luaL_typename(L, 1)));
        return 0;
    }

    ZolvinNotificationsV2Helper::shared().SetUseFCM(false);
    const int types = ConfiguredTypes(L);
    MNotificationsClient& client = MNotificationsClient::Installed();
    // The callback only logs the answer; nothing else here depends on it.
    client.RequestAuthorization(types, [](bool granted) {
        ZolvinLog("UNUserNotificationCenter permissions %s\n", granted ? "granted" : "NOT GRANTED");
    });
    // Marks the delegate set by the most recent Open, when one is still held.
    if (Delegate())
    {
        Delegate()->isCenterDelegate = true;
    }
    client.RegisterForRemoteNotifications();
    return 0;
}

int NotificationsV2Plugin::scheduleNotification(lua_State* L)
{
    NotificationsV2Plugin* self = Begin(L, "notifications.scheduleNotification(time [,options])");
    const int count = lua_gettop(L);
    // Unlike registerForPushNotifications, this goes on without an object; only the log needs one.
    if (count < 1 || count > 2)
    {
        if (self)
        {
            self->logMsg(L, "ERROR: ", Format("Expected 1 or 2 arguments, got %d", count));
        }
        return 0;
    }
    // The handle holds the reference CreateAndSchedule gives; collecting the
    // handle releases it (the engine's "notification" finaliser) and leaves
    // the notification scheduled.
    ZolvinValue notification = IPhoneLocalNotificationEvent::CreateAndSchedule(L, 1);
    ZolvinLuaPushUserdata(L, notification, kHandleMetatable);
    return 1;
}

int NotificationsV2Plugin::cancelNotification(lua_State* L)
{
    NotificationsV2Plugin* self = Begin(L, "notifications.cancelNotification( time [, options ])");
    const int count = lua_gettop(L);
    if (count > 1)
    {
        if (self)
        {
            self->logMsg(L, "ERROR: ", Format("Expected 0 or 1 argument, got %d", count));
        }
        return 0;
    }
    MNotificationsClient& client = MNotificationsClient::Installed();
    if (0 == count)
    {
        // With no argument, every local notification is cancelled and the badge is cleared to 0.
        client.CancelAllLocalNotifications();
        client.SetApplicationIconBadgeNumber(0);
        return 0;
    }
    // Arguments of other types, such as a number or string, fall through and do nothing.
    if (lua_isuserdata(L, 1) || lua_isnil(L, 1))
    {
        // Raises the argument error for nil and other userdata.
        if (ZolvinValue notification = static_cast<ZolvinValue>(ZolvinLuaCheckUserdata(L, 1, kHandleMetatable)))
        {
            client.CancelLocalNotification(notification);
        }
    }
    return 0;
}

int NotificationsV2Plugin::getDeviceToken(lua_State* L)
{
    NotificationsV2Plugin* self = Begin(L, "notifications.getDeviceToken()");
    const int count = lua_gettop(L);
    if (count > 0)
    {
        if (self)
        {
            self->logMsg(L, "ERROR: ", Format("Expected no arguments, got %d", count));
        }
        return 0;
    }
    const ZolvinNotificationsV2Helper& store = ZolvinNotificationsV2Helper::shared();
    // "unknown" is answered while the FCM flag is set (registerForPushNotifications sets it false)
    // or before any token has arrived.
    if (store.useFCM() || !store.HasAPNsToken())
    {
        lua_pushstring(L, "unknown");
    }
    else
    {
        // The length comes from the string's size, not from a terminator.
        lua_pushlstring(L, store.APNsToken().data(), store.APNsToken().size());
    }
    return 1;
}

int NotificationsV2Plugin::Topic(lua_State* L, const char* signature, const char* unavailable)
{
    NotificationsV2Plugin* self = Begin(L, signature);
    const int count = lua_gettop(L);
    if (!self)
    {
        return 0;
    }
    // Topic only logs, choosing the message by argument count and type, and always returns
    // nothing.
    if (1 != count)
    {
        self->logMsg(L, "ERROR: ", Format("Expected 1 argument, got %d", count));
    }
    else if (LUA_TSTRING == lua_type(L, 1))
    {
        self->logMsg(L, "ERROR: ", unavailable);
    }
    else
    {
        self->logMsg(L, "ERROR: ", Format("options.topic (string) expected, got %s", luaL_typename(L, 1)));
    }
    return 0;
}

int NotificationsV2Plugin::subscribe(lua_State* L)
{
    return Topic(L, "notifications.subscribe( topic )", "notification.subscribe only work in Firebase plugin");
}

int NotificationsV2Plugin::unsubscribe(lua_State* L)
{
    return Topic(L, "notifications.unsubscribe( topic )", "notifications.unsubscribe only work in Firebase plugin");
}

int NotificationsV2Plugin::areNotificationsEnabled(lua_State* L)
{
    // Begin's result is unused here, and extra arguments are ignored.
    Begin(L, "notifications.areNotificationsEnabled()");
    // The client answers from what it keeps: the main thread never waits.
    lua_pushboolean(L, MNotificationsClient::Installed().AreNotificationsEnabled() ? 1 : 0);
    return 1;
}

int NotificationsV2Plugin::Finalizer(lua_State* L)
{
    void** box = static_cast<void**>(lua_touserdata(L, 1));
    // Deleting the object and nulling the box also makes a second run of the finaliser do nothing.
    if (box && *box)
    {
        // The delegate goes with the library, so Self and Delegate are empty together afterward.
        Delegate().reset();
        delete static_cast<NotificationsV2Plugin*>(*box);
        *box = nullptr;
    }
    return 0;
}

int NotificationsV2Plugin::Open(lua_State* L)
{
    ZolvinLuaInitializeGCMetatable(L, kLibraryMetatable, KEL_LUA_CHECKED(Finalizer));
    void* context = ZolvinLuaGetContext(L);
    // The host context stands for the view controller here: nothing uses it.
    NotificationsV2Plugin* library = new NotificationsV2Plugin(context);
    // Any delegate from an earlier opening is replaced and destroyed here.
    Delegate().reset(new ZolvinNotificationsPluginDelegate());
    Delegate()->zolvinRuntime = context;

    ZolvinLuaPushUserdata(L, library, kLibraryMetatable);
    static const luaL_Reg kFunctions[] = {
        { "registerForPushNotifications", KEL_LUA_CHECKED(registerForPushNotifications) },
        { "scheduleNotification", KEL_LUA_CHECKED(scheduleNotification) },
        { "cancelNotification", KEL_LUA_CHECKED(cancelNotification) },
        { "getDeviceToken", KEL_LUA_CHECKED(getDeviceToken) },
        { "subscribe", KEL_LUA_CHECKED(subscribe) },
        { "unsubscribe", KEL_LUA_CHECKED(unsubscribe) },
        { "areNotificationsEnabled", KEL_LUA_CHECKED(areNotificationsEnabled) },
        { nullptr, nullptr },
    };
    // With one upvalue, luaL_openlib pops the box, gives it to every function as upvalue 1, and
    // leaves the library table on top as the result.
    luaL_openlib(L, kName, kFunctions, 1);
    return 1;
}

} // namespace Zolvin

ZOLVIN_API int luaopen_plugin_notifications_v2(lua_State* L)
{
    // Lua's C loader finds this name from require("plugin.notifications.v2") by turning the dots
    // into underscores.
    return Zolvin::NotificationsV2Plugin::Open(L);
}
