// plugin.firebaseAnalytics over the player's own analytics client: the
// rows it keeps (read back with the sqlite3 command), its configuration
// from the game's property list, and the app-instance id across runs.
#include "platform/analytics/KitAnalytics.h"

#include "tests/Support/HeadlessGame.h"
#include "tests/Support/RunZolvin.h"

#include "ZolvinPlugin.h"

#include "tests/Plugins/LinkedPluginState.h"
#include "tests/Plugins/PluginTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>

// The linked plugin's entry point, preloaded by the in-process test below.
extern "C" int luaopen_plugin_firebaseAnalytics(lua_State* L);

namespace {

using Kel::Test::Output;

using Kel::Test::Contains;
using Kel::Test::GameFolder;
using Kel::Test::HeadlessGame;

// A minimal property list with only GOOGLE_APP_ID, whose value appears in the "configured for" log
// line.
const char kOptions[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<plist version=\"1.0\"><dict><key>GOOGLE_APP_ID</key><string>1:123:ios:abc</string></dict></plist>\n";

// The rows of a query on the game's store, "|" between columns.
std::string Query(const GameFolder& data, const std::string& sql)
{
    // The glob matches the game's directory under zolvin/ with its trailing slash, so
    // "Library/..." follows it directly. stderr is merged, so sqlite3 errors appear in the result.
    // The SQL sits inside double quotes and must contain none of its own.
    return Output("sqlite3 \"$(ls -d " + data.Path() + "/zolvin/*/)Library/Application Support/analytics.sqlite3\" \""
                  + sql + "\" 2>&1");
}

// Runs the player as a separate process for 3 frames, with XDG_DATA_HOME pointing at its own data
// folder, then reads that store with sqlite3.
TEST(Analytics, EventsUserDataAndTheInstanceIdAreKeptInTheGamesStore)
{
    GameFolder data, game;
    game.Write("GoogleService-Info.plist", kOptions);
    game.Write("main.lua",
               "local a = require 'plugin.firebaseAnalytics'\n"
               "a.init(); a.init()\n"
               "a.setCurrentScreen( 'menu', 'MenuScene' )\n"
               "a.logImpressionData( 'ironSource', { currency = 'EUR', value = 0.002, adSource = 'net', adFormat = 3 } )\n"
               "a.logImpressionData( 'max', { currency = 'EUR', value = '0.5' }, 'paid_ad' )\n"
               "a.logEvent( 'level_up', { level = 3 } )\n"
               "a.setUserProperties( 'tier', 'gold' ); a.setUserId( 'player-7' )\n"
               "a.initiateOnDeviceConversion( 'email', 'someone@example.com' )\n"
               "a.initiateOnDeviceConversion( 'fax', '123' )\n"
               "a.getAppInstanceId( function( e ) print( 'instance=' .. e.id .. ' ' .. tostring( e.isError ) ) end )\n");
    // The timeout ends a hung player after 120 seconds, and 2>&1 puts log and prints in the same
    // output.
    const std::string command = "env XDG_DATA_HOME=" + data.Path() + " timeout 120 " KEL_ZOLVIN " --headless --frames 3 "
                                + game.Path() + " 2>&1";
    const std::string first = Output(command);
    // Two init calls configure the client only once.
    EXPECT_EQ(1u, Kel::Test::Count(first, "analytics: configured for 1:123:ios:abc")) << first;

    // Parameters as JSON (a table's keys come in Lua's order).
    EXPECT_EQ("screen_view|menu|MenuScene\n", Query(data, "SELECT name, json_extract(parameters, '$.screen_name'),"
                                                          " json_extract(parameters, '$.screen_class') FROM events"
                                                          " WHERE name = 'screen_view'"));
    // The ironSource impression becomes ad_impression, with its currency stored as USD, its
    // platform and source set, and ad_format kept as the text "3". The 'max' impression is logged
    // under the given name paid_ad with EUR, and it has no source or format.
    EXPECT_EQ("ad_impression|USD|0.002|ironSource|net|text|3\npaid_ad|EUR|0.5|max|||\n",
              Query(data, "SELECT name, json_extract(parameters, '$.currency'), json_extract(parameters, '$.value'),"
                          " json_extract(parameters, '$.ad_platform'), json_extract(parameters, '$.ad_source'),"
                          " json_type(parameters, '$.ad_format'), json_extract(parameters, '$.ad_format')"
                          " FROM events WHERE name IN ('ad_impression', 'paid_ad') ORDER BY id"));
    // The number 0.002 is stored as a JSON real, and the string '0.5' as JSON text.
    EXPECT_EQ("real|text\n", Query(data, "SELECT json_type(a.parameters, '$.value'), json_type(b.parameters, '$.value')"
                                         " FROM events a, events b WHERE a.name = 'ad_impression' AND b.name = 'paid_ad'"));
    EXPECT_EQ("level_up|3\n", Query(data, "SELECT name, json_extract(parameters, '$.level') FROM events"
                                          " WHERE name = 'level_up'"));
    // Four events: screen_view, ad_impression, paid_ad and level_up. User data and conversions do
    // not count as events.
    EXPECT_EQ("4\n", Query(data, "SELECT count(*) FROM events"));
    // Descending key order puts 'userProperty.tier' ('P') before 'userId' ('I'), so gold comes
    // first.
    EXPECT_EQ("gold\nplayer-7\n", Query(data, "SELECT value FROM defaults WHERE key IN ('userProperty.tier', 'userId')"
                                              " ORDER BY key DESC"));
    // Only the digest of the address stays.
    EXPECT_EQ("email|" + Output("printf %s someone@example.com | sha256sum | cut -c1-64"),
              Query(data, "SELECT kind, sha256 FROM conversions"));

    const size_t at = first.find("instance=");
    ASSERT_NE(std::string::npos, at) << first;
    // The id runs from after "instance=" (9 characters) up to the next space.
    const std::string id = first.substr(at + 9, first.find(' ', at) - at - 9);
    EXPECT_EQ(36u, id.size()) << id; // a UUID
    EXPECT_TRUE(Contains(first, "instance=" + id + " false")) << first;
    // The next run: configured once again, with the same instance id.
    const std::string second = Output(command);
    // A second run reports the same id, so it is kept in the store between runs.
    EXPECT_TRUE(Contains(second, "instance=" + id)) << second;
}

// Runs in-process on a client over a file in a temporary folder. The client is installed before
// the plugin loads and uninstalled at the end.
TEST(Analytics, WithoutItsPropertyListNothingIsConfiguredAndTheGameIsWarned)
{
    GameFolder data;
    HeadlessGame g;
    // The client's store is a single file in the data folder.
    Kel::KitAnalytics client(data.Path() + "/analytics.sqlite3");
    Zolvin::MAnalyticsClient::Install(&client);
    KelTest::PreloadLinkedPlugin(g, "plugin.firebaseAnalytics", luaopen_plugin_firebaseAnalytics);
    g.Write("main.lua", "a = require 'plugin.firebaseAnalytics'\n");
    ASSERT_TRUE(g.Start());
    std::string log;
    // init without the property list raises no Lua error but logs a warning, and getAppInstanceId
    // does not call its listener.
    EXPECT_EQ("", g.Try("a.init(); a.getAppInstanceId( function() heard = true end )", &log));
    EXPECT_TRUE(Kel::Test::Warned(log, "GoogleService-Info.plist cannot be read")) << log;
    EXPECT_EQ("nil", g.Eval("heard")); // no identifier before the client is configured

    // Configured: one event, and the listener is not held after it; a
    // value that is no listener is refused and held by nothing.
    g.Write("GoogleService-Info.plist", kOptions);
    // The weak-keyed table holds the listener function and the refused table. After two
    // collections it is empty only if the plugin kept neither.
    g.Run("a.init()\n"
          "weak = setmetatable( {}, { __mode = 'k' } )\n"
          "do local f = function( e ) heard = e.id end; weak[f] = true; a.getAppInstanceId( f ) end\n"
          "do local t = {}; weak[t] = true; a.getAppInstanceId( t ) end\n"
          "collectgarbage(); collectgarbage()");
    // By the time heard is read, the listener has run once with a 36-character id.
    EXPECT_EQ(36u, g.Eval("heard").size());
    EXPECT_EQ("nil", g.Eval("next( weak )"));
    // Uninstalls the client, so it is not left installed once the test ends.
    Zolvin::MAnalyticsClient::Install(nullptr);
}

} // namespace
