// Kel::KitLocalAd: an ad of the local test service. Every load fills
// shortly after with an opaque creative (network "Local", revenue 0).
// Full-screen ads show as a KitTestAdLayer and report, when closed, what
// the user got; a banner is an overlay of its frame over the game's view.
#ifndef KEL_PLATFORM_APPLOVIN_KITLOCALAD_H
#define KEL_PLATFORM_APPLOVIN_KITLOCALAD_H

#include "plugins/applovin/MAdsClient.h"

#include <string>

namespace Kel {

class KitGLView;
class KitModalLayer;
class KitOverlay;

class KitLocalAd : public Zolvin::MAdsClient::MAd
{
public:
    // Seconds from a load to its fill.
    static constexpr double kFillDelay = 0.2;
    static constexpr int kRewardAmount = 1;
    static const char kRewardLabel[]; // "coin"
    static const char kNetworkName[]; // "Local"

    KitLocalAd(Zolvin::MAdsClient::Format format, const std::string& unitId);
    ~KitLocalAd() override;
    KitLocalAd(const KitLocalAd&) = delete;
    KitLocalAd& operator=(const KitLocalAd&) = delete;

    void SetListener(Zolvin::MAdsClient::MAdListener* listener) override { fListener = listener; }
    void Load() override;
    bool IsReady() const override { return fLoaded && !fShowing; }
    void Show(const std::string& placement) override;
    void Place(float x, float y, float width, float height) override;
    void Remove() override;
    void SetPlacement(const std::string& placement) override { fPlacement = placement; }

    static KitGLView* View();

private:
    Zolvin::MAdsClient::AdInfo Info() const;
    // Runs report on the main queue, unless this ad is gone by then.
    void Report(std::function<void(Zolvin::MAdsClient::MAdListener&, const Zolvin::MAdsClient::AdInfo&)> report);
    void Closed();

    Zolvin::MAdsClient::Format fFormat;
    std::string fUnitId;
    std::string fPlacement;
    Zolvin::MAdsClient::MAdListener* fListener;
    bool fLoaded;
    bool fShowing;
    KitModalLayer* fLayer;
    KitGLView* fBannerView;
    KitOverlay* fBanner;
};

} // namespace Kel

#endif // KEL_PLATFORM_APPLOVIN_KITLOCALAD_H
