// plugin.appsflyer over a scripted attribution client (what misuse logs,
// what the client is handed, the analyticsRequest events after the call)
// and in the player over its local client (organic attribution across
// runs, events and revenue kept in the game's store).
#include "plugins/appsflyer/AppsFlyerPlugin.h"
#include "plugins/appsflyer/MAttributionClient.h"

#include "tests/Plugins/LinkedPluginState.h"
#include "tests/Plugins/PluginTestSupport.h"
#include "tests/Support/HeadlessGame.h"

#include "PluginInterface/ZolvinValueJSON.h"

#include "tests/Plugins/PostedCalls.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// The plugin's Lua opener, linked into the test binary and preloaded in SetUp as plugin.appsflyer.
extern "C" int luaopen_plugin_appsflyer(lua_State* L);

namespace {

using Kel::Test::Contains;
using Kel::Test::GameFolder;
using Kel::Test::HeadlessGame;
using Kel::Test::Output;
using Zolvin::MAttributionClient;

// Compact JSON of a value, or "unwritable" when Write fails, so each logged entry is one line that
// can be compared.
std::string Json(ZolvinValue value)
{
    std::string text;
    return Kel::ZolvinValueJSON::Write(value, Kel::ZolvinValueJSON::kCompact, text) ? text : "unwritable";
}

// An attribution client that records what the plugin hands it and keeps the last callback of each
// kind, so the test can answer as the service would.
class ScriptedAttributionClient : public MAttributionClient, public Kel::Test::PostedCalls
{
public:
    ScriptedAttributionClient() { Install(this); }
    ~ScriptedAttributionClient() override { Install(nullptr); }

    void Start(const Configuration& c, ConversionHandler handler) override
    {
        configuration = c;
        ++starts;
        // The conversion handler is kept for the test to call with attribution data.
        conversion = std::move(handler);
    }
    // Writes into the stored configuration, so setHasUserConsent shows up in
    // configuration.anonymizeUser.
    void SetAnonymizeUser(bool a) override { configuration.anonymizeUser = a; }
    void LogEvent(const std::string& name, ZolvinValue values, EventCompletion completion) override
    {
        logged.push_back(name + " " + Json(values));
        // Only the latest completion is kept; each later LogEvent replaces it.
        eventCompletion = std::move(completion);
    }
    void ValidateAndLogPurchase(const std::string& product, const std::string& price, const std::string& currency,
                                const std::string& transaction, ZolvinValue parameters, PurchaseSuccess s,
                                PurchaseFailure f) override
    {
        // The purchase becomes one text of its fields and parameters; the success and failure
        // callbacks wait for the test to call them.
        logged.push_back(product + " " + price + " " + currency + " " + transaction + " " + Json(parameters));
        success = std::move(s);
        failure = std::move(f);
    }
    std::string UserId() override { return userId; }
    std::string Version() override { return "6.0-scripted"; }
    void LogAdRevenue(const std::string& monetization, int mediation, const std::string& currency, double revenue,
                      ZolvinValue parameters) override
    {
        // std::to_string prints the revenue with six decimals, as in 0.250000.
        logged.push_back("revenue " + monetization + " " + std::to_string(mediation) + " " + currency + " "
                         + std::to_string(revenue) + " " + Json(parameters));
    }
    void ContinueUserActivity(const std::string&) override {}
    void Post(std::function<void()> f) override { posted.push_back(std::move(f)); }
    void After(double seconds, std::function<void()> f) override
    {
        // The delay is recorded but not waited: the call joins posted and runs at the next Drain.
        delays.push_back(seconds);
        posted.push_back(std::move(f));
    }

    Configuration configuration;
    int starts = 0;
    ConversionHandler conversion;
    EventCompletion eventCompletion;
    PurchaseSuccess success;
    PurchaseFailure failure;
    std::vector<std::string> logged;
    std::vector<double> delays;
    std::string userId;
};

// As in the ads fixture, the client is declared before g, so it outlives the game. The listener
// records name, provider, phase, type, isError, and either 'table' or the text of data.
class Attribution : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The preload and main.lua must be in place before Start runs main.lua's require.
        KelTest::PreloadLinkedPlugin(g, "plugin.appsflyer", luaopen_plugin_appsflyer);
        g.Write("main.lua",
                "af = require 'plugin.appsflyer'\n"
                "seen = {}\n"
                "function listener( e )\n"
                "    seen[#seen + 1] = table.concat( { e.name, e.provider, e.phase, tostring( e.type ),"
                " tostring( e.isError ), type( e.data ) == 'table' and 'table' or tostring( e.data ) }, '/' )\n"
                "    last = e\n"
                "end\n"
                "function heard() local s = table.concat( seen, ' ' ); seen = {}; return s end\n");
        ASSERT_TRUE(g.Start());
    }

    ScriptedAttributionClient client;
    HeadlessGame g;
};

TEST_F(Attribution, MisuseIsLoggedAndARefusedInitKeepsNothing)
{
    struct Case
    {
        const char* chunk;
        const char* logged;
    };
    const Case kBeforeInit[] = {
        { "af.logEvent( 'x' )", "appsflyer.init() must be called before calling other API methods." },
        { "af.getVersion()", "appsflyer.init() must be called before calling other API methods." },
        { "af.init( listener )", "appsflyer.init(listener, options), Expected 2 arguments, got 1" },
        { "af.init( 'x', {} )", "Listener expected, got: string" },
        { "af.init( listener, 5 )", "options table expected, got number" },
        { "af.init( listener, { appID = 5 } )", "options.appID (string) expected, got number" },
        { "af.init( listener, { appID = 'a', devKey = 'dk', enableDebugLogging = 1 } )",
          "options.enableDebugLogging (boolean) expected, got number" },
        { "af.init( listener, { appID = 'a', devKey = 'dk', colour = 1 } )", "Invalid option 'colour'" },
        { "af.init( listener, { devKey = 'dk' } )", "options.appID is required" },
    };
    for (const Case& c : kBeforeInit)
    {
        std::string log;
        // An empty Try result means no Lua error was raised; the misuse was only logged.
        EXPECT_EQ("", g.Try(c.chunk, &log)) << c.chunk;
        EXPECT_TRUE(Contains(log, "ERROR: ") && Contains(log, c.logged)) << c.chunk << "\n" << log;
    }
    EXPECT_EQ(0, client.starts);
    // Asking for the UID before init returns nil instead of logging an error.
    EXPECT_EQ("nil", g.Eval("af.getAppsFlyerUID()"));

    std::string log;
    // hasUserConsent true leaves anonymizeUser false, and the dev key reaches the client but not
    // the log.
    EXPECT_EQ("", g.Try("af.init( listener, { appID = 'id1', devKey = 'secret-dev-key', hasUserConsent = true } )",
                        &log));
    EXPECT_FALSE(Contains(log, "secret-dev-key")) << log;
    EXPECT_EQ(1, client.starts);
    EXPECT_EQ("secret-dev-key", client.configuration.devKey);
    EXPECT_EQ("id1", client.configuration.appId);
    EXPECT_FALSE(client.configuration.anonymizeUser);
    // The options gave no tracking timeout, and the configuration holds 60 seconds.
    EXPECT_EQ(60., client.configuration.trackingTimeout);
    ASSERT_EQ(std::vector<double>{ 1. }, client.delays); // "init" a second later
    // The init event was handed to After with a one-second delay, so nothing is heard before
    // Drain.
    EXPECT_EQ("", g.Eval("heard()"));
    client.Drain();
    EXPECT_EQ("analyticsRequest/appsflyer/init/nil/false/nil", g.Eval("heard()"));
    // A second init only logs.
    EXPECT_TRUE(Contains(g.Logged("af.init( listener, { appID = 'b' } )"), "init should only be called once"));

    const Case kAfterInit[] = {
        { "af.logEvent()", "Expected 1 or 2 arguments, got 0" },
        { "af.logEvent( 5 )", "eventName (string) expected, got number" },
        { "af.logEvent( 'x', 5 )", "options table expected, got number" },
        { "af.logEvent( 'x', { nested = {} } )", "options.nested unhandled type (table)" },
        { "af.setHasUserConsent( 'yes' )", "Boolean expected, got string" },
        { "af.logPurchase()", "Expected 1 argument, got 0" },
        { "af.logPurchase( 'p' )", "purchaseData (table) expected, got string" },
        { "af.logPurchase( { price = 3 } )", "productData.price (string) expected, got number" },
        { "af.logPurchase( { parameters = 3 } )", "productData.parameters (table) expected, got number" },
        { "af.logPurchase( { store = 'x' } )", "Invalid option 'store'" },
        { "af.logRevenueAds()", "Expected 1 argument, got 0" },
    };
    for (const Case& c : kAfterInit)
    {
        std::string log;
        EXPECT_EQ("", g.Try(c.chunk, &log)) << c.chunk;
        EXPECT_TRUE(Contains(log, c.logged)) << c.chunk << "\n" << log;
    }
    // None of the refused calls reached the client.
    EXPECT_TRUE(client.logged.empty());
    client.Drain();
    // Nothing was queued either.
    EXPECT_EQ("", g.Eval("heard()"));
}

TEST_F(Attribution, WhatTheGameHandsOverAndWhatComesBack)
{
    g.Run("af.init( listener, { appID = 'id1' } )");
    client.Drain();
    // Discards the init event, so the next heard() holds only what follows.
    g.Eval("heard()");

    g.Run("af.logEvent( 'level', { done = true, score = 12.5, name = 'a' } )");
    ASSERT_EQ(1u, client.logged.size());
    // true is written as 1, and the number keeps its fraction.
    EXPECT_EQ("level {\"done\":1,\"score\":12.5,\"name\":\"a\"}", client.logged[0]);
    // An empty error text reports recorded; any other text reports failed, with that text as data.
    client.eventCompletion("");
    client.eventCompletion("offline");
    client.Drain();
    EXPECT_EQ("analyticsRequest/appsflyer/recorded/nil/false/nil analyticsRequest/appsflyer/failed/nil/true/offline",
              g.Eval("heard()"));

    g.Run("af.getVersion()");
    client.Drain();
    // getVersion answers through an event, with the versions in a data table: the plugin's own and
    // the client's Version().
    EXPECT_EQ("analyticsRequest/appsflyer/received/nil/false/table", g.Eval("heard()"));
    EXPECT_EQ("1.2.0 6.0-scripted", g.Results("return last.data.pluginVersion, last.data.sdkVersion"));
    g.Run("af.setHasUserConsent( false )");
    // Withdrawn consent turns anonymizing on.
    EXPECT_TRUE(client.configuration.anonymizeUser);

    // Purchases: the parameters as given, the response as data.
    g.Run("af.logPurchase( { productId = 'gems', price = '0.99', currency = 'EUR', transactionId = 't1',"
          " parameters = { source = 'shop' } } )");
    EXPECT_EQ("gems 0.99 EUR t1 {\"source\":\"shop\"}", client.logged.back());
    ZolvinValue response = ZolvinValueNewDictionary();
    ZolvinValue status = ZolvinValueNewCString("no store");
    ZolvinValueDictionarySetString(response, "error", status);
    // A failure with a response gives a data table; with nullptr, data is nil.
    client.failure("no store", response);
    client.failure("no store", nullptr);
    client.Drain();
    EXPECT_EQ("analyticsRequest/appsflyer/failed/nil/true/table analyticsRequest/appsflyer/failed/nil/true/nil",
              g.Eval("heard()"));
    // The success's response comes through as data, so last.data.error reads the string set in the
    // dictionary.
    client.success(response);
    client.Drain();
    EXPECT_EQ("analyticsRequest/appsflyer/recorded/nil/false/table", g.Eval("heard()"));
    EXPECT_EQ("no store", g.Eval("last.data.error"));
    ZolvinValueRelease(status);
    ZolvinValueRelease(response);

    // Attribution, as JSON text, or a failure when it cannot be written.
    ZolvinValue data = ZolvinValueNewDictionary();
    ZolvinValue organic = ZolvinValueNewCString("Organic");
    ZolvinValueDictionarySetString(data, "af_status", organic);
    // Attribution arrives as JSON text in data. The second call adds a binary value that the JSON
    // writer cannot write, so it reports failed, with the dictionary's keys in the message.
    client.conversion(data);
    ZolvinValue bytes = ZolvinValueNewData("\x01", 1);
    ZolvinValueDictionarySetString(data, "blob", bytes);
    client.conversion(data);
    client.Drain();
    EXPECT_EQ("analyticsRequest/appsflyer/received/attribution/false/{\"af_status\":\"Organic\"}"
              " analyticsRequest/appsflyer/failed/attribution/true/Cannot convert to JSON: {af_status, blob}",
              g.Eval("heard()"));
    for (ZolvinValue v : { organic, bytes, data })
    {
        ZolvinValueRelease(v);
    }
}

TEST_F(Attribution, AdRevenueNamesItsMediationNetwork)
{
    g.Run("af.init( listener, { appID = 'id1' } )");
    struct Case
    {
        const char* json;
        const char* logged; // what the client got; empty: nothing
    };
    // The mediation number is chosen from adSource: applovin_max gives 3, topon gives 7, and Local
    // or no source gives 13. countryCode, adUnitName and adFormat become country, ad_unit and
    // ad_type. Text that is not JSON, or a JSON array, hands nothing to the client.
    const Case kCases[] = {
        { "{\"monetizationNetwork\":\"APPLOVIN_MAX\",\"currencyIso4217Code\":\"USD\",\"value\":0.25,"
          "\"countryCode\":\"NZ\",\"adUnitName\":\"u1\",\"adSource\":\"applovin_max\",\"adFormat\":\"banner\"}",
          "revenue APPLOVIN_MAX 3 USD 0.250000 {\"country\":\"NZ\",\"ad_unit\":\"u1\",\"ad_type\":\"banner\"}" },
        { "{\"value\":1,\"adSource\":\"Local\"}", "revenue  13  1.000000 {}" },
        { "{\"value\":1}", "revenue  13  1.000000 {}" },
        { "{\"value\":1,\"adSource\":\"topon\"}", "revenue  7  1.000000 {}" },
        { "not json", "" },
        { "[1, 2]", "" },
    };
    for (const Case& c : kCases)
    {
        client.logged.clear();
        // The long-bracket string passes the JSON text through Lua without escapes.
        g.Run(std::string("af.logRevenueAds( [==[") + c.json + "]==] )");
        EXPECT_TRUE(client.logged.empty()) << c.json; // handed over from the main queue
        client.Drain();
        EXPECT_EQ(c.logged, client.logged.empty() ? std::string() : client.logged[0]) << c.json;
    }
    // A table instead of text raises no Lua error.
    EXPECT_EQ("", g.Try("af.logRevenueAds( {} )"));
    EXPECT_EQ("analyticsRequest/appsflyer/init/nil/false/nil", g.Eval("heard()")); // and no other event
    // The string lookup can be checked directly: TOPON_PTE gives 12 and an empty name gives 13.
    EXPECT_EQ(12, Zolvin::AppsFlyerPlugin::mediationNetworkTypeFromString("TOPON_PTE"));
    EXPECT_EQ(13, Zolvin::AppsFlyerPlugin::mediationNetworkTypeFromString(""));
}

TEST(AttributionInThePlayer, EveryStartIsOrganicAndOnlyTheFirstIsTheFirstLaunch)
{
    GameFolder data, game;
    // The init delay is printed in whole tenths of a second, so 1040 ms becomes floor(10.4 + 0.5)
    // / 10 = 1, which the test expects.
    game.Write("main.lua",
               "local af = require 'plugin.appsflyer'\n"
               "print( 'uid before', tostring( af.getAppsFlyerUID() ) )\n"
               "local start = system.getTimer()\n"
               "af.init( function( e )\n"
               "    print( 'event', e.phase, tostring( e.type ), tostring( e.isError ), type( e.data ) == 'table'"
               " and ( e.data.error or '' ) or tostring( e.data ) )\n"
               "    if e.phase == 'init' then\n"
               "        print( 'init after', math.floor( ( system.getTimer() - start ) / 100 + 0.5 ) / 10 )\n"
               "        print( 'uid', af.getAppsFlyerUID() )\n"
               "        af.logEvent( 'af_level', { level = 3, won = true } )\n"
               "        af.logPurchase( { productId = 'p', price = '1', currency = 'USD', transactionId = 't' } )\n"
               "        af.logRevenueAds( '{\"monetizationNetwork\":\"APPLOVIN_MAX\",\"currencyIso4217Code\":\"USD\","
               "\"value\":0,\"adSource\":\"applovin_max\",\"adUnitName\":\"u\"}' )\n"
               "    end\n"
               "end, { appID = 'id1', devKey = 'dk-secret' } )\n");
    const std::string command = "env XDG_DATA_HOME=" + data.Path() + " timeout 120 " KEL_ZOLVIN
                                " --headless --frames 45 " + game.Path() + " 2>&1";
    // Both runs use the same data folder, so the second sees what the first stored.
    const std::string first = Output(command);
    EXPECT_TRUE(Contains(first, "uid before\tnil")) << first;
    EXPECT_TRUE(Contains(first, "event\treceived\tattribution\tfalse\t{\"af_status\":\"Organic\",\"af_message\":"
                                "\"organic install\",\"is_first_launch\":true}")) << first;
    EXPECT_TRUE(Contains(first, "init after\t1\n")) << first;
    EXPECT_TRUE(Contains(first, "event\trecorded\tnil\tfalse\tnil")) << first;
    // The local client has no store, so the purchase fails with this text.
    EXPECT_TRUE(Contains(first, "event\tfailed\tnil\ttrue\tNo store is available to validate the purchase")) << first;
    EXPECT_FALSE(Contains(first, "dk-secret")) << first;
    const size_t at = first.find("uid\t");
    ASSERT_NE(std::string::npos, at) << first;
    const std::string uid = first.substr(at + 4, first.find('\n', at) - at - 4);
    // The UID printed at init is 36 characters long.
    EXPECT_EQ(36u, uid.size()) << uid;

    const std::string store = "sqlite3 \"$(ls -d " + data.Path()
                              + "/zolvin/*/)Library/Application Support/attribution.sqlite3\" ";
    // The event's values are stored as JSON, where true reads back as 1.
    EXPECT_EQ("af_level|3|1\n", Output(store + "\"SELECT name, json_extract(vals, '$.level'),"
                                                " json_extract(vals, '$.won') FROM events\" 2>&1"));
    // The revenue row keeps the mediation number 3 and, of the parameters, only the ad unit.
    EXPECT_EQ("APPLOVIN_MAX|3|USD|0.0|{\"ad_unit\":\"u\"}\n",
              Output(store + "\"SELECT monetization, mediation, currency, value, parameters FROM revenue\" 2>&1"));

    const std::string second = Output(command);
    // The UID is kept across runs and can be read before init on the next start, and the
    // attribution no longer says first launch.
    EXPECT_TRUE(Contains(second, "uid before\t" + uid)) << second;
    EXPECT_TRUE(Contains(second, "\"is_first_launch\":false}")) << second;
}

TEST(AttributionInThePlayer, TheStartWaitsForTheTrackingAnswerWhileTheGameRuns)
{
    GameFolder data, game;
    // With this tracking usage description present, the attribution report is expected only after
    // the tracking request is answered.
    game.Write("Info.plist", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                             "<key>NSUserTrackingUsageDescription</key><string>For attribution.</string>"
                             "</dict></plist>\n");
    game.Write("main.lua",
               "local af = require 'plugin.appsflyer'\n"
               "local frames = 0\n"
               "Runtime:addEventListener( 'enterFrame', function() frames = frames + 1 end )\n"
               "af.init( function( e )\n"
               "    if e.type == 'attribution' then print( 'attribution after', frames ) end\n"
               "end, { appID = 'id1', devKey = 'dk' } )\n"
               "require( 'plugin.att' ).request( function( e ) print( 'answered', e.status, frames ) end )\n");
    game.Write("events.txt", "2 alert 2\n");
    const std::string output = Output("env XDG_DATA_HOME=" + data.Path() + " timeout 120 " KEL_ZOLVIN
                                      " --headless --frames 90 --events " + game.Path() + "/events.txt "
                                      + game.Path() + " 2>&1");
    // Frames ran on while it waited (about 60 in two seconds), and the
    // report came with the answer.
    const size_t answered = output.find("answered\tauthorized\t");
    const size_t reported = output.find("attribution after\t");
    ASSERT_NE(std::string::npos, answered) << output;
    ASSERT_NE(std::string::npos, reported) << output;
    EXPECT_LT(answered, reported) << output;
    // 18 is the length of "attribution after\t" (11 + 1 + 5 + 1), so stoi reads the frame count
    // there: at least 55 frames must have run while the start waited.
    EXPECT_GE(std::stoi(output.substr(reported + 18)), 55) << output;
}

} // namespace
