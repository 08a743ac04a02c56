// plugin.applovinMax in the player over its local test ads: full-screen
// ads closed through the event script, banners in screenshots, and the
// load counts kept for the next run.
#include "tests/Plugins/LinkedPluginState.h"

#include "tests/Support/GameFolder.h"
#include "tests/Support/HeadlessGame.h"
#include "tests/Support/PngPixels.h"
#include "tests/Support/RunZolvin.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Kel::Test::GameFolder;
using Kel::Test::Output;

// Runs the player headless for the given number of frames. XDG_DATA_HOME points at data, so the
// game's stores land in that folder and persist between runs that share it. KEL_ZOLVIN must be a
// string literal, because it is joined to its neighbours at compile time. stderr is merged into
// the text returned, and timeout caps a run at 120 seconds.
std::string Play(const GameFolder& data, const GameFolder& game, int frames, const std::string& extra = "")
{
    return Output("env XDG_DATA_HOME=" + data.Path() + " timeout 120 " KEL_ZOLVIN " --headless --frames "
                  + std::to_string(frames) + " " + extra + " " + game.Path() + " 2>&1");
}

// The events' phases and types in the order printed, one line each.
std::string Lines(const std::string& output, const std::string& first)
{
    std::string lines;
    for (size_t at = output.find(first); at != std::string::npos; at = output.find(first, at + 1))
    {
        // A match counts only at the start of the output or right after a newline, so the same
        // text inside a line is skipped.
        if (at == 0 || '\n' == output[at - 1])
        {
            // On a last line without a newline, find gives npos and the length wraps to a huge
            // count, which substr cuts at the end of the output, so that line is kept whole.
            lines += output.substr(at, output.find('\n', at) + 1 - at);
        }
    }
    return lines;
}

TEST(LocalAds, FullScreenAdsShowUntilClosedAndTheRewardedOneLoadsAgain)
{
    GameFolder data, game;
    game.Write("main.lua",
               "local ads = require 'plugin.applovinMax'\n"
               "local shown = {}\n"
               "local function listener( e )\n"
               "    print( 'event', e.phase, tostring( e.type ), tostring( e.isError ), e.provider )\n"
               "    if e.phase == 'init' then\n"
               "        ads.load( 'interstitial', { iOSUnitId = 'local-inter' } )\n"
               "        ads.load( 'rewardedVideo', { iOSUnitId = 'local-reward' } )\n"
               "        print( 'returned load' )\n"
               "    elseif e.phase == 'loaded' and not shown[e.type] and e.type == 'interstitial' then\n"
               "        shown[e.type] = true\n"
               "        ads.show( 'interstitial' )\n"
               "        print( 'returned show', tostring( ads.isLoaded( 'interstitial' ) ) )\n"
               "    elseif e.phase == 'hidden' and e.type == 'interstitial' then\n"
               "        shown.rewardedVideo = true\n"
               "        ads.show( 'rewardedVideo', { placement = 'bonus' } )\n"
               "    elseif e.phase == 'userReceivedReward' then\n"
               "        print( 'reward', e.data.amount, e.data.label )\n"
               "    end\n"
               "end\n"
               "ads.init( listener, { sdkKey = 'local-sdk-key' } )\n"
               "print( 'returned init' )\n");
    game.Write("events.txt", "1 alert 1\n1.5 alert 1\n");
    const std::string events = " --events " + game.Path() + "/events.txt";
    const std::string first = Play(data, game, 75, events);
    // The rewarded video is loaded twice: once after init, and again after it was hidden, as the
    // last line shows.
    EXPECT_EQ("event\tinit\tnil\tfalse\tapplovinMax\n"
              "event\tloaded\tinterstitial\tfalse\tapplovinMax\n"
              "event\tloaded\trewardedVideo\tfalse\tapplovinMax\n"
              "event\tdisplayed\tinterstitial\tfalse\tapplovinMax\n"
              "event\timpressionData\tinterstitial\tfalse\tapplovinMax\n"
              "event\thidden\tinterstitial\tfalse\tapplovinMax\n"
              "event\tdisplayed\trewardedVideo\tfalse\tapplovinMax\n"
              "event\timpressionData\trewardedVideo\tfalse\tapplovinMax\n"
              "event\tplaybackBegan\trewardedVideo\tfalse\tapplovinMax\n"
              "event\tplaybackEnded\trewardedVideo\tfalse\tapplovinMax\n"
              "event\tuserReceivedReward\trewardedVideo\tfalse\tapplovinMax\n"
              "event\thidden\trewardedVideo\tfalse\tapplovinMax\n"
              "event\tloaded\trewardedVideo\tfalse\tapplovinMax\n",
              Lines(first, "event\t"))
        << first;
    // Each event is printed after the call that caused it has returned: init, load and show all
    // print before their first event.
    EXPECT_LT(first.find("returned init"), first.find("event\tinit")) << first;
    EXPECT_LT(first.find("returned load"), first.find("event\tloaded")) << first;
    // Right after show, the interstitial no longer reports as loaded.
    EXPECT_LT(first.find("returned show\tfalse"), first.find("event\tdisplayed")) << first;
    EXPECT_TRUE(Kel::Test::Contains(first, "reward\t1\tcoin")) << first;
    EXPECT_FALSE(Kel::Test::Contains(first, "local-sdk-key")) << first;

    // The successful loads are counted for the game, across runs.
    const std::string query = "sqlite3 \"$(ls -d " + data.Path()
                              + "/zolvin/*/)Library/Preferences/preferences.sqlite3\" \"SELECT key, value FROM"
                                " defaults WHERE key IN ('interstitial', 'rewardedVideo') ORDER BY key\" 2>&1";
    // One run stores one successful interstitial load and two rewarded ones; ls -d expands to the
    // game's single folder under zolvin.
    EXPECT_EQ("interstitial|1\nrewardedVideo|2\n", Output(query));
    Play(data, game, 75, events);
    // A second run on the same data folder adds to the stored counts, giving 2 and 4.
    EXPECT_EQ("interstitial|2\nrewardedVideo|4\n", Output(query));
}

TEST(LocalAds, BannersSitWhereTheGameAsks)
{
    const uint32_t kBanner = 0xff7f00;
    struct Case
    {
        const char* y;
        int top;
    };
    // The default surface: 320 x 480 pixels, one content unit a point.
    for (const Case& c : { Case{ "nil", 0 }, Case{ "'top'", 0 }, Case{ "'center'", 215 }, Case{ "'bottom'", 430 },
                           Case{ "100", 100 }, Case{ "470", 430 } })
    {
        // Each case gets fresh folders, so no stored state passes between cases. The bottom is 480
        // - 50 = 430 and center is (480 - 50) / 2 = 215; 470 would put the banner's 50 rows past
        // 480, so it is moved to 430 with a warning.
        GameFolder data, game;
        game.Write("main.lua",
                   "local ads = require 'plugin.applovinMax'\n"
                   "local y = " + std::string(c.y) + "\n"
                   "ads.init( function( e )\n"
                   "    if e.phase == 'init' then ads.load( 'banner', { iOSUnitId = 'b' } )\n"
                   "    elseif e.phase == 'loaded' then ads.show( 'banner', y and { y = y } or nil )\n"
                   "    elseif e.phase == 'displayed' then print( 'shown' ) end\n"
                   "end, { sdkKey = 'k' } )\n");
        const std::string shot = game.Path() + "/shot.png";
        const std::string output = Play(data, game, 20, "--screenshot " + shot);
        ASSERT_TRUE(Kel::Test::Contains(output, "shown")) << output;
        Kel::Test::PngPixels png;
        ASSERT_TRUE(png.Read(shot)) << output;
        ASSERT_EQ(320, png.width);
        // Row top + 25 is the middle of the banner's 50 rows.
        const uint32_t inside = png.At(160, c.top + 25);
        // The shift drops the low 8 bits, which the next line requires to be zero; the remaining
        // bits may differ from kBanner's by one.
        EXPECT_NEAR((int)(kBanner >> 8), (int)(inside >> 8), 1) << c.y; // red and green, blue
        EXPECT_EQ(0u, inside & 0xff) << c.y;
        // The banner spans the full width: both edge columns on its first and last rows, top and
        // top + 49, match the middle.
        for (int x : { 0, 319 })
        {
            EXPECT_EQ(png.At(x, c.top), inside) << c.y;
            EXPECT_EQ(png.At(x, c.top + 49), inside) << c.y;
        }
        // The row just above and the row at top + 50 differ from the middle, so the banner is
        // exactly 50 rows high.
        EXPECT_NE(inside, png.At(160, c.top - 1)) << c.y;
        EXPECT_NE(inside, png.At(160, c.top + 50)) << c.y;
        EXPECT_EQ(std::string(c.y) == "470", Kel::Test::Contains(output, "WARNING: ") && Kel::Test::Contains(
            output, "Banner y position off screen. Adjusting position.")) << output;
    }
}

} // namespace
