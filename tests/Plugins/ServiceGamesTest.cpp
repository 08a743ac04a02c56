// Games run by the zolvin player over its own service clients, each case
// checking what the game, or the service behind the plugin, is left with:
// crash reports recorded before the client was configured, match commands
// for a match the game service never had, the buttons of the social
// plugin's configuration alert, numbers in an analytics event's JSON, and
// notification times that are no time.
#include "tests/Support/GameFolder.h"
#include "tests/Support/HeadlessGame.h"
#include "tests/Support/RunZolvin.h"

#include "tests/Plugins/LinkedPluginState.h"

#include <gtest/gtest.h>

#include <chrono>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

using Kel::Test::Contains;
using Kel::Test::GameFolder;
using Kel::Test::Output;

// What a run left: its output and exit status, and where its files are.
struct ServiceRun
{
    std::string output;
    int status = -1;
    const GameFolder* data = nullptr; // XDG_DATA_HOME of the run
    std::string opened;               // what the desktop's opener was given

    // The game's home folder under the data folder (one game a run).
    std::string Home() const
    {
        const std::string homes = data->Path() + "/zolvin";
        std::string home;
        if (DIR* dir = opendir(homes.c_str()))
        {
            while (const dirent* entry = readdir(dir))
            {
                if ('.' != entry->d_name[0])
                {
                    home = homes + "/" + entry->d_name;
                }
            }
            closedir(dir);
        }
        return home;
    }

    // The texts of the crash reports whose names begin with prefix.
    std::vector<std::string> Reports(const std::string& prefix) const
    {
        std::vector<std::string> found;
        const std::string folder = Home() + "/Library/Application Support/CrashReports";
        if (DIR* dir = opendir(folder.c_str()))
        {
            while (const dirent* entry = readdir(dir))
            {
                if (0 == std::string(entry->d_name).compare(0, prefix.size(), prefix))
                {
                    std::ifstream in(folder + "/" + entry->d_name);
                    std::stringstream text;
                    text << in.rdbuf();
                    found.push_back(text.str());
                }
            }
            closedir(dir);
        }
        return found;
    }

    // The rows of a query on the analytics store, "|" between columns.
    std::string Analytics(const std::string& sql) const
    {
        return Output("sqlite3 '" + Home() + "/Library/Application Support/analytics.sqlite3' \"" + sql + "\" 2>&1");
    }

    // The game's report lines (those that begin with "> "), the marker left out.
    std::string Reported() const
    {
        std::istringstream lines(output);
        std::string line, reported;
        while (std::getline(lines, line))
        {
            if (0 == line.compare(0, 2, "> "))
            {
                reported += line.substr(2) + "\n";
            }
        }
        return reported;
    }
};

struct ServiceCase
{
    const char* name;
    std::map<std::string, std::string> files; // of the game's folder
    std::string events;                       // the event script, when any
    int frames;
    int openerPolls;                          // 50 ms each: the opener may run after the player
    std::function<void(const ServiceRun&)> check;
};

const char kNoAppId[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict></dict></plist>\n";

const char kAnalyticsOptions[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<plist version=\"1.0\"><dict><key>GOOGLE_APP_ID</key><string>1:123:ios:abc</string></dict></plist>\n";

// An error recorded, then one raised, in the game's first lines: both
// before the turn of the main loop in which init configures the client.
const char kEarlyErrors[] = "crash = require 'plugin.firebaseCrashlytics'\n"
                            "crash.init()\n"
                            "crash.setStringValue( 'level', 'cellar' )\n"
                            "crash.addLog( 'before' )\n"
                            "crash.recordError( 'early', 3 )\n"
                            "crash.addLog( 'after' )\n"
                            "local door = nil\n"
                            "door.open = true\n";

void ExpectEarlyReports(const ServiceRun& run)
{
    const std::vector<std::string> errors = run.Reports("error-");
    ASSERT_EQ(1u, errors.size()) << run.output;
    // As things stood when it was recorded.
    for (const char* part : { "code: 3\n", "description: early\n", "level = cellar\n", "  before\n" })
    {
        EXPECT_TRUE(Contains(errors[0], part)) << part << "\n" << errors[0];
    }
    EXPECT_FALSE(Contains(errors[0], "after")) << errors[0];
    const std::vector<std::string> models = run.Reports("exception-");
    ASSERT_EQ(1u, models.size()) << run.output;
    for (const char* part : { "name: main.lua\n", "reason:  attempt to index local 'door' (a nil value)\n",
                              "door main.lua:8\n", "  after\n" })
    {
        EXPECT_TRUE(Contains(models[0], part)) << part << "\n" << models[0];
    }
}

// Match commands for a match the local game service never had: nothing
// happens, whatever else the options hold, and no event follows.
const char kUnknownMatch[] = R"lua(
gameNetwork = require "gameNetwork"
gameNetwork.init( "gamecenter", function( e )
    if e.type ~= "init" then return end
    local function heard( e ) print( "> heard " .. tostring( e.type ) ) end
    local commands = {
        { "endMatch", { matchID = "unknown", data = "x", listener = heard } },
        { "endMatch", { matchID = "unknown", data = "x", outcome = "won", listener = heard } },
        { "endTurn", { matchID = "unknown", data = "x", listener = heard } },
        { "endTurn", { matchID = "unknown", data = "x", nextParticipant = { "nobody" }, listener = heard } },
        { "quitMatch", { matchID = "unknown", data = "x", outcome = "quit", nextParticipant = { 5 }, listener = heard } },
        { "removeMatch", { matchID = "unknown", listener = heard } },
        { "loadCurrentPlayer", { matchID = "unknown", listener = heard } },
    }
    for _, c in ipairs( commands ) do
        local ok, message = pcall( gameNetwork.request, c[1], c[2] )
        print( "> " .. c[1] .. " " .. tostring( ok ) .. ( message and ( " " .. message ) or "" ) )
    end
end )
)lua";

// Times that are no time are refused at the caller's line, saying why.
const char kNoTimes[] = R"lua(
local notifications = require "plugin.notifications.v2"
for _, time in ipairs{ 0/0, 1/0, -1/0, "soon" } do
    local ok, message = pcall( function() local handle = notifications.scheduleNotification( time ) end )
    print( "> " .. tostring( ok ) .. " " .. message:gsub( "^[^:]*/", "" ) )
end
)lua";

const char kEventNumbers[] = R"lua(
local analytics = require "plugin.firebaseAnalytics"
analytics.init()
analytics.logEvent( "scores", { [10] = "ten", count = 10, ratio = 0.1, million = 1e6, neg = -250,
                                big = 2^53, tiny = 1e-7, third = 1/3 } )
analytics.logImpressionData( "max", { value = 100, currency = "EUR" } )
)lua";

TEST(ServiceGames, WhatGamesAndTheirServicesSee)
{
    // Every run finds a recording desktop opener first on PATH.
    GameFolder bin;
    const std::string record = bin.Path() + "/opened";
    bin.Write("xdg-open", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + record + "'; done\n");
    ASSERT_EQ(0, chmod((bin.Path() + "/xdg-open").c_str(), 0755));

    const ServiceCase kCases[] = {
        { "crash reports of the game's first lines, in a run that goes on",
          { { "main.lua", kEarlyErrors } }, "", 5, 0, ExpectEarlyReports },
        { "crash reports of the game's first lines, in a run that ends before the client is configured",
          { { "main.lua", kEarlyErrors } }, "", 1, 0, ExpectEarlyReports },
        { "crash reports of an error that ends the game at once",
          { { "main.lua", kEarlyErrors }, { "config.lua", "application = { content = { exitOnError = true } }\n" } },
          "", 5, 0, ExpectEarlyReports },

        { "match commands for an unknown match", { { "main.lua", kUnknownMatch } }, "", 20, 0,
          [](const ServiceRun& run) {
              EXPECT_EQ("endMatch true\nendMatch true\nendTurn true\nendTurn true\nquitMatch true\n"
                        "removeMatch true\nloadCurrentPlayer true\n",
                        run.Reported())
                  << run.output;
          } },

        // The alert's buttons count from 1 in the event script: "Cancel",
        // "Get App ID", "Integrate in Zolvin". Every answer ends the run
        // with a failure, the game having no app id. Off screen the page a
        // button opens is named, and the opener is not started.
        { "the configuration alert's Cancel", { { "main.lua", "require 'plugin.facebook.v4a'\n" },
                                                { "Info.plist", kNoAppId } },
          "0.5 alert 1\n", 30, 20,
          [](const ServiceRun& run) {
              EXPECT_EQ(1, run.status) << run.output;
              EXPECT_EQ("", run.opened) << run.output;
          } },
        { "the configuration alert's Get App ID", { { "main.lua", "require 'plugin.facebook.v4a'\n" },
                                                    { "Info.plist", kNoAppId } },
          "0.5 alert 2\n", 30, 20,
          [](const ServiceRun& run) {
              EXPECT_EQ(1, run.status) << run.output;
              EXPECT_TRUE(Contains(run.output, "Off screen, not opening URL: https://developers.facebook.com/apps/\n"))
                  << run.output;
              EXPECT_EQ("", run.opened) << run.output;
          } },
        { "the configuration alert's Integrate", { { "main.lua", "require 'plugin.facebook.v4a'\n" },
                                                   { "Info.plist", kNoAppId } },
          "0.5 alert 3\n", 30, 20,
          [](const ServiceRun& run) {
              EXPECT_EQ(1, run.status) << run.output;
              EXPECT_TRUE(Contains(run.output, "Off screen, not opening URL: "
                                               "https://developers.facebook.com/docs/ios/getting-started/\n"))
                  << run.output;
              EXPECT_EQ("", run.opened) << run.output;
          } },

        { "numbers of an analytics event's parameters",
          { { "main.lua", kEventNumbers }, { "GoogleService-Info.plist", kAnalyticsOptions } }, "", 3, 0,
          [](const ServiceRun& run) {
              const std::string scores = run.Analytics("SELECT json_valid(parameters), parameters FROM events"
                                                       " WHERE name = 'scores'");
              EXPECT_EQ(0u, scores.find("1|")) << scores;
              for (const char* part : { "\"10\":\"ten\"", "\"count\":10", "\"ratio\":0.1", "\"million\":1000000",
                                        "\"neg\":-250", "\"big\":9007199254740992", "\"tiny\":1e-07",
                                        "\"third\":0.3333333333333333" })
              {
                  EXPECT_TRUE(Contains(scores, part)) << part << "\n" << scores;
              }
              const std::string impression = run.Analytics("SELECT parameters FROM events"
                                                           " WHERE name = 'ad_impression'");
              EXPECT_TRUE(Contains(impression, "\"value\":100")) << impression;
          } },

        { "notification times that are no time", { { "main.lua", kNoTimes } }, "", 2, 0,
          [](const ServiceRun& run) {
              EXPECT_EQ("false main.lua:4: bad argument #1 to 'scheduleNotification' (number is not a valid time (nan))\n"
                        "false main.lua:4: bad argument #1 to 'scheduleNotification' (number is not a valid time (inf))\n"
                        "false main.lua:4: bad argument #1 to 'scheduleNotification' (number is not a valid time (-inf))\n"
                        "false main.lua:4: bad argument #1 to 'scheduleNotification' (number or table expected, got "
                        "string)\n",
                        run.Reported())
                  << run.output;
          } },
    };

    for (const ServiceCase& c : kCases)
    {
        SCOPED_TRACE(c.name);
        GameFolder game, data;
        for (const auto& file : c.files)
        {
            game.Write(file.first, file.second);
        }
        std::string options = "--headless --frames " + std::to_string(c.frames);
        if (!c.events.empty())
        {
            game.Write("events.txt", c.events);
            options += " --events " + game.Path() + "/events.txt";
        }
        unlink(record.c_str());
        ServiceRun run;
        run.data = &data;
        run.output = Output("env PATH=" + bin.Path() + ":\"$PATH\" XDG_DATA_HOME=" + data.Path()
                            + " ZOLVIN_GAMECENTER_PLAYER=me timeout 120 " KEL_ZOLVIN " " + options + " " + game.Path()
                            + " 2>&1; echo \"exit=$?\"");
        const size_t at = run.output.rfind("exit=");
        run.status = std::string::npos == at ? -1 : atoi(run.output.c_str() + at + 5);
        // The opener was started by the player and may finish after it.
        for (int i = 0; i < c.openerPolls; ++i)
        {
            std::ifstream in(record);
            run.opened.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            if (!run.opened.empty())
            {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        c.check(run);
    }
}

} // namespace
