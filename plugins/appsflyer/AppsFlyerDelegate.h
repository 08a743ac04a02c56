// Zolvin::AppsFlyerDelegate: the attribution client's delegate, one for the
// process. It holds the game's listener and turns what the client reports
// (event and purchase outcomes, the attribution of a start) into
// "analyticsRequest" events, delivered from the main queue after the
// current call into Lua returns.
#ifndef ZOLVIN_PLUGINS_APPSFLYER_APPSFLYERDELEGATE_H
#define ZOLVIN_PLUGINS_APPSFLYER_APPSFLYERDELEGATE_H

#include "ZolvinPlugin.h"
#include "ZolvinValue.h"

#include <cstdint>

namespace Zolvin {

class AppsFlyerDelegate
{
public:
    static AppsFlyerDelegate& Shared();

    ZolvinLuaRef Listener() const { return fListener; }
    // The listener (a reference of the state L) events go to.
    void Attach(lua_State* L, ZolvinLuaRef listener);
    // Deletes the listener's reference; queued events are dropped.
    void Detach();

    // Queues one event made of the dictionary's entries (released here).
    void DispatchLuaEvent(ZolvinValue dictionary);
    // The attribution of a start (borrowed): its compact JSON text as a
    // "received" event, or a "failed" one when it cannot be written so.
    void ConversionDataReceived(ZolvinValue conversionData);

private:
    AppsFlyerDelegate() = default;

    lua_State* fL = nullptr;
    ZolvinLuaRef fListener = nullptr;
    // Moves on at every Detach: events queued before it are dropped.
    uint64_t fGeneration = 0;
};

} // namespace Zolvin

#endif // ZOLVIN_PLUGINS_APPSFLYER_APPSFLYERDELEGATE_H
