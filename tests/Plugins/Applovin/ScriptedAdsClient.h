// Kel::Test::ScriptedAdsClient: an advertising-mediation client the test
// drives: it keeps what the library posts and delays (the test runs them),
// hands out ads that only count their loads and shows, and reports
// whatever the test makes their listener hear.
#ifndef KEL_TESTS_PLUGINS_APPLOVIN_SCRIPTED_ADS_CLIENT_H
#define KEL_TESTS_PLUGINS_APPLOVIN_SCRIPTED_ADS_CLIENT_H

#include "plugins/applovin/MAdsClient.h"
#include "tests/Plugins/PostedCalls.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Kel {
namespace Test {

// Install(this) in the constructor and Install(nullptr) in the destructor bracket the client's
// life. Start and Post fill the posted list from PostedCalls, which the tests run with Drain.
class ScriptedAdsClient : public Zolvin::MAdsClient, public PostedCalls
{
public:
    // An ad that only records what the library asks of it; the test plays its reports through
    // listener and Info.
    struct Ad : public MAd
    {
        Format format;
        std::string unitId;
        MAdListener* listener = nullptr;
        int loads = 0;
        int shows = 0;
        bool ready = false;
        bool placed = false;
        float frame[4] = { 0, 0, 0, 0 };
        // Points at the owning client's ads vector. The destructor removes this ad from it, so ads
        // lists only ads not yet destroyed, and the client must outlive every ad it made.
        std::vector<Ad*>* live = nullptr;

        ~Ad() override
        {
            for (auto it = live->begin(); it != live->end(); ++it)
            {
                if (*it == this)
                {
                    live->erase(it);
                    break;
                }
            }
        }
        void SetListener(MAdListener* l) override { listener = l; }
        void Load() override { ++loads; }
        bool IsReady() const override { return ready; }
        void Show(const std::string&) override { ++shows; }
        // Keeps the frame as x, y, width and height; Remove clears placed but leaves the last
        // frame.
        void Place(float x, float y, float w, float h) override
        {
            placed = true;
            frame[0] = x, frame[1] = y, frame[2] = w, frame[3] = h;
        }
        void Remove() override { placed = false; }
        void SetPlacement(const std::string&) override {}

        // The report details the test passes to the listener's methods; networkName is what the
        // impression data shows as the ad source.
        AdInfo Info() const
        {
            AdInfo info;
            info.format = format;
            info.unitId = unitId;
            info.networkName = "Scripted";
            return info;
        }
    };

    ScriptedAdsClient() { Install(this); }
    ~ScriptedAdsClient() override { Install(nullptr); }

    // Runs the delayed calls (in the order made) and forgets them.
    void RunDelayed()
    {
        // Swapping first means that a call which schedules again, such as a failed reload, lands
        // in the fresh delayed list for the next RunDelayed rather than in this loop. The seconds
        // are only recorded, not waited.
        std::vector<std::pair<double, std::function<void()>>> now;
        now.swap(delayed);
        for (auto& d : now)
        {
            d.second();
        }
    }
    // The live ad of the format made last; null when none.
    Ad* Last(Format format) const
    {
        for (auto it = ads.rbegin(); it != ads.rend(); ++it)
        {
            if ((*it)->format == format)
            {
                return *it;
            }
        }
        return nullptr;
    }

    void Start(const std::string& key, const Settings& s, std::function<void()> completion) override
    {
        sdkKey = key;
        settings = s;
        ++starts;
        // The completion waits in posted, so the init event comes only when the test drains it.
        posted.push_back(std::move(completion));
    }
    std::string Version() override { return "9.9.9"; }
    std::string CountryCode() override { return "NZ"; }
    void SetUserIdentifier(const std::string& identifier) override { userId = identifier; }
    void SetHasUserConsent(bool c) override { consent = c; }
    void SetCreativeDebuggerEnabled(bool) override {}
    void ShowMediationDebugger() override {}
    // The caller owns the ad through the returned pointer; ads keeps a raw copy until the ad's
    // destructor removes it.
    std::unique_ptr<MAd> NewAd(Format format, const std::string& unitId) override
    {
        Ad* ad = new Ad();
        ad->format = format;
        ad->unitId = unitId;
        ad->live = &ads;
        ads.push_back(ad);
        return std::unique_ptr<MAd>(ad);
    }
    bool HasTrackingUsageDescription() override { return trackingUsage; }
    void RequestTrackingAuthorization(std::function<void()> then) override { trackingAnswer = std::move(then); }
    // Two content units make one point, so y = 101 becomes 50.5.
    void ContentToView(void*, float& x, float& y) override
    {
        x *= 0.5f;
        y *= 0.5f;
    }
    bool ViewSize(void*, float& w, float& h) override
    {
        w = 320.f;
        h = 480.f;
        return true;
    }
    // Only the interstitial count is kept; any other type reads 0, and writes for it are dropped.
    long long LoadCount(const std::string& adType) override { return adType == "interstitial" ? counts : 0; }
    void SetLoadCount(const std::string& adType, long long n) override
    {
        if (adType == "interstitial")
        {
            counts = n;
        }
    }
    void Post(std::function<void()> f) override { posted.push_back(std::move(f)); }
    void After(double seconds, std::function<void()> f) override { delayed.emplace_back(seconds, std::move(f)); }

    std::vector<std::pair<double, std::function<void()>>> delayed;
    std::vector<Ad*> ads;
    std::string sdkKey, userId;
    Settings settings;
    int starts = 0;
    bool consent = false;
    bool trackingUsage = false;
    std::function<void()> trackingAnswer;
    long long counts = 0;
};

} // namespace Test
} // namespace Kel

#endif // KEL_TESTS_PLUGINS_APPLOVIN_SCRIPTED_ADS_CLIENT_H
