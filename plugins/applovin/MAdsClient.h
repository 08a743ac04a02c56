// Zolvin::MAdsClient: what plugin.applovinMax asks of the advertising-
// mediation service: its start, its settings, the ads it serves, the
// host's view the banners sit on, the load counts kept for the game, and
// the main queue that events and reloads wait on. The host installs its
// client at start-up (tests install a scripted one); until then a client
// that serves nothing answers.
//
// An ad reports to its listener on the main thread, never inside the call
// that caused the report. Destroying an ad drops the reports it still owed.
//
// Main thread only.
#ifndef ZOLVIN_PLUGINS_APPLOVIN_MADSCLIENT_H
#define ZOLVIN_PLUGINS_APPLOVIN_MADSCLIENT_H

#include <functional>
#include <memory>
#include <string>

namespace Zolvin {

class MAdsClient
{
public:
    enum Format
    {
        kInterstitial,
        kRewarded,
        kBanner,
        kLeader,
        kMediumRectangle,
    };

    // What the client tells of a served ad.
    struct AdInfo
    {
        Format format = kInterstitial;
        std::string unitId;
        std::string networkName;
        std::string placement;
        double revenue = 0.;
    };

    class MAdListener
    {
    public:
        virtual void AdLoaded(const AdInfo& ad) = 0;
        virtual void AdLoadFailed(const std::string& unitId, const std::string& message) = 0;
        virtual void AdDisplayed(const AdInfo& ad) = 0;
        virtual void AdHidden(const AdInfo& ad) = 0;
        virtual void AdClicked(const AdInfo& ad) = 0;
        virtual void AdDisplayFailed(const AdInfo& ad, const std::string& message) = 0;
        virtual void AdRevenuePaid(const AdInfo& ad) = 0;
        virtual void AdExpanded(const AdInfo& ad) = 0;
        virtual void AdCollapsed(const AdInfo& ad) = 0;
        virtual void UserRewarded(const AdInfo& ad, int amount, const std::string& label) = 0;
        virtual void RewardedVideoStarted(const AdInfo& ad) = 0;
        virtual void RewardedVideoCompleted(const AdInfo& ad) = 0;

    protected:
        ~MAdListener() = default;
    };

    // One ad of a unit: a full-screen ad, or a banner view (placed in the
    // host's view by Place, taken out by Remove).
    class MAd
    {
    public:
        virtual ~MAd() = default;
        // Null: no reports.
        virtual void SetListener(MAdListener* listener) = 0;
        virtual void Load() = 0;
        virtual bool IsReady() const = 0;
        // Full-screen ads; placement may be empty.
        virtual void Show(const std::string& placement) = 0;
        // Banners: the frame in points of the host's view.
        virtual void Place(float x, float y, float width, float height) = 0;
        virtual void Remove() = 0;
        virtual void SetPlacement(const std::string& placement) = 0;
    };

    struct Settings
    {
        bool verboseLogging = false;
        bool muted = false;
        // Not empty: the terms-and-privacy-policy flow with this address.
        std::string privacyPolicyUrl;
    };

    virtual ~MAdsClient() = default;

    // completion runs on the main thread once the client is ready.
    virtual void Start(const std::string& sdkKey, const Settings& settings, std::function<void()> completion) = 0;
    virtual std::string Version() = 0;
    virtual std::string CountryCode() = 0;
    virtual void SetUserIdentifier(const std::string& identifier) = 0;
    virtual void SetHasUserConsent(bool consent) = 0;
    virtual void SetCreativeDebuggerEnabled(bool enabled) = 0;
    virtual void ShowMediationDebugger() = 0;

    // A new ad of the format for the unit; never null.
    virtual std::unique_ptr<MAd> NewAd(Format format, const std::string& unitId) = 0;

    // Whether the application explains why it asks to track (the prompt is
    // asked before the start only then), and the prompt itself: then runs
    // on the main thread whatever the answer.
    virtual bool HasTrackingUsageDescription() = 0;
    virtual void RequestTrackingAuthorization(std::function<void()> then) = 0;

    // The host's view (context: the plugin context of the Lua state):
    // content units to view points, and the view's size in points; false
    // without a view.
    virtual void ContentToView(void* context, float& x, float& y) = 0;
    virtual bool ViewSize(void* context, float& width, float& height) = 0;

    // The game's count of successful loads of an ad type, kept across runs.
    virtual long long LoadCount(const std::string& adType) = 0;
    virtual void SetLoadCount(const std::string& adType, long long count) = 0;

    // The main queue: f runs in a later turn, in the order posted; After
    // runs it once the delay (seconds) has passed.
    virtual void Post(std::function<void()> f) = 0;
    virtual void After(double seconds, std::function<void()> f) = 0;

    // The client (not owned; null: the one that serves nothing).
    static void Install(MAdsClient* client);
    static MAdsClient& Installed();
};

} // namespace Zolvin

#endif // ZOLVIN_PLUGINS_APPLOVIN_MADSCLIENT_H
