// The player ends while the local game service still works on a game's
// requests: what was under way is dropped, nothing runs after the game is
// gone. Run in a KEL_SANITIZE build, the player is checked for memory
// errors too.
#include "tests/Host/GameCenter/GameCenterPlayers.h"

#include <csignal>

using Kel::Test::GameCenterPlayers;

namespace {

// Every frame asks for a batch of work; the listeners count what came.
const char kBusyGame[] = R"lua(
gameNetwork = require "gameNetwork"
local me
local asked, heard = 0, 0
local function count() heard = heard + 1 end
gameNetwork.init( "gamecenter", function( e )
    if e.type == "init" then
        gameNetwork.request( "loadLocalPlayer", { listener = function( e ) me = e.data.playerID end } )
    end
end )
Runtime:addEventListener( "enterFrame", function()
    if not me then return end
    for i = 1, 10 do
        gameNetwork.request( "setHighScore", { localPlayerScore = { category = "hi", value = i }, listener = count } )
        gameNetwork.request( "loadScores", { leaderboard = { category = "hi" }, listener = count } )
        gameNetwork.request( "loadPlayerPhoto", { playerID = me, size = "Normal", listener = count } )
        gameNetwork.request( "createMatch", { listener = count } )
        gameNetwork.request( "unlockAchievement", "a" .. i, count )
        asked = asked + 5
    end
    print( "> asked " .. asked .. " heard " .. heard )
end )
)lua";

// The GL driver that EGL loads leaves blocks behind that the leak checker
// cannot name, so a sanitized player is checked for memory errors only.
const char kSanitizerOptions[] = "ASAN_OPTIONS=detect_leaks=0";

} // namespace

TEST(GameCenterTeardown, ThePlayerEndsCleanlyWithRequestsUnderWay)
{
    GameCenterPlayers players;
    players.game.Write("main.lua", kBusyGame);

    // On the stepped clock the last frame's requests are still under way
    // when the game is closed.
    const std::string stepped = players.Play("me", 6, {}, { kSanitizerOptions });
    EXPECT_NE(std::string::npos, stepped.find("> asked 250 heard 200\n")) << stepped;
    EXPECT_EQ(std::string::npos, stepped.find("ERROR")) << stepped;

    // In real time, ended by a signal amid the work.
    std::unique_ptr<KelTest::Background> run = players.Start("me", {}, { kSanitizerOptions });
    EXPECT_TRUE(run->WaitForCount("> asked", 5, 60)) << run->Output();
    EXPECT_EQ(0, run->Stop(SIGTERM, 60)) << run->Output();
    EXPECT_EQ(std::string::npos, run->Output().find("ERROR")) << run->Output();
}
