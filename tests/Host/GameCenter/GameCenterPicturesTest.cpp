// The pictures the local game service makes, as a game shows them: player
// photos at both sizes and the two achievement placeholders, read back
// from a screenshot.
#include "tests/Host/GameCenter/GameCenterPlayers.h"
#include "tests/Support/PngPixels.h"

#include <cstdlib>

using Kel::Test::GameCenterPlayers;

namespace {

// On blue: the normal photo centred at (80, 80), the small one at
// (220, 80), the completed placeholder at (80, 300), the incomplete one at
// (220, 300).
const char kPicturesGame[] = R"lua(
gameNetwork = require "gameNetwork"
display.newRect( 160, 240, 320, 480 ):setFillColor( 0, 0, 1 )
local function place( image, x, y, tag )
    image.x, image.y = x, y
    print( "> " .. tag .. " " .. image.contentWidth .. "x" .. image.contentHeight )
end
gameNetwork.init( "gamecenter", function( e )
    if e.type ~= "init" then return end
    gameNetwork.request( "loadLocalPlayer", { listener = function( e )
        local me = e.data.playerID
        gameNetwork.request( "loadPlayerPhoto", { playerID = me, size = "normal", listener = function( e )
            place( e.data.photo, 80, 80, "normal" ) end } )
        gameNetwork.request( "loadPlayerPhoto", { playerID = me, listener = function( e )
            place( e.data.photo, 220, 80, "small" ) end } )
        gameNetwork.request( "loadPlaceholderCompletedAchievementImage", { listener = function( e )
            place( e.data, 80, 300, "completed" ) end } )
        gameNetwork.request( "loadIncompleteAchievementImage", { listener = function( e )
            place( e.data, 220, 300, "incomplete" ) end } )
    end } )
end )
)lua";

struct Pixel
{
    int r, g, b;
};

Pixel At(const Kel::Test::PngPixels& png, int x, int y)
{
    const uint8_t* p = &png.rgb[(size_t)(y * png.width + x) * 3];
    return { p[0], p[1], p[2] };
}

bool Near(Pixel a, Pixel b)
{
    return abs(a.r - b.r) <= 3 && abs(a.g - b.g) <= 3 && abs(a.b - b.b) <= 3;
}

} // namespace

TEST(GameCenterPictures, PhotosAndPlaceholdersAreDrawnAsDescribed)
{
    GameCenterPlayers players;
    players.game.Write("main.lua", kPicturesGame);
    const std::string shot = players.data.Path() + "/pictures.png";
    EXPECT_EQ("normal 128x128\nsmall 64x64\ncompleted 64x64\nincomplete 64x64\n",
              GameCenterPlayers::Reported(players.Play("me", 5, { "--size", "320x480", "--screenshot", shot })));
    Kel::Test::PngPixels png;
    ASSERT_TRUE(png.Read(shot));
    ASSERT_EQ(320, png.width);
    const Pixel white = { 255, 255, 255 }, blue = { 0, 0, 255 };

    // The photo: a disc in the player's colour on white, the same at both
    // sizes.
    const Pixel colour = At(png, 80, 80);
    for (int channel : { colour.r, colour.g, colour.b })
    {
        EXPECT_GE(channel, 60);
        EXPECT_LE(channel, 195);
    }
    EXPECT_TRUE(Near(colour, At(png, 220, 80)));
    EXPECT_TRUE(Near(white, At(png, 18, 18)));
    EXPECT_TRUE(Near(white, At(png, 190, 50)));
    EXPECT_TRUE(Near(blue, At(png, 10, 80))); // beside it

    // The completed placeholder: a gold disc on transparent.
    const Pixel gold = At(png, 80, 300);
    EXPECT_GT(gold.r, 180);
    EXPECT_GT(gold.r, gold.g);
    EXPECT_GT(gold.g, gold.b + 60);
    EXPECT_TRUE(Near(blue, At(png, 50, 270)));

    // The incomplete one: a grey ring, blue inside and out.
    EXPECT_TRUE(Near(blue, At(png, 220, 300)));
    EXPECT_TRUE(Near(blue, At(png, 190, 270)));
    bool grey = false;
    for (int x = 188; x < 220 && !grey; ++x)
    {
        const Pixel p = At(png, x, 300);
        grey = abs(p.r - p.g) <= 8 && abs(p.g - p.b) <= 8 && p.r > 80;
    }
    EXPECT_TRUE(grey);
}
