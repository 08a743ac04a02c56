// The local game service's store through whole runs of the player: what one
// run reports the next run loads, and leaderboards ranked by player and time
// scope over a store a fixture filled with past dates.
#include "tests/Host/GameCenter/GameCenterPlayers.h"

using Kel::Test::GameCenterPlayers;

namespace {

// report( ... ): one "> " line; who( id ): "me" for the local player.
const char kPrelude[] = R"(
gameNetwork = require "gameNetwork"
function report( ... ) print( "> " .. table.concat( { ... }, " " ) ) end
function who( id ) return id == me and "me" or id end
)";

} // namespace

// Both runs play as ann on one data folder. The first (RUN=1) records scores and achievements and
// returns; the second loads them back from the store.
TEST(GameCenterStore, WhatOneRunReportedTheNextRunLoads)
{
    GameCenterPlayers players;
    // The plist declares only leaderboard "hi" and achievement "a1". The run still uses "lo" and
    // "a2".
    players.game.Write("GameCenter.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>leaderboards</key><array><dict><key>category</key><string>hi</string><key>title</key><string>High Scores</string></dict></array>
<key>achievements</key><array><dict><key>identifier</key><string>a1</string><key>title</key><string>First Steps</string>
<key>maximumPoints</key><integer>10</integer><key>hidden</key><true/></dict></array>
</dict></plist>
)");
    players.game.Write("main.lua", std::string(kPrelude) + R"(
gameNetwork.init( "gamecenter", function( e )
    if e.type ~= "init" then return end
    report( "init", tostring( e.data ) )
    gameNetwork.request( "loadLocalPlayer", { listener = function( e ) report( "player", e.data.playerID, e.data.alias ) end } )
    if os.getenv( "RUN" ) == "1" then
        gameNetwork.request( "setHighScore", { localPlayerScore = { category = "hi", value = 9007199254740991 } } )
        gameNetwork.request( "setHighScore", { localPlayerScore = { category = "hi", value = -4 } } )
        gameNetwork.request( "setHighScore", { localPlayerScore = { category = "lo", value = 3 } } )
        gameNetwork.request( "unlockAchievement", { achievement = { identifier = "a1", percentComplete = 40 } } )
        gameNetwork.request( "unlockAchievement", { achievement = { identifier = "a2" } } )
        return
    end
    gameNetwork.request( "loadScores", { leaderboard = { category = "hi" }, listener = function( e )
        for _, s in ipairs( e.data ) do report( "score", s.category, s.rank, s.formattedValue, s.playerID == e.localPlayerScore.playerID and "me" or "?" ) end
    end } )
    gameNetwork.request( "loadAchievements", { listener = function( e )
        for _, a in ipairs( e.data ) do report( "achievement", a.identifier, a.percentComplete, tostring( a.isCompleted ) ) end
    end } )
    gameNetwork.request( "loadAchievementDescriptions", { listener = function( e )
        for _, d in ipairs( e.data ) do report( "description", d.identifier, d.title, d.maximumPoints, tostring( d.isHidden ) ) end
    end } )
    gameNetwork.request( "loadLeaderboardCategories", { listener = function( e )
        for _, c in ipairs( e.data ) do report( "category", c.category, c.title ) end
    end } )
    gameNetwork.request( "loadTurnBasedMatchMaxNumberOfParticipants", { listener = function( e ) report( "participants", e.data ) end } )
end )
)");
    // The first report starts with "init true" and then the player line, whose id begins with
    // "G:".
    const std::string first = GameCenterPlayers::Reported(players.Play("ann", 5, {}, { "RUN=1" }));
    ASSERT_EQ(0u, first.find("init true\nplayer G:")) << first;
    // The first run reports nothing after the player line, so this keeps just that line, ending in
    // ann's alias and a newline.
    const std::string player = first.substr(first.find("player "));
    EXPECT_EQ("ann\n", player.substr(player.size() - 4));

    const std::string second = GameCenterPlayers::Reported(players.Play("ann", 5, {}, { "RUN=2" }));
    // Of ann's two "hi" scores only the best is kept. 9007199254740991, which is 2^53 - 1 and the
    // largest integer a double holds exactly, wins over -4 and comes back unchanged. "lo" is
    // listed as a category titled by its own name. a2, unlocked without a percentage, reads as 100
    // and completed, while a1 at 40 does not. Only a1, from the plist, has a description.
    EXPECT_EQ("init true\n" + player
                  + "score hi 1 9007199254740991 me\n"
                    "achievement a1 40 false\n"
                    "achievement a2 100 true\n"
                    "description a1 First Steps 10 true\n"
                    "category hi High Scores\n"
                    "category lo lo\n"
                    "participants 16\n",
              second);
}

// The first run (FIXTURE=1) only creates the store and the local player "me". The fixture SQL then
// adds other players, friends and dated scores, and the last run asks the eleven questions.
TEST(GameCenterStore, LeaderboardsRankEachPlayersBestInScopeAndRange)
{
    GameCenterPlayers players;
    // Each entry is a player scope, a time scope and an optional range {start, count}. A line gets
    // "(out of turn)" when its answer came before its request returned, or out of the order asked.
    players.game.Write("main.lua", std::string(kPrelude) + R"lua(
local asked = {
    { "Global", "AllTime" }, { "Global", "Week" }, { "Global", "Today" },
    { "FriendsOnly", "AllTime" }, { "FriendsOnly", "Week" }, { "FriendsOnly", "Today" },
    { "Global", "AllTime", { 2, 2 } }, { "Global", "AllTime", { 4, 10 } }, { "Global", "AllTime", { 5, 1 } },
    { "Global", "AllTime", { 0, 3 } }, { "Global", "AllTime", { 1, 101 } },
}
gameNetwork.init( "gamecenter", function( e )
    if e.type ~= "init" then return end
    gameNetwork.request( "loadLocalPlayer", { listener = function( e )
        me = e.data.playerID
        if os.getenv( "FIXTURE" ) then return end
        -- each answer after its request returned, in the order asked
        local heard = 0
        for n, q in ipairs( asked ) do
            local returned = false
            gameNetwork.request( "loadScores", { leaderboard = { category = "hi", playerScope = q[1], timeScope = q[2],
                range = q[3] }, listener = function( e )
                heard = heard + 1
                local ranked = {}
                -- no scores, no data field
                for _, s in ipairs( e.data or {} ) do ranked[#ranked + 1] = who( s.playerID ) .. "=" .. s.rank .. ":" .. s.formattedValue end
                local l = e.localPlayerScore
                report( q[1], q[2], q[3] and table.concat( q[3], "," ) or "-", "|", table.concat( ranked, " " ), "|",
                    l and ( l.rank .. ":" .. l.value ) or "-", ( returned and heard == n ) and "" or "(out of turn)" )
            end } )
            returned = true
        end
    end } )
end )
)lua");
    // This run stops after recording the local player, so the store exists with "me" as an alias
    // before the fixture writes to it.
    players.Play("me", 3, {}, { "FIXTURE=1" });
    // Best scores: me 90 (10 days ago), three 80 (30 days ago), two 70 (2
    // days ago), four 55 (5 days ago); in the last week: two 70, four 55,
    // me 50 (an hour ago), three 40 (2 hours ago); today: two 60, me 50,
    // three 40. Two is my friend; four is only a friend of three.
    players.Store(R"(
INSERT INTO players (id, alias) VALUES ('G:2', 'two'), ('G:3', 'three'), ('G:4', 'four');
INSERT INTO friends (player, friend) SELECT id, 'G:2' FROM players WHERE alias = 'me';
INSERT INTO friends (player, friend) VALUES ('G:3', 'G:4');
INSERT INTO scores (player, category, value, date)
  SELECT id, 'hi', 50, strftime('%s', 'now') - 3600 FROM players WHERE alias = 'me' UNION ALL
  SELECT id, 'hi', 90, strftime('%s', 'now') - 10 * 86400 FROM players WHERE alias = 'me';
INSERT INTO scores (player, category, value, date) VALUES
  ('G:2', 'hi', 70, strftime('%s', 'now') - 2 * 86400), ('G:2', 'hi', 60, strftime('%s', 'now') - 3600),
  ('G:3', 'hi', 80, strftime('%s', 'now') - 30 * 86400), ('G:3', 'hi', 40, strftime('%s', 'now') - 7200),
  ('G:4', 'hi', 55, strftime('%s', 'now') - 5 * 86400), ('G:4', 'lo', 99, strftime('%s', 'now'));
)");
    const std::string output = players.Play("me", 5);
    // Global AllTime ranks each player's best: me 90, three 80, two 70, four 55. The week drops
    // me's 90 (10 days old) and three's 80, so me ranks by 50. FriendsOnly keeps me and two, since
    // four is a friend of three only. Range {2, 2} gives ranks 2 and 3, {4, 10} only rank 4, and
    // {5, 1} lies past the end and comes back empty. The local score stays 1:90 whatever the
    // range. Four's "lo" 99 never shows, since only "hi" is asked.
    EXPECT_EQ("Global AllTime - | me=1:90 G:3=2:80 G:2=3:70 G:4=4:55 | 1:90 \n"
              "Global Week - | G:2=1:70 G:4=2:55 me=3:50 G:3=4:40 | 3:50 \n"
              "Global Today - | G:2=1:60 me=2:50 G:3=3:40 | 2:50 \n"
              "FriendsOnly AllTime - | me=1:90 G:2=2:70 | 1:90 \n"
              "FriendsOnly Week - | G:2=1:70 me=2:50 | 2:50 \n"
              "FriendsOnly Today - | G:2=1:60 me=2:50 | 2:50 \n"
              "Global AllTime 2,2 | G:3=2:80 G:2=3:70 | 1:90 \n"
              "Global AllTime 4,10 | G:4=4:55 | 1:90 \n"
              "Global AllTime 5,1 |  | 1:90 \n"
              // ranges the service cannot serve: the first 25
              "Global AllTime 0,3 | me=1:90 G:3=2:80 G:2=3:70 G:4=4:55 | 1:90 \n"
              "Global AllTime 1,101 | me=1:90 G:3=2:80 G:2=3:70 G:4=4:55 | 1:90 \n",
              GameCenterPlayers::Reported(output));
    // The two ranges the service cannot serve, {0, 3} and {1, 101}, each log this error once and
    // fall back to the first 25, which here are all four players.
    EXPECT_EQ(2u, KelTest::Count(output, "Error: gameNetwork/Game Center Leaderboard must have an array of exactly 2 "
                                         "elements for the key 'range'"))
        << output;
}
