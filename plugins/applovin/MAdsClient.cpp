/*
 * Holds the process-wide client pointer set by Install, and falls back to a client that does
 * nothing when none is set. Installed returns the installed client, or the fallback when the
 * pointer is null. The fallback's ads never load or become ready, its start and tracking callbacks
 * never run, and the functions passed to Post and After are dropped.
 */
#include "MAdsClient.h"

namespace Zolvin {

namespace {

// Without a service: nothing starts, nothing loads, nothing is queued (so
// no event ever reaches the game, as with a client that never answers).
class NoAdsClient : public MAdsClient
{
public:
    class NoAd : public MAd
    {
    public:
        void SetListener(MAdListener*) override {}
        void Load() override {}
        bool IsReady() const override { return false; }
        void Show(const std::string&) override {}
        void Place(float, float, float, float) override {}
        void Remove() override {}
        void SetPlacement(const std::string&) override {}
    };

    void Start(const std::string&, const Settings&, std::function<void()>) override {}
    std::string Version() override { return ""; }
    std::string CountryCode() override { return ""; }
    void SetUserIdentifier(const std::string&) override {}
    void SetHasUserConsent(bool) override {}
    void SetCreativeDebuggerEnabled(bool) override {}
    void ShowMediationDebugger() override {}
    std::unique_ptr<MAd> NewAd(Format, const std::string&) override { return std::unique_ptr<MAd>(new NoAd()); }
    bool HasTrackingUsageDescription() override { return false; }
    void RequestTrackingAuthorization(std::function<void()>) override {}
    void ContentToView(void*, float&, float&) override {}
    // Reports failure and leaves the caller's width and height unchanged.
    bool ViewSize(void*, float&, float&) override { return false; }
    // Every ad type reports a load count of 0.
    long long LoadCount(const std::string&) override { return 0; }
    void SetLoadCount(const std::string&, long long) override {}
    void Post(std::function<void()>) override {}
    void After(double, std::function<void()>) override {}
};

MAdsClient* sInstalled = nullptr;

} // anonymous namespace

void MAdsClient::Install(MAdsClient* client)
{
    // Installing null restores the fallback client. The caller keeps ownership of the client it
    // installs.
    sInstalled = client;
}

MAdsClient& MAdsClient::Installed()
{
    static NoAdsClient sNone;
    return sInstalled ? *sInstalled : sNone;
}

} // namespace Zolvin
