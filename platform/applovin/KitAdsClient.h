// Kel::KitAdsClient: the advertising-mediation client of this system: a
// local test service that fills every load shortly after with an opaque
// creative and earns nothing (KitLocalAd). The load counts are the game's
// user defaults; the tracking prompt is the installed tracking client's.
//
// Main thread only.
#ifndef KEL_PLATFORM_APPLOVIN_KITADSCLIENT_H
#define KEL_PLATFORM_APPLOVIN_KITADSCLIENT_H

#include "plugins/applovin/MAdsClient.h"

#include <memory>
#include <string>

namespace Kel {

class KitUserDefaults;

class KitAdsClient : public Zolvin::MAdsClient
{
public:
    static const char kVersion[]; // the local service's version

    // Makes the process's client for the main bundle and installs it. Once.
    static void InstallShared();

    // defaultsPath: the game's user defaults; usage: the application's
    // NSUserTrackingUsageDescription (empty: none).
    KitAdsClient(const std::string& defaultsPath, const std::string& usage);
    ~KitAdsClient() override;
    KitAdsClient(const KitAdsClient&) = delete;
    KitAdsClient& operator=(const KitAdsClient&) = delete;

    // MAdsClient
    void Start(const std::string& sdkKey, const Settings& settings, std::function<void()> completion) override;
    std::string Version() override { return kVersion; }
    std::string CountryCode() override { return "ZZ"; }
    void SetUserIdentifier(const std::string& identifier) override { fUserIdentifier = identifier; }
    void SetHasUserConsent(bool consent) override { fConsent = consent; }
    void SetCreativeDebuggerEnabled(bool enabled) override { fCreativeDebugger = enabled; }
    void ShowMediationDebugger() override;
    std::unique_ptr<MAd> NewAd(Format format, const std::string& unitId) override;
    bool HasTrackingUsageDescription() override { return !fUsage.empty(); }
    void RequestTrackingAuthorization(std::function<void()> then) override;
    void ContentToView(void* context, float& x, float& y) override;
    bool ViewSize(void* context, float& width, float& height) override;
    long long LoadCount(const std::string& adType) override;
    void SetLoadCount(const std::string& adType, long long count) override;
    void Post(std::function<void()> f) override;
    void After(double seconds, std::function<void()> f) override;

private:
    std::unique_ptr<KitUserDefaults> fDefaults;
    std::string fUsage;
    std::string fUserIdentifier;
    bool fConsent;
    bool fCreativeDebugger;
};

} // namespace Kel

#endif // KEL_PLATFORM_APPLOVIN_KITADSCLIENT_H
