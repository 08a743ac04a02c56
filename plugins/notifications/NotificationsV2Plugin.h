// Zolvin::NotificationsV2Plugin: the library plugin.notifications.v2:
// permission and remote registration, local notifications scheduled with
// the installed notifications client (MNotificationsClient), the device
// token of the token store. One object per opening, in a pointer box that
// is upvalue 1 of every library function.
//
// Every message it logs starts with the usage text of the function that
// runs, and misuse is logged, never raised (only Lua's own argument checks
// raise).
#ifndef ZOLVIN_PLUGINS_NOTIFICATIONS_NOTIFICATIONSV2PLUGIN_H
#define ZOLVIN_PLUGINS_NOTIFICATIONS_NOTIFICATIONSV2PLUGIN_H

#include "ZolvinPlugin.h"

#include <string>

namespace Zolvin {

class NotificationsV2Plugin
{
public:
    static const char kName[];    // "plugin.notifications.v2"
    static const char kVersion[]; // "1.0.1"

    static int Open(lua_State* L);
    static int Finalizer(lua_State* L);

    // The usage text, ", " and the message, after the prefix and the Lua
    // source position; written as it is, never read as a format.
    void logMsg(lua_State* L, const char* prefix, const std::string& message) const;

private:
    explicit NotificationsV2Plugin(void* appViewController);

    static NotificationsV2Plugin* Self(lua_State* L);
    static NotificationsV2Plugin* Begin(lua_State* L, const char* signature);

    static int registerForPushNotifications(lua_State* L);
    static int scheduleNotification(lua_State* L);
    static int cancelNotification(lua_State* L);
    static int getDeviceToken(lua_State* L);
    static int subscribe(lua_State* L);
    static int unsubscribe(lua_State* L);
    static int areNotificationsEnabled(lua_State* L);
    // Topics need a messaging service this library does not include:
    // every call logs why, and nothing else happens.
    static int Topic(lua_State* L, const char* signature, const char* unavailable);

    // The configured types of config.lua (application.notification.iphone
    // .types) as bits; the global `application` and package.loaded.config
    // are as they were before.
    static int ConfiguredTypes(lua_State* L);

    std::string functionSignature;
    void* fAppViewController; // kept for the library's life; unused
};

} // namespace Zolvin

#endif // ZOLVIN_PLUGINS_NOTIFICATIONS_NOTIFICATIONSV2PLUGIN_H
