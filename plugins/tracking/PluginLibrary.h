// Zolvin::PluginLibrary: the library plugin.advertisingId: the advertising
// identifier and the tracking switch, as the installed tracking client
// (MTrackingClient) gives them.
#ifndef ZOLVIN_PLUGINS_TRACKING_PLUGINLIBRARY_H
#define ZOLVIN_PLUGINS_TRACKING_PLUGINLIBRARY_H

#include "ZolvinPlugin.h"

namespace Zolvin {

class PluginLibrary
{
public:
    static const char kName[];          // "plugin.advertisingId"
    static const char kMetatableName[]; // "advertisingId.library"

    static int Open(lua_State* L);

    // Pushes the identifier's text (shared with plugin.att's getAdId).
    static int getAdvertisingId(lua_State* L);

private:
    static int Finalizer(lua_State* L);
    static int isTrackingEnabled(lua_State* L);
};

} // namespace Zolvin

#endif // ZOLVIN_PLUGINS_TRACKING_PLUGINLIBRARY_H
