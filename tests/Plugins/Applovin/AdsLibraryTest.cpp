// plugin.applovinMax over a scripted mediation client: what misuse logs,
// the client's start, the adsRequest events (always after the call that
// caused them), the reloads after failures and the banner's placement.
#include "tests/Plugins/Applovin/ScriptedAdsClient.h"

#include "tests/Plugins/PluginTestSupport.h"
#include "tests/Support/HeadlessGame.h"

#include <gtest/gtest.h>

// The plugin's Lua opener, linked into this test binary; SetUp hands it to PreloadLinkedPlugin
// under the name that kListener's require asks for.
extern "C" int luaopen_plugin_applovinMax(lua_State* L);

namespace {

using Kel::Test::Contains;
using Kel::Test::HeadlessGame;
using Kel::Test::ScriptedAdsClient;
using Zolvin::MAdsClient;

// Every event heard, one text each: phase/type/isError/response/provider.
const char kListener[] =
    "ads = require 'plugin.applovinMax'\n"
    "seen = {}\n"
    "function listener( e )\n"
    "    seen[#seen + 1] = table.concat( { e.name, e.phase, tostring( e.type ), tostring( e.isError ),"
    " tostring( e.response ), e.provider }, '/' )\n"
    "    last = e\n"
    "end\n"
    "function heard() local s = table.concat( seen, ' ' ); seen = {}; return s end\n";

// Each test gets a fresh game whose main.lua defines listener and heard(). heard() returns the
// events since its last call, joined by spaces, and empties the list, so each comparison sees only
// the events of the step before it.
class AdsLibrary : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The preload and main.lua must both be in place before Start, because main.lua runs its
        // require at start.
        KelTest::PreloadLinkedPlugin(g, "plugin.applovinMax", luaopen_plugin_applovinMax);
        g.Write("main.lua", kListener);
        ASSERT_TRUE(g.Start());
    }

    // Starts the library with a key and hears its "init".
    void Init()
    {
        g.Run("ads.init( listener, { sdkKey = 'secret-key' } )");
        // The scripted Start only queues its completion, so the init event exists only once Drain
        // has run it.
        client.Drain();
        ASSERT_EQ("adsRequest/init/nil/false/nil/applovinMax", g.Eval("heard()"));
    }

    // client is declared before g, so it is built first and destroyed last: the game, and the ads
    // it owns, close while the scripted client and its ads vector still exist.
    ScriptedAdsClient client;
    HeadlessGame g;
};

TEST_F(AdsLibrary, MisuseIsLoggedWithTheUsageTextAndDoesNothing)
{
    struct Case
    {
        const char* chunk;
        const char* logged;
    };
    const Case kBeforeInit[] = {
        { "ads.showDebugger()", "applovin.showDebugger(), applovin.init() must be called before calling other API methods" },
        { "ads.load( 'banner', { iOSUnitId = 'u' } )", "applovin.init() must be called before" },
        { "ads.init( listener )", "applovin.init(listener, options), Expected 2 arguments, got 1" },
        { "ads.init( 5, {} )", "listener expected, got: number" },
        { "ads.init( listener, 'k' )", "options (table) expected, got string" },
        { "ads.init( listener, { sdkKey = 1 } )", "options.sdkKey (string) expected, got: number" },
        { "ads.init( listener, { sdkKey = 'k', color = 1 } )", "Invalid option 'color'" },
        { "ads.init( listener, { [1] = 'k' } )", "options must be a key/value table" },
        { "ads.init( listener, {} )", "options.sdkKey is required" },
    };
    for (const Case& c : kBeforeInit)
    {
        std::string log;
        // Try returns the Lua error text, so an empty result means the misuse was reported through
        // the log while the call itself returned normally.
        EXPECT_EQ("", g.Try(c.chunk, &log)) << c.chunk;
        EXPECT_TRUE(Contains(log, std::string("ERROR: ")) && Contains(log, c.logged)) << c.chunk << "\n" << log;
    }
    // None of the refused inits reached the client's Start, which is the only place starts is
    // counted.
    EXPECT_EQ(0, client.starts);

    // A refused init kept nothing: a corrected one starts the client.
    std::string log;
    EXPECT_EQ("", g.Try("ads.init( listener, { sdkKey = 'secret-key', testMode = true, verboseLogging = true } )", &log));
    // testMode is accepted with a warning instead of an error, and verboseLogging is handed on in
    // the Settings passed to Start.
    EXPECT_TRUE(Kel::Test::Warned(log, "options.testMode (boolean) does not have effect anymore")) << log;
    EXPECT_FALSE(Contains(log, "secret-key")) << log;
    EXPECT_EQ(1, client.starts);
    EXPECT_EQ("secret-key", client.sdkKey);
    EXPECT_TRUE(client.settings.verboseLogging);
    EXPECT_EQ("", g.Eval("heard()")); // the start reports later
    client.Drain();
    EXPECT_EQ("adsRequest/init/nil/false/nil/applovinMax", g.Eval("heard()"));
    // A second init only warns: starts stays at 1, and the key stored by the first call is kept.
    EXPECT_TRUE(Kel::Test::Warned(g.Logged("ads.init( listener, { sdkKey = 'k' } )"), "init() should only be called once"));
    EXPECT_EQ(1, client.starts);

    // Each row runs its chunk anew and checks one message, so the two rows for the same load with
    // no iOSUnitId check the two lines that one call logs. Passing true as the ad type means the
    // rewarded video, as the row for show( true ) shows.
    const Case kAfterInit[] = {
        { "ads.load( 'banner', {} )", "iOSUnitId expected, ads won't load without it" },
        { "ads.load( 'banner', {} )", "iOSUnitId is param is required in options table but found nil" },
        { "ads.load( 'banner', { iOSUnitId = 'u' }, 3 )", "applovinMax.load( adType, options ), Expected 1 or 2 arguments, got 3" },
        { "ads.load( 'video', { iOSUnitId = 'u' } )", "Invalid adType 'video'" },
        { "ads.load( {}, { iOSUnitId = 'u' } )", "adType (string) expected, got: table" },
        { "ads.load( 'banner', { iOSUnitId = 'u', bannerSize = 'huge' } )", "Invalid banner size 'huge'" },
        { "ads.load( 'banner', { iOSUnitId = 'u', color = 'red' } )", "Invalid option 'color'" },
        { "ads.load( 'banner', { iOSUnitId = 7 } )", "options.iOSUnitId (string) expected, got: number" },
        { "ads.show( 'banner', { y = 'left' } )", "y 'left' invalid" },
        { "ads.show( 'banner', { y = true } )", "options.y (string or number) expected, got: boolean" },
        { "ads.show( 'banner', 1, 2 )", "Expected 1 or 2 arguments, got 3" },
        { "ads.show( 'interstitial' )", "Interstitial not loaded" },
        { "ads.show( true )", "Rewarded video not loaded" },
        { "ads.show( 'banner' )", "Banner not loaded" },
        { "ads.hide( 'banner' )", "Banner not loaded" },
        { "ads.hide( 'interstitial' )", "Invalid adType 'interstitial'. Only banners can be hidden" },
        { "ads.isLoaded( 'movie' )", "Invalid adType 'movie'" },
        { "ads.isLoaded( 'banner', 2 )", "Expected 1 argument, got 2" },
        { "ads.setUserDetails( { userId = 5 } )", "options.userId (string) expected, got: number" },
        { "ads.setUserDetails( { name = 'x' } )", "Invalid option 'name'" },
        { "ads.setHasUserConsent( 1 )", "hasUserConsent (bool) expected, got number" },
        { "ads.setCreativeDebuggerEnabled()", "Expected 1 argument, got 0" },
    };
    for (const Case& c : kAfterInit)
    {
        std::string log;
        EXPECT_EQ("", g.Try(c.chunk, &log)) << c.chunk;
        EXPECT_TRUE(Contains(log, c.logged)) << c.chunk << "\n" << log;
    }
    EXPECT_EQ(0u, client.ads.size()); // nothing was loaded
    client.Drain();
    // Refused calls queue nothing either: draining delivers no event.
    EXPECT_EQ("", g.Eval("heard()"));
    // What cannot be indexed is Lua's own error.
    EXPECT_TRUE(Contains(g.Try("ads.load( 'banner' )"), "attempt to index")) << g.Try("ads.load( 'banner' )");
    // Three results joined by spaces: the banner, no argument at all, and true for the rewarded
    // video all report false when nothing has loaded.
    EXPECT_EQ("false false false", g.Results("return ads.isLoaded( 'banner' ), ads.isLoaded(), ads.isLoaded( true )"));
    // An empty details table is accepted and leaves userId unset; the second call sets it.
    g.Run("ads.setUserDetails( {} ); ads.setUserDetails( { userId = 'p1' } ); ads.setHasUserConsent( true )");
    EXPECT_EQ("p1", client.userId);
    EXPECT_TRUE(client.consent);
}

TEST_F(AdsLibrary, FailedLoadsReloadAfterGrowingDelaysUntilOneSucceeds)
{
    Init();
    g.Run("ads.load( 'interstitial', { iOSUnitId = 'inter' } )");
    // Last finds the newest live ad of a format, here the one NewAd made for this load, whose
    // first Load has already been counted.
    ScriptedAdsClient::Ad* ad = client.Last(MAdsClient::kInterstitial);
    ASSERT_NE(nullptr, ad);
    EXPECT_EQ(1, ad->loads);
    // Each failure schedules exactly one delayed reload, whose wait doubles from 2 seconds and
    // stops at 64: it reaches 64 after six failures and stays 64 for the seventh. RunDelayed runs
    // and clears that reload, which is what makes the next Load happen.
    for (double expected : { 2., 4., 8., 16., 32., 64., 64. })
    {
        ad->listener->AdLoadFailed("inter", "no fill");
        ASSERT_EQ(1u, client.delayed.size());
        EXPECT_EQ(expected, client.delayed[0].first);
        const int loads = ad->loads;
        client.RunDelayed();
        EXPECT_EQ(loads + 1, ad->loads);
    }
    client.Drain();
    // Each of the seven failures is also reported, with the failure text as response.
    EXPECT_EQ(7u, Kel::Test::Count(g.Eval("heard()"), "adsRequest/failed/interstitial/true/no fill/applovinMax"));

    // A success resets the wait, and is counted for the ad type.
    ad->listener->AdLoaded(ad->Info());
    // The scripted client keeps a load count only for the interstitial type, so 1 here is the
    // count the successful load stored through SetLoadCount.
    EXPECT_EQ(1, client.counts);
    ad->listener->AdLoadFailed("inter", "no fill");
    ASSERT_EQ(1u, client.delayed.size());
    // After the success the wait starts again at 2 seconds, not at 128.
    EXPECT_EQ(2., client.delayed[0].first);
    // An ad replaced meanwhile is not reloaded; the new one is not either.
    g.Run("ads.load( 'interstitial', { iOSUnitId = 'inter2' } )");
    ScriptedAdsClient::Ad* second = client.Last(MAdsClient::kInterstitial);
    ASSERT_NE(nullptr, second);
    // One live ad: replacing the interstitial destroyed the first one, whose destructor removed it
    // from client.ads.
    EXPECT_EQ(1u, client.ads.size());
    client.RunDelayed();
    // Its own load plus the one the delayed call made: 2.
    EXPECT_EQ(2, second->loads); // the stored ad of the type at that time

    // A banner's failure schedules nothing.
    g.Run("ads.load( 'banner', { iOSUnitId = 'b' } )");
    ScriptedAdsClient::Ad* banner = client.Last(MAdsClient::kBanner);
    banner->listener->AdLoadFailed("b", "none");
    // The previous RunDelayed emptied the list, so zero means the banner's failure added no
    // delayed call.
    EXPECT_EQ(0u, client.delayed.size());

    // A display failure reloads at once.
    const int loads = second->loads;
    second->listener->AdDisplayFailed(second->Info(), "cannot show");
    // The reload is counted at once, with no delayed call in between.
    EXPECT_EQ(loads + 1, second->loads);
    client.Drain();
    EXPECT_TRUE(Contains(g.Eval("heard()"), "adsRequest/failed/interstitial/true/cannot show/applovinMax"));
}

TEST_F(AdsLibrary, EventsComeAfterTheCallWithThePhasesOfEachReport)
{
    Init();
    g.Run("ads.load( true, { iOSUnitId = 'rw' } )");
    ScriptedAdsClient::Ad* ad = client.Last(MAdsClient::kRewarded);
    ASSERT_NE(nullptr, ad);
    // The test calls the listener's methods itself to play the mediation client's reports.
    MAdsClient::MAdListener& l = *ad->listener;
    l.AdLoaded(ad->Info());
    // The scripted IsReady returns this flag, which starts false.
    ad->ready = true;
    client.Drain();
    EXPECT_EQ("adsRequest/loaded/rewardedVideo/false/nil/applovinMax", g.Eval("heard()"));
    EXPECT_EQ("true", g.Eval("ads.isLoaded( 'rewardedVideo' )"));
    g.Run("ads.show( 'rewardedVideo', 'level-end' )");
    EXPECT_EQ(1, ad->shows);
    l.AdDisplayed(ad->Info());
    l.AdRevenuePaid(ad->Info());
    l.RewardedVideoStarted(ad->Info());
    l.RewardedVideoCompleted(ad->Info());
    l.UserRewarded(ad->Info(), 5, "gems");
    const int loads = ad->loads;
    l.AdHidden(ad->Info());
    EXPECT_EQ(loads + 1, ad->loads); // a closed rewarded ad loads again
    client.Drain();
    // One Drain delivers the six reports in the order the listener heard them, each mapped to its
    // own phase.
    EXPECT_EQ("adsRequest/displayed/rewardedVideo/false/nil/applovinMax"
              " adsRequest/impressionData/rewardedVideo/false/nil/applovinMax"
              " adsRequest/playbackBegan/rewardedVideo/false/nil/applovinMax"
              " adsRequest/playbackEnded/rewardedVideo/false/nil/applovinMax"
              " adsRequest/userReceivedReward/rewardedVideo/false/nil/applovinMax"
              " adsRequest/hidden/rewardedVideo/false/nil/applovinMax",
              g.Eval("heard()"));
    // The reward and the impression's fields.
    l.UserRewarded(ad->Info(), 5, "gems");
    client.Drain();
    EXPECT_EQ("5 gems", g.Results("return last.data.amount, last.data.label"));
    l.AdRevenuePaid(ad->Info());
    client.Drain();
    // Traced from the scripted client: the value is 0, NZ is its CountryCode, rw is the ad's unit
    // id, Scripted is the networkName that Info sets, and these reports carry no placement, so it
    // reads unknown.
    EXPECT_EQ("APPLOVIN_MAX USD 0 NZ rw Scripted rewardedVideo unknown",
              g.Results("return last.monetizationNetwork, last.currencyIso4217Code, last.value, last.countryCode,"
                        " last.adUnitName, last.adSource, last.adFormat, last.placement"));
    l.RewardedVideoCompleted(ad->Info());
    client.Drain();
    // A completed playback reports 100 percent and fully watched.
    EXPECT_EQ("100 true", g.Results("return last.data.percentPlayed, last.data.fullyWatched"));
}

TEST_F(AdsLibrary, BannersArePlacedByTheirPositionAndShownOnce)
{
    Init();
    struct Case
    {
        const char* options;
        float y;
        bool warned;
    };
    // The scripted view: 320 x 480 points, two content units a point.
    const Case kCases[] = {
        { "nil", 0.f, false },
        { "{ y = 'top' }", 0.f, false },
        { "{ y = 'center' }", 215.f, false },
        { "{ y = 'bottom' }", 430.f, false },
        { "{ y = 101 }", 50.f, false },
        { "{ y = 900 }", 430.f, true },
        { "{ y = -20 }", 430.f, true },
    };
    // The banner is 320 points wide and 50 high in the scripted 480-point view, so center is (480
    // - 50) / 2 = 215 and bottom is 480 - 50 = 430. A number is in content units, halved to
    // points: 101 gives 50.5 and the banner is placed at 50. 900 gives 450, which is past 430, and
    // -20 is above 0; both are moved to the bottom with a warning.
    for (const Case& c : kCases)
    {
        g.Run("ads.load( 'banner', { iOSUnitId = 'b' } )");
        ScriptedAdsClient::Ad* banner = client.Last(MAdsClient::kBanner);
        ASSERT_NE(nullptr, banner);
        EXPECT_EQ(1u, client.ads.size()); // the previous banner is gone
        std::string log;
        EXPECT_EQ("", g.Try("ads.show( 'banner', " + std::string(c.options) + " )", &log));
        // The first show comes before AdLoaded, so it is refused and the banner stays unplaced.
        EXPECT_TRUE(Contains(log, "Banner not loaded")) << log; // not loaded yet
        banner->listener->AdLoaded(banner->Info());
        log.clear();
        EXPECT_EQ("", g.Try("ads.show( 'banner', " + std::string(c.options) + " )", &log));
        EXPECT_EQ(c.warned, Kel::Test::Warned(log, "Banner y position off screen. Adjusting position.")) << c.options
                                                                                                       << log;
        ASSERT_TRUE(banner->placed) << c.options;
        EXPECT_EQ(0.f, banner->frame[0]);
        EXPECT_EQ(c.y, banner->frame[1]) << c.options;
        EXPECT_EQ(320.f, banner->frame[2]);
        EXPECT_EQ(50.f, banner->frame[3]);
        // A second show of a banner already on screen only logs.
        EXPECT_TRUE(Contains(g.Logged("ads.show( 'banner' )"), "Banner already visable"));
        // A banner on screen no longer counts as loaded.
        EXPECT_EQ("false", g.Eval("ads.isLoaded( 'banner' )"));
        EXPECT_EQ("", g.Eval("heard()")); // after the call only
        client.Drain();
        EXPECT_EQ("adsRequest/loaded/banner/false/nil/applovinMax adsRequest/displayed/banner/false/nil/applovinMax",
                  g.Eval("heard()"));
        g.Run("ads.hide( 'banner' )");
        // Hiding a banner destroys its ad: the destructor emptied client.ads, and a later show
        // finds no banner.
        EXPECT_EQ(0u, client.ads.size());
        client.Drain();
        EXPECT_EQ("adsRequest/hidden/banner/false/nil/applovinMax", g.Eval("heard()"));
        EXPECT_TRUE(Contains(g.Logged("ads.show( 'banner' )"), "Banner not loaded"));
    }
    // A larger size keeps its frame.
    g.Run("ads.load( 'banner', { iOSUnitId = 'b', bannerSize = 'mrec' } )");
    ScriptedAdsClient::Ad* mrec = client.Last(MAdsClient::kMediumRectangle);
    ASSERT_NE(nullptr, mrec);
    mrec->listener->AdLoaded(mrec->Info());
    g.Run("ads.show( 'banner', { y = 'bottom' } )");
    // The medium rectangle is 250 points high, so the bottom is 480 - 250 = 230.
    EXPECT_EQ(230.f, mrec->frame[1]);
    EXPECT_EQ(250.f, mrec->frame[3]);
}

TEST_F(AdsLibrary, NothingReachesAClosedStateAndATableListenerIsCalledThroughItsField)
{
    // A table listener: its adsRequest field is called with the table as self, and events reach
    // seen only through that function.
    g.Run("ads.init( { adsRequest = function( self, e ) seen[#seen + 1] = 'table ' .. e.phase end,"
          " applovinMax = function() end }, { sdkKey = 'k' } )");
    client.Drain();
    EXPECT_EQ("table init", g.Eval("heard()"));
    g.Run("ads.load( 'interstitial', { iOSUnitId = 'i' } )");
    ScriptedAdsClient::Ad* ad = client.Last(MAdsClient::kInterstitial);
    ASSERT_NE(nullptr, ad);
    MAdsClient::MAdListener* listener = ad->listener;
    listener->AdLoaded(ad->Info());
    listener->AdLoadFailed("i", "late");
    // The state closes with events and a reload waiting.
    g.Destroy();
    EXPECT_EQ(0u, client.ads.size());
    // The queued events and the delayed reload run after the state is gone; the test expects
    // nothing of them beyond returning.
    client.Drain();
    client.RunDelayed();
}

} // namespace
