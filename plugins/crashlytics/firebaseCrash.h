// Zolvin::firebaseCrash: the library plugin.firebaseCrashlytics. It hands
// log lines, a user identifier, custom keys and errors to the installed
// crash-reporting client (MCrashReportingClient) and, from the first init
// on, is the engine's custom Lua error handler: every Lua error the engine
// reports is also recorded with the client and sent to the init listener
// as a "firebaseCrashlytics" event.
//
// The listener is process-wide, as the error handler is: the last init
// with a listener replaces it. It lives in the Lua state that init ran in
// and is dropped when that state closes (the library's cell, anchored in
// the registry, is collected then).
#ifndef ZOLVIN_PLUGINS_CRASHLYTICS_FIREBASECRASH_H
#define ZOLVIN_PLUGINS_CRASHLYTICS_FIREBASECRASH_H

#include "ZolvinPlugin.h"

#include <string>

namespace Zolvin {

class firebaseCrash
{
public:
    static const char kName[];          // "plugin.firebaseCrash"
    static const char kEvent[];         // "firebaseCrashlytics"
    static const char kMetatableName[]; // "firebaseCrash.library"

    static int Open(lua_State* L);

    // The engine's custom error handler: argument 1 is the error.
    static int myErrors(lua_State* L);

private:
    static int Finalizer(lua_State* L);

    static int init(lua_State* L);
    static int addLog(lua_State* L);
    static int setUserIdentifier(lua_State* L);
    static int setUserName(lua_State* L);
    static int sendCrash(lua_State* L);
    static int setStringValue(lua_State* L);
    static int setNumberValue(lua_State* L);
    static int recordError(lua_State* L);

    // The text of an argument: a number with "%g", a string as it is; any
    // other value logs a warning naming the function and answers false.
    static bool Text(lua_State* L, int index, const char* function, std::string& out);

    static ZolvinLuaRef myLis;
    static lua_State* myL;
};

} // namespace Zolvin

#endif // ZOLVIN_PLUGINS_CRASHLYTICS_FIREBASECRASH_H
