// plugin.att and plugin.advertisingId in the player: the prompt answered
// through the event script, what the game reads before and after, and what
// the next run remembers.
#include "tests/Support/GameFolder.h"
#include "tests/Support/HeadlessGame.h"
#include "tests/Support/RunZolvin.h"

#include "tests/Plugins/LinkedPluginState.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <vector>

namespace {

using Kel::Test::Output;

using Kel::Test::Contains;
using Kel::Test::GameFolder;

// The game prints a line labelled before with five fields: the status, the identifier, whether
// tracking is enabled, whether plugin.att's identifier equals plugin.advertisingId's, and a field
// plugin.att lacks. It then calls request with no argument, then with a table, and last with a
// listener. Only the listener prints, so the tests expect one answer line.
const char kGame[] =
    "local att = require 'plugin.att'\n"
    "local ad = require 'plugin.advertisingId'\n"
    "print( 'before', att.status, ad.getAdvertisingId(), tostring( ad.isTrackingEnabled() ),"
    " tostring( att.getAdId() == ad.getAdvertisingId() ), tostring( att.somethingElse ) )\n"
    "att.request()\n"
    "att.request( { notAtt = true } )\n"
    "att.request( function( e )\n"
    "    print( 'answer', e.name, e.status, att.status, ad.getAdvertisingId(), tostring( ad.isTrackingEnabled() ) )\n"
    "end )\n"
    "print( 'returned' )\n";

// The words of the output line that starts with the word, tab-separated.
std::vector<std::string> Line(const std::string& output, const std::string& first)
{
    // Takes the first occurrence of the word followed by a tab and splits the rest of that line at
    // tabs, label included; a missing word gives an empty vector. When no newline follows, find
    // returns npos and substr takes everything to the end.
    std::vector<std::string> words;
    const size_t at = output.find(first + "\t");
    if (at == std::string::npos)
    {
        return words;
    }
    std::stringstream line(output.substr(at, output.find('\n', at) - at));
    std::string word;
    while (std::getline(line, word, '\t'))
    {
        words.push_back(word);
    }
    return words;
}

// Runs the player headless for 60 frames on the game folder, replaying the events file, with
// XDG_DATA_HOME pointing into data. Whatever the player keeps between runs lands there, so runs
// that share a data folder share the stored answer and identifier. stderr is merged into the
// returned text, and timeout ends a run that hangs.
std::string Play(const GameFolder& data, const GameFolder& game, const std::string& events)
{
    game.Write("events.txt", events);
    return Output("env XDG_DATA_HOME=" + data.Path() + " timeout 120 " KEL_ZOLVIN " --headless --frames 60 --events "
                  + game.Path() + "/events.txt " + game.Path() + " 2>&1");
}

// The identifier the game is expected to read while tracking is not allowed.
const char kZeros[] = "00000000-0000-0000-0000-000000000000";

TEST(TrackingPermission, TheUsersAnswerIsReportedAfterTheRequestAndKeptAcrossRuns)
{
    struct Case
    {
        const char* button;
        const char* status;
        bool tracked;
    };
    // Button 1 of the alert is expected to deny and button 2 to allow. Each case takes fresh
    // folders, so its first run starts with no stored answer.
    for (const Case& c : { Case{ "1", "denied", false }, Case{ "2", "authorized", true } })
    {
        GameFolder data, game;
        game.Write("Info.plist", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                                 "<key>NSUserTrackingUsageDescription</key><string>To show fitting ads.</string>"
                                 "</dict></plist>\n");
        game.Write("main.lua", kGame);
        // Only this first run presses a button, through the events file.
        const std::string first = Play(data, game, std::string("1 alert ") + c.button + "\n");
        const std::vector<std::string> before = Line(first, "before");
        // Six words: the label and the five printed fields.
        ASSERT_EQ(6u, before.size()) << first;
        EXPECT_EQ("notDetermined", before[1]);
        EXPECT_EQ(kZeros, before[2]); // nothing is given before the user allows it
        EXPECT_EQ("false", before[3]);
        EXPECT_EQ("true", before[4]);
        EXPECT_EQ("nil", before[5]);
        // The answer comes after request returned, once, to the listener.
        ASSERT_NE(std::string::npos, first.find("returned")) << first;
        // The listener's line must come after returned, so the answer is delivered later and not
        // from inside request.
        EXPECT_LT(first.find("returned"), first.find("answer\t")) << first;
        EXPECT_EQ(1u, Kel::Test::Count(first, "answer\t")) << first;
        const std::vector<std::string> answer = Line(first, "answer");
        ASSERT_EQ(6u, answer.size()) << first;
        EXPECT_EQ("att", answer[1]);
        EXPECT_EQ(c.status, answer[2]);
        EXPECT_EQ(c.status, answer[3]);
        EXPECT_EQ(c.tracked ? "true" : "false", answer[5]);
        if (c.tracked)
        {
            // 36 characters is the textual form of such an identifier: 32 hex digits and four
            // hyphens.
            EXPECT_EQ(36u, answer[4].size());
            EXPECT_NE(kZeros, answer[4]);
        }
        else
        {
            EXPECT_EQ(kZeros, answer[4]);
        }

        // The next run: no prompt (no button is pressed), the same answer at
        // once, the same identifier.
        const std::string second = Play(data, game, "");
        // The shared data folder carries the first run's answer, so the status and identifier are
        // known before any request. The listener still gets its answer only after request returns.
        EXPECT_EQ(c.status, Line(second, "before").at(1)) << second;
        EXPECT_EQ(answer[4], Line(second, "before").at(2)) << second;
        EXPECT_EQ(c.status, Line(second, "answer").at(2)) << second;
        EXPECT_LT(second.find("returned"), second.find("answer\t")) << second;
    }
}

// Two games share one data folder and both allow tracking, so the identifier each reads must be
// the same.
TEST(TrackingPermission, OneIdentifierServesEveryGameOfTheUser)
{
    GameFolder data, first, second;
    for (const GameFolder* game : { &first, &second })
    {
        game->Write("main.lua", kGame);
    }
    const std::string a = Play(data, first, "1 alert 2\n");
    const std::string b = Play(data, second, "1 alert 2\n");
    ASSERT_EQ(6u, Line(a, "answer").size()) << a;
    ASSERT_EQ(6u, Line(b, "answer").size()) << b;
    EXPECT_EQ(Line(a, "answer")[4], Line(b, "answer")[4]);
}

} // namespace
