// The local game service's screens over a running game, as the player
// shows them: drawn over the game, one at a time, closed by their "Done"
// button or the event script's alert line.
#include "tests/Host/GameCenter/GameCenterPlayers.h"
#include "tests/Support/PngPixels.h"

using Kel::Test::GameCenterPlayers;

namespace {

// The game paints its whole content area red and sets a high score of 42 on "hi", so the
// leaderboard has an entry. It then shows the leaderboard and, while that is still up, asks for
// the achievements screen. Each show's return value and the listener's event come out as "> "
// lines, the event's keys sorted so the line reads the same on every run.
const char kDialogGame[] = R"lua(
gameNetwork = require "gameNetwork"
display.newRect( display.contentCenterX, display.contentCenterY, display.contentWidth, display.contentHeight ):setFillColor( 1, 0, 0 )
local function described( e )
    local keys = {}
    for k, v in pairs( e ) do keys[#keys + 1] = k .. "=" .. tostring( v ) end
    table.sort( keys )
    return table.concat( keys, " " )
end
gameNetwork.init( "gamecenter", function( e )
    if e.type ~= "init" then return end
    gameNetwork.request( "setHighScore", { localPlayerScore = { category = "hi", value = 42 } } )
    print( "> shown " .. tostring( gameNetwork.show( "leaderboards", { leaderboard = { category = "hi" },
        listener = function( e ) print( "> closed " .. described( e ) ) end } ) ) )
    print( "> again " .. tostring( gameNetwork.show( "achievements" ) ) )
end )
)lua";

// The game's own fill, unshaded: red above 200, green and blue below 60.
bool Red(const Kel::Test::PngPixels& png, int x, int y)
{
    // Pixels are packed RGB, three bytes each, row after row; (160, 240) in a 320-wide shot starts
    // at byte (240 * 320 + 160) * 3 = 230880. x and y must lie inside the image.
    const uint8_t* p = &png.rgb[(size_t)(y * png.width + x) * 3];
    return p[0] > 200 && p[1] < 60 && p[2] < 60;
}

// The game's red under the dialog's shade.
bool Shaded(const Kel::Test::PngPixels& png, int x, int y)
{
    const uint8_t* p = &png.rgb[(size_t)(y * png.width + x) * 3];
    // Red between 100 and 200 with almost no green or blue: the game's red darkened, which full
    // red (above 200) and the white dialog both fail.
    return p[0] > 100 && p[0] < 200 && p[1] < 40 && p[2] < 40;
}

// Near white in every channel, as the dialog's list is drawn.
bool Light(const Kel::Test::PngPixels& png, int x, int y)
{
    const uint8_t* p = &png.rgb[(size_t)(y * png.width + x) * 3];
    return p[0] > 200 && p[1] > 200 && p[2] > 200;
}

} // namespace

// Nothing closes the leaderboard in the first run, so the screenshot taken at the end of its ten
// frames still shows it.
TEST(GameCenterDialog, TheLeaderboardIsDrawnOverTheGameOnceAndClosedByDoneOrAlert)
{
    GameCenterPlayers players;
    players.game.Write("main.lua", kDialogGame);
    const std::string shot = players.data.Path() + "/shown.png";
    const std::string shown = players.Play("me", 10, { "--size", "320x480", "--screenshot", shot });
    // Only the first show returns true; the second is refused, with the error below, because a
    // modal screen is already up.
    EXPECT_EQ("shown true\nagain false\n", GameCenterPlayers::Reported(shown));
    EXPECT_NE(std::string::npos, shown.find("ERROR: There is already a native modal interface being displayed. The "
                                            "'achievements' popup will not be shown."))
        << shown;
    Kel::Test::PngPixels png;
    ASSERT_TRUE(png.Read(shot));
    ASSERT_EQ(320, png.width);
    // The centre and a point near the top lie on the dialog, while x = 5 at mid height lies beside
    // it, where the game shows through the shade.
    EXPECT_TRUE(Light(png, 160, 240)); // the dialog's list
    EXPECT_TRUE(Light(png, 160, 80));
    EXPECT_FALSE(Red(png, 160, 240));
    EXPECT_TRUE(Shaded(png, 5, 240)); // the game around it

    // Closed, the game shows again and the listener hears the screen's name
    // alone.
    const char* const kCloses[] = { "0.5 alert 1\n", "0.5 click 275 42\n" };
    // The dialog is closed in two ways: by the alert line at half a second, and by a click at
    // (275, 42) on its Done button.
    for (const char* close : kCloses)
    {
        SCOPED_TRACE(close);
        players.data.Write("close.txt", close);
        // Forty frames leave time after the close at 0.5 s for the game to be drawn again before
        // the screenshot.
        const std::string closed = players.Play(
            "me", 40, { "--size", "320x480", "--events", players.data.Path() + "/close.txt", "--screenshot", shot });
        EXPECT_EQ("shown true\nagain false\nclosed name=gameNetwork provider=gamecenter type=leaderboards\n",
                  GameCenterPlayers::Reported(closed));
        ASSERT_TRUE(png.Read(shot));
        // The centre and the top-right corner are both plain red again, so neither the dialog nor
        // its shade is left.
        EXPECT_TRUE(Red(png, 160, 240));
        EXPECT_TRUE(Red(png, 300, 40));
    }
}

TEST(GameCenterDialog, ASentFriendRequestMakesAFriend)
{
    GameCenterPlayers players;
    players.game.Write("main.lua", R"lua(
gameNetwork = require "gameNetwork"
local function friends( tag )
    gameNetwork.request( "loadFriends", { listener = function( e ) print( "> " .. tag .. " " .. table.concat( e.data or {}, "," ) ) end } )
end
gameNetwork.init( "gamecenter", function( e )
    if e.type ~= "init" then return end
    gameNetwork.request( "loadLocalPlayer", { listener = function( e ) print( "> player " .. e.data.playerID ) end } )
    local to = os.getenv( "TO" )
    if not to then return end
    friends( "before" )
    gameNetwork.show( "friendRequest", { playerIDs = { to }, message = "play?", listener = function() friends( "after" ) end } )
end )
)lua");
    // Without TO, bob's run reports only his player line; substr(7) drops "player " and keeps his
    // id with its newline.
    const std::string bob = GameCenterPlayers::Reported(players.Play("bob", 3)).substr(7);
    // 13 characters: a 12-character id plus the newline, which substr(0, 12) strips before the id
    // goes to ann.
    ASSERT_EQ(13u, bob.size()) << bob;
    players.data.Write("send.txt", "0.5 alert 2\n");
    // ann's run gets bob's id through TO, shows the friend request, and the alert line answers it.
    const std::string sent = GameCenterPlayers::Reported(
        players.Play("ann", 40, { "--events", players.data.Path() + "/send.txt" }, { "TO=" + bob.substr(0, 12) }));
    // ann's own player line is skipped. Before the request she has no friends, so the list is
    // empty; afterwards the list is bob, whose id keeps the newline that ends the line.
    EXPECT_EQ("before \nafter " + bob, sent.substr(sent.find('\n') + 1));
}

TEST(GameCenterDialog, TheMatchmakerListsTheLocalMatchesAndOffersANewOne)
{
    const struct
    {
        const char* pick;
        const char* heard; // "same" or "new" match as the one created first
    } kCases[] = {
        { "0.5 alert 3\n", "matches same\n" }, // the first match listed
        { "0.5 alert 2\n", "matches new\n" },  // "New Match"
        { "0.5 alert 1\n", "" },               // "Done": cancelled, nothing heard
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.pick);
        // A fresh game and data folder for each case, so the store holds only this case's match
        // and "the first match listed" is the one just created.
        GameCenterPlayers players;
        players.game.Write("main.lua", R"lua(
gameNetwork = require "gameNetwork"
gameNetwork.init( "gamecenter", function( e )
    if e.type ~= "init" then return end
    gameNetwork.request( "createMatch", { listener = function( e )
        local created = e.data.matchID
        gameNetwork.show( "matches", { listener = function( e )
            print( "> " .. e.type .. " " .. ( e.data.matchID == created and "same" or "new" ) )
        end } )
    end } )
end )
)lua");
        players.data.Write("pick.txt", c.pick);
        // In the Done case the listener never runs, so nothing is reported and the expected text
        // is "".
        EXPECT_EQ(c.heard, GameCenterPlayers::Reported(
                               players.Play("me", 40, { "--events", players.data.Path() + "/pick.txt" })));
    }
}
