// Signing in through gameNetwork.init("gamecenter"): what the init listener
// hears of the game service's reports, and which listener it is.
#include "tests/Plugins/GameCenter/GameCenterGame.h"

using Kel::Test::GameCenterGame;

TEST(GameCenterSignIn, TheFirstInitListenerHearsEveryReportWhicheverWayItWasGiven)
{
    // The listener as the argument, as a table's field, and a table
    // listener whose method is named after the event.
    const char* const kInits[] = {
        "return gameNetwork.init( 'gamecenter', listener( 'first' ) )",
        "return gameNetwork.init( 'gamecenter', { listener = listener( 'first' ) } )",
        "return gameNetwork.init( 'gamecenter', { gameNetwork = function( self, e ) listener( 'first' )( e ) end } )",
    };
    for (const char* init : kInits)
    {
        SCOPED_TRACE(init);
        GameCenterGame g;
        ASSERT_TRUE(g.started);
        EXPECT_EQ("true", g.game.Results(init));
        EXPECT_NE(std::string::npos, g.service.Calls().find("SetAuthenticateHandler set"));

        // The service wants its sign-in screen first: the listener hears of
        // it before the screen is put up, with the player not yet signed in.
        g.service.ReportAuthentication(true, false);
        g.service.Deliver();
        EXPECT_EQ("first: {data=false name=gameNetwork provider=gamecenter type=showSignIn}", g.Events());
        ASSERT_TRUE(g.service.Shown());
        EXPECT_EQ(Kel::GameServiceViewController::kSignIn, g.service.Shown()->GetKind());

        // A later init keeps the first listener and only signs in again.
        g.service.ClearCalls();
        EXPECT_EQ("true", g.game.Results("return require( 'ZolvinProvider.gameNetwork.gamecenter' ).init( "
                                         "'gamecenter', listener( 'second' ) )"));
        EXPECT_EQ("SetAuthenticateHandler set\n", g.service.Calls());
        g.service.ReportAuthentication(false, true);
        g.service.Deliver();
        EXPECT_EQ("first: {data=true name=gameNetwork provider=gamecenter type=init}", g.Events());

        // A failure reaches the same listener as the event's error fields.
        Kel::GameServiceError denied;
        denied.code = 5;
        denied.message = "The player is not signed in.";
        g.service.ReportAuthentication(false, false, denied);
        g.service.Deliver();
        EXPECT_EQ("first: {data=false errorCode=5 errorMessage=The player is not signed in. name=gameNetwork "
                  "provider=gamecenter type=init}",
                  g.Events());
    }
}

TEST(GameCenterSignIn, NothingStartsBeforeInitAndWithoutAGameService)
{
    {
        GameCenterGame g;
        ASSERT_TRUE(g.started);
        std::string log;
        EXPECT_EQ("false", g.game.Results("local provider = require( 'ZolvinProvider.gameNetwork.gamecenter' ) "
                                          "provider.request( 'loadFriends', { listener = listener( 'x' ) } ) "
                                          "return provider.show( 'leaderboards' )",
                                          &log));
        g.service.Deliver();
        EXPECT_EQ("", g.service.Calls());
        EXPECT_EQ("", g.Events());
        EXPECT_EQ("", log);
    }
    {
        GameCenterGame g;
        ASSERT_TRUE(g.started);
        Kel::GameServiceRegistry::Install(nullptr);
        std::string log;
        EXPECT_EQ("true false", g.game.Results("return gameNetwork.init( 'gamecenter', listener( 'x' ) ), "
                                               "gameNetwork.show( 'achievements' )",
                                               &log));
        EXPECT_TRUE(Kel::Test::Warned(log, "no game service is installed")) << log;
        EXPECT_EQ("", g.service.Calls());
        Kel::GameServiceRegistry::Install(&g.service);
    }
}
