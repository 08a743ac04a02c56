// Zolvin::ApplovinAdStore: what plugin.applovinMax keeps between calls for
// the process: the ads it made, the status of the last load of each ad
// type, and the banner's geometry. The library and the delegates share it
// on the main thread.
#ifndef ZOLVIN_PLUGINS_APPLOVIN_APPLOVINADSTORE_H
#define ZOLVIN_PLUGINS_APPLOVIN_APPLOVINADSTORE_H

#include "MAdsClient.h"

#include <map>
#include <memory>
#include <string>

namespace Zolvin {

class ApplovinAdStore
{
public:
    // The last load of an ad type.
    struct Status
    {
        explicit Status(bool zolvinKey) : usingZolvinKey(zolvinKey) {}
        bool isLoaded = false;
        bool usingZolvinKey = false;
        bool bannerIsVisible = false;
        bool hasAd = false;
    };

    // Null when that type has no status.
    Status* StatusOf(const std::string& adType);
    void SetStatus(const std::string& adType, std::unique_ptr<Status> status);
    void RemoveStatus(const std::string& adType);

    // The stored ad of an ad type ("interstitial", "rewardedVideo",
    // "banner"); null when there is none.
    MAdsClient::MAd* AdOf(const std::string& adType) const;

    // Drops everything; the ads are told to report no more first.
    void Clear();

    std::unique_ptr<MAdsClient::MAd> interstitial;
    std::unique_ptr<MAdsClient::MAd> rewarded;
    std::unique_ptr<MAdsClient::MAd> banner;
    float bannerWidth = 0.f;
    float bannerHeight = 0.f;
    // View points per content unit along y, at the last banner load.
    double yRatio = 1.;
    bool clientStarted = false;

private:
    std::map<std::string, std::unique_ptr<Status>> fStatus;
};

} // namespace Zolvin

#endif // ZOLVIN_PLUGINS_APPLOVIN_APPLOVINADSTORE_H
