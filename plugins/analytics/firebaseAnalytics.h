// Zolvin::firebaseAnalytics: the library plugin.firebaseAnalytics. It
// configures the installed analytics client (MAnalyticsClient) from the
// service's property list in the resource directory and hands it events,
// user properties and the user id.
#ifndef ZOLVIN_PLUGINS_ANALYTICS_FIREBASEANALYTICS_H
#define ZOLVIN_PLUGINS_ANALYTICS_FIREBASEANALYTICS_H

#include "ZolvinPlugin.h"

#include <string>

namespace Zolvin {

class firebaseAnalytics
{
public:
    static const char kName[];          // "plugin.firebaseAnalytics"
    static const char kEvent[];         // "firebaseAnalytics"
    static const char kMetatableName[]; // "firebaseAnalytics.library"

    static int Open(lua_State* L);

private:
    static int Finalizer(lua_State* L);

    static int init(lua_State* L);
    static int logEvent(lua_State* L);
    static int setUserProperties(lua_State* L);
    static int setCurrentScreen(lua_State* L);
    static int getAppInstanceId(lua_State* L);
    static int logImpressionData(lua_State* L);
    static int setUserId(lua_State* L);
    static int initiateOnDeviceConversion(lua_State* L);

    // An argument read as text: (text) reads a number with "%g", a string
    // with Lua's own conversion; other values log a warning naming the
    // function and answer false.
    static bool Text(lua_State* L, int index, const char* function, std::string& out);
    static bool String(lua_State* L, int index, const char* function, std::string& out);
};

} // namespace Zolvin

#endif // ZOLVIN_PLUGINS_ANALYTICS_FIREBASEANALYTICS_H
