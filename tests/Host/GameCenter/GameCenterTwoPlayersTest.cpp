// Two players, two processes, one store: a turn-based match played through
// the turn events each process hears from the other.
#include "tests/Host/GameCenter/GameCenterPlayers.h"

#include <csignal>

using Kel::Test::GameCenterPlayers;

namespace {

// ann creates a match inviting OTHER (bob); each player, on its turn,
// adds a zero byte and the data's length and passes the turn; the player
// who finds 8 bytes or more ends the match as the winner. Every line is the
// match as the event gave it: who has the turn, status, data in hex, and
// each slot.
const char kMatchGame[] = R"lua(
gameNetwork = require "gameNetwork"
local role, other = os.getenv( "ROLE" ), os.getenv( "OTHER" )
local me
local function hex( s ) return ( s:gsub( ".", function( c ) return string.format( "%02x", c:byte() ) end ) ) end
local function report( ... ) print( role .. "> " .. table.concat( { ... }, " " ) ) end
local function who( id ) return id == me and "me" or id == other and "other" or tostring( id ) end
local function described( m )
    local slots = {}
    for _, p in ipairs( m.participants ) do
        slots[#slots + 1] = p.index .. ":" .. who( p.playerID ) .. "/" .. p.status .. "/" .. p.outcome
    end
    return "current=" .. who( m.currentParticipant.playerID ) .. " " .. m.status .. " data=" .. hex( m.data ) .. " "
        .. table.concat( slots, "," )
end
local function play( m )
    local data = m.data .. string.char( 0, #m.data )
    if #m.data >= 8 then
        gameNetwork.request( "endMatch", { matchID = m.matchID, data = data, outcome = { [me] = "won", [other] = "lost" },
            listener = function()
                gameNetwork.request( "loadMatchData", { matchID = m.matchID,
                    listener = function( e ) report( "ended", described( e.data ) ) end } )
            end } )
    else
        gameNetwork.request( "endTurn", { matchID = m.matchID, data = data, nextParticipant = { other } } )
    end
end
gameNetwork.init( "gamecenter", function( e )
    if e.type ~= "init" then return end
    gameNetwork.request( "loadLocalPlayer", { listener = function( e )
        me = e.data.playerID
        report( "player", me )
        gameNetwork.request( "setEventListener", { listener = function( e )
            if e.type == "invitationReceived" then
                other = other or e.data[1]
                report( "invited by", who( e.data[1] ) )
            elseif e.type == "playerTurn" then
                report( "turn", described( e.data ) )
                play( e.data )
            elseif e.type == "matchEnded" then
                report( "matchEnded", described( e.data ) )
            end
        end } )
        if other then
            gameNetwork.request( "createMatch", { playerIDs = { other }, minPlayers = 2, maxPlayers = 2,
                listener = function( e ) report( "created", described( e.data ) ) play( e.data ) end } )
        end
    end } )
end )
)lua";

} // namespace

// Three runs share one store: a stepped run of bob that only learns his player ID, then bob and
// ann in the background. Only ann is given bob's ID in OTHER, so she alone creates the match, and
// each side then plays its turns from the playerTurn events the other's endTurn gives it.
TEST(GameCenterTwoPlayers, AMatchIsPlayedTurnByTurnAcrossProcesses)
{
    GameCenterPlayers players;
    players.game.Write("main.lua", kMatchGame);
    // bob's first run makes him a player of the store.
    const std::string first = GameCenterPlayers::Reported(players.Play("bob", 3, {}, { "ROLE=bob" }), "bob> ");
    // Reported keeps only bob's lines, with the prefix cut off. With no OTHER set bob creates no
    // match, so his player line is the only one.
    ASSERT_EQ(0u, first.find("player G:")) << first;
    // Drops "player " (7 characters) and the final newline: for "player G:x\n", size 11, substr(7,
    // 3) gives "G:x".
    const std::string bob = first.substr(7, first.size() - 8);

    std::unique_ptr<KelTest::Background> bobRun = players.Start("bob", {}, { "ROLE=bob" });
    // ann is started only after bob has printed his player line, so his process is up and has its
    // player before her invitation is made.
    ASSERT_TRUE(bobRun->WaitFor("bob> player", 60)) << bobRun->Output();
    std::unique_ptr<KelTest::Background> annRun = players.Start("ann", {}, { "ROLE=ann", "OTHER=" + bob });
    EXPECT_TRUE(annRun->WaitFor("ann> ended", 60)) << annRun->Output();
    EXPECT_TRUE(bobRun->WaitFor("bob> matchEnded", 60)) << bobRun->Output();
    EXPECT_EQ(0, annRun->Stop(SIGTERM, 30));
    EXPECT_EQ(0, bobRun->Stop(SIGTERM, 30));

    const std::string ann = GameCenterPlayers::Reported(annRun->Output(), "ann> ");
    // ann's first reported line holds her own ID, which the test never learns, so it is cut off.
    // Each turn adds a zero byte and the old length: ann 0000, bob 00000002, ann 000000020004, bob
    // 0000000200040006. At 8 bytes ann ends the match, adding 0008 for 10 bytes, as winner.
    EXPECT_EQ("created current=me open data= 0:me/active/none,1:other/invited/none\n"
              "turn current=me open data=00000002 0:me/active/none,1:other/active/none\n"
              "turn current=me open data=0000000200040006 0:me/active/none,1:other/active/none\n"
              "ended current=me ended data=00000002000400060008 0:me/done/won,1:other/done/lost\n",
              ann.substr(ann.find('\n') + 1));
    // bob sees the mirror image: slot 0 is ann, and his slot 1 is still invited on his first turn.
    // The ended match has ann as current and as winner.
    EXPECT_EQ("player " + bob + "\n"
              "invited by other\n"
              "turn current=me open data=0000 0:other/active/none,1:me/invited/none\n"
              "turn current=me open data=000000020004 0:other/active/none,1:me/active/none\n"
              "matchEnded current=other ended data=00000002000400060008 0:other/done/won,1:me/done/lost\n",
              GameCenterPlayers::Reported(bobRun->Output(), "bob> "));
}

// Each alias gets its own stepped run against one store. Each run creates a match with only the
// minimum, maximum and player group from BOUNDS, then prints the match ID and its slots.
TEST(GameCenterTwoPlayers, AMatchWithoutInviteesTakesTheNextPlayerWhoseBoundsFit)
{
    GameCenterPlayers players;
    players.game.Write("main.lua", R"lua(
gameNetwork = require "gameNetwork"
gameNetwork.init( "gamecenter", function( e )
    if e.type ~= "init" then return end
    local least, most, group = os.getenv( "BOUNDS" ):match( "(%d+),(%d+),(%d+)" )
    gameNetwork.request( "createMatch", { minPlayers = least, maxPlayers = most, playerGroup = group, listener = function( e )
        local slots = {}
        for _, p in ipairs( e.data.participants ) do slots[#slots + 1] = p.index .. ":" .. ( p.playerID or "-" ) .. "/" .. p.status end
        print( "> " .. e.data.matchID .. " " .. table.concat( slots, "," ) )
    end } )
end )
)lua");
    // Runs the alias for three frames and splits the one reported line at its first space into
    // match ID and slot list.
    const auto match = [&](const std::string& alias, const char* bounds) {
        const std::string line = GameCenterPlayers::Reported(players.Play(alias, 3, {}, { std::string("BOUNDS=") + bounds }));
        const size_t space = line.find(' ');
        return std::make_pair(line.substr(0, space), line.substr(space + 1));
    };
    const auto ann = match("ann", "3,3,0");
    ASSERT_EQ(36u, ann.first.size()) << ann.first;
    EXPECT_NE(std::string::npos, ann.second.find("0:G:")) << ann.second;
    // ann's own slot 0 is active; the other two have no player (printed as -) and are still
    // matching.
    EXPECT_NE(std::string::npos, ann.second.find("/active,1:-/matching,2:-/matching\n")) << ann.second;
    // Counts that do not overlap, or another player group, make a match
    // of their own; counts that overlap in the same group take ann's
    // oldest free slot.
    EXPECT_NE(ann.first, match("bob", "2,2,0").first);
    EXPECT_NE(ann.first, match("dan", "3,3,5").first);
    // cid's 2 to 4 also overlaps bob's 2 to 2 in group 0, so cid landing in ann's match shows that
    // the older match is filled first.
    const auto cid = match("cid", "2,4,0");
    EXPECT_EQ(ann.first, cid.first);
    // cid takes slot 1, the first free one, and slot 2 is still matching.
    EXPECT_NE(std::string::npos, cid.second.find("/active,1:G:")) << cid.second;
    EXPECT_NE(std::string::npos, cid.second.find("/active,2:-/matching\n")) << cid.second;
}
