/*
 * Keeps the ads, per-type load status and banner geometry between calls, in one object. Status
 * entries are owned by the map and replaced whole by SetStatus. AdOf maps an ad-type name to one
 * of the three ad pointers. Clear puts the object back to its starting state.
 */
#include "ApplovinAdStore.h"

namespace Zolvin {

ApplovinAdStore::Status* ApplovinAdStore::StatusOf(const std::string& adType)
{
    auto found = fStatus.find(adType);
    return found == fStatus.end() ? nullptr : found->second.get();
}

void ApplovinAdStore::SetStatus(const std::string& adType, std::unique_ptr<Status> status)
{
    fStatus[adType] = std::move(status);
}

void ApplovinAdStore::RemoveStatus(const std::string& adType)
{
    fStatus.erase(adType);
}

MAdsClient::MAd* ApplovinAdStore::AdOf(const std::string& adType) const
{
    if ("interstitial" == adType)
    {
        return interstitial.get();
    }
    if ("rewardedVideo" == adType)
    {
        return rewarded.get();
    }
    if ("banner" == adType)
    {
        return banner.get();
    }
    return nullptr;
}

void ApplovinAdStore::Clear()
{
    // Listeners are cleared before the resets, so an ad's last reports cannot reach a delegate
    // while the ad is being destroyed.
    for (MAdsClient::MAd* ad : { interstitial.get(), rewarded.get(), banner.get() })
    {
        if (ad)
        {
            ad->SetListener(nullptr);
        }
    }
    interstitial.reset();
    rewarded.reset();
    banner.reset();
    fStatus.clear();
    clientStarted = false;
    // 1 is the default ratio, which load replaces on the next banner load.
    yRatio = 1.;
}

} // namespace Zolvin
