// Zolvin::AttLibrary: the library plugin.att: asks the user for the
// tracking permission through the installed tracking client and reports
// the answer as an "att" event; its property `status` reads the current
// status.
//
// A request's listener waits for the answer in its Lua state; when that
// state closes first (the state's sentinel, anchored in the registry, is
// collected), the answer is dropped.
#ifndef ZOLVIN_PLUGINS_TRACKING_ATTLIBRARY_H
#define ZOLVIN_PLUGINS_TRACKING_ATTLIBRARY_H

#include "ZolvinPlugin.h"

namespace Zolvin {

class AttLibrary
{
public:
    static const char kName[];      // "plugin.att"
    static const char kEvent[];     // "att"

    static int Open(lua_State* L);

private:
    static int SentinelFinalizer(lua_State* L);
    static int request(lua_State* L);
    static int ValueForKey(lua_State* L);
};

} // namespace Zolvin

#endif // ZOLVIN_PLUGINS_TRACKING_ATTLIBRARY_H
