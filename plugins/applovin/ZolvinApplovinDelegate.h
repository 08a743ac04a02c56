// Zolvin::ZolvinApplovinDelegate: one per ad type. It takes the reports of
// the ads of its type, keeps their status current, counts successful
// loads, reloads after failures and after a rewarded ad closes, and turns
// every report into an "adsRequest" event for the game's listener,
// delivered from the main queue after the current call into Lua returns.
#ifndef ZOLVIN_PLUGINS_APPLOVIN_ZOLVINAPPLOVINDELEGATE_H
#define ZOLVIN_PLUGINS_APPLOVIN_ZOLVINAPPLOVINDELEGATE_H

#include "MAdsClient.h"

#include "ZolvinPlugin.h"
#include "ZolvinValue.h"

#include <cstdint>
#include <string>

namespace Zolvin {

class ApplovinAdStore;

class ZolvinApplovinDelegate : public MAdsClient::MAdListener
{
public:
    ZolvinApplovinDelegate(const char* adType, ApplovinAdStore& store);

    const std::string& AdType() const { return fAdType; }
    ZolvinLuaRef Listener() const { return fListener; }
    // The listener (a reference of the state L) and the state events go to.
    void Attach(lua_State* L, ZolvinLuaRef listener);
    // Deletes the listener's reference; queued events find none and are
    // dropped.
    void Detach();

    // Queues one event made of the dictionary's entries (released here).
    void DispatchLuaEvent(ZolvinValue dictionary);
    // The dictionary {"phase" = phase, "type" = the ad type}.
    ZolvinValue PhaseEvent(const char* phase) const;

    // The process's count of load failures since the last successful load.
    static uint32_t RetryCount();
    static void ResetRetryCount();

    // MAdsClient::MAdListener
    void AdLoaded(const MAdsClient::AdInfo& ad) override;
    void AdLoadFailed(const std::string& unitId, const std::string& message) override;
    void AdDisplayed(const MAdsClient::AdInfo& ad) override;
    void AdHidden(const MAdsClient::AdInfo& ad) override;
    void AdClicked(const MAdsClient::AdInfo& ad) override;
    void AdDisplayFailed(const MAdsClient::AdInfo& ad, const std::string& message) override;
    void AdRevenuePaid(const MAdsClient::AdInfo& ad) override;
    void AdExpanded(const MAdsClient::AdInfo& ad) override;
    void AdCollapsed(const MAdsClient::AdInfo& ad) override;
    void UserRewarded(const MAdsClient::AdInfo& ad, int amount, const std::string& label) override;
    void RewardedVideoStarted(const MAdsClient::AdInfo& ad) override;
    void RewardedVideoCompleted(const MAdsClient::AdInfo& ad) override;

private:
    void Dispatch(const char* phase) { DispatchLuaEvent(PhaseEvent(phase)); }
    void Failed(const std::string& message);
    // Tells the stored ad of the type to load again, when it is still there.
    void Reload(const char* adType);

    std::string fAdType;
    ApplovinAdStore& fStore;
    lua_State* fL;
    ZolvinLuaRef fListener;
    // Moves on at every Detach: events queued before it are dropped.
    uint64_t fGeneration;
};

} // namespace Zolvin

#endif // ZOLVIN_PLUGINS_APPLOVIN_ZOLVINAPPLOVINDELEGATE_H
