// gameNetwork.show with the gamecenter provider: which screen the game
// service is asked for, with what, the listener rule, and what the listener
// hears when the screen is done.
#include "tests/Plugins/GameCenter/GameCenterGame.h"

using Kel::Test::GameCenterGame;

TEST(GameCenterShow, EachNameAsksForItsScreenAndItsListenerHearsWhenItIsDone)
{
    GameCenterGame g;
    ASSERT_TRUE(g.started);
    g.SignIn();

    const struct
    {
        const char* chunk;
        const char* calls;
        const char* result;
        const char* done; // what the listener hears when the screen is done
    } kCases[] = {
        // Names without regard to case; the leaderboard's options.
        { "return gameNetwork.show( 'LEADERBOARDS', { leaderboard = { category = 'c', timeScope = 'week' }, "
          "listener = listener( 'lb' ) } )",
          "NewLeaderboardViewController category=c time=1\n", "true",
          "lb: {name=gameNetwork provider=gamecenter type=leaderboards}" },
        // A string as argument 2 is the category; the listener is argument 3.
        { "return gameNetwork.show( 'leaderboards', 'c', listener( 'lb' ) )",
          "NewLeaderboardViewController category=c time=unset\n", "true",
          "lb: {name=gameNetwork provider=gamecenter type=leaderboards}" },
        // With a table as argument 2, argument 3 is not looked at.
        { "return gameNetwork.show( 'achievements', {}, listener( 'a' ) )", "NewAchievementViewController\n", "true",
          "" },
        { "return gameNetwork.show( 'Achievements', listener( 'a' ) )", "NewAchievementViewController\n", "true",
          "a: {name=gameNetwork provider=gamecenter type=achievements}" },
        { "return gameNetwork.show( 'friendRequest', { playerIDs = { 'G:2' }, emailAddresses = { 'a@b.c' }, "
          "message = 'hi', listener = listener( 'f' ) } )",
          "NewFriendRequestComposeViewController ids=G:2 emails=a@b.c message=hi\n", "true",
          "f: {name=gameNetwork provider=gamecenter type=friendRequest}" },
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.chunk);
        g.service.ClearCalls();
        EXPECT_EQ(c.result, g.game.Results(c.chunk));
        EXPECT_EQ(c.calls, g.service.Calls());
        ASSERT_TRUE(g.service.Shown());
        // A second screen is refused while one shows.
        std::string log;
        EXPECT_EQ("false", g.game.Results("return gameNetwork.show( 'achievements', listener( 'second' ) )", &log));
        EXPECT_TRUE(Kel::Test::Contains(log, "popup will not be shown")) << log;
        g.service.FinishShown();
        EXPECT_FALSE(g.service.Shown());
        EXPECT_EQ(c.done, g.Events());
        // Heard once: a second report finds no listener.
        g.service.everShown.back()->GetDelegate().didFinish();
        EXPECT_EQ("", g.Events());
    }

    // An unknown name is no screen, and answers true.
    g.service.ClearCalls();
    EXPECT_EQ("true", g.game.Results("return gameNetwork.show( 'dashboard', listener( 'x' ) )"));
    EXPECT_EQ("", g.service.Calls());
    EXPECT_FALSE(g.service.Shown());
}

TEST(GameCenterShow, TheMatchmakerReportsAFoundMatchAsMatchesAndNothingWhenCancelled)
{
    GameCenterGame g;
    ASSERT_TRUE(g.started);
    g.SignIn();
    Kel::GameServiceMatch match;
    match.matchID = "M7";
    match.status = Kel::GameServiceMatch::kOpen;
    match.current = 0;
    match.participants.resize(2);
    match.participants[0].playerID = "G:1";
    match.participants[0].status = Kel::GameServiceParticipant::kActive;
    match.participants[1].status = Kel::GameServiceParticipant::kMatching;
    match.data = std::string("a\0b", 3);

    // "matches": 2 players unless the options say, existing matches shown;
    // cancelling reports nothing.
    EXPECT_EQ("true", g.game.Results("return gameNetwork.show( 'matches', { minPlayers = 3, maxPlayers = 4, "
                                     "playerGroup = '5', listener = listener( 'm' ) } )"));
    EXPECT_EQ("NewTurnBasedMatchmakerViewController 3-4 group=0 invite= existing=1\n", g.service.Calls());
    g.service.Shown()->GetDelegate().wasCancelled();
    EXPECT_FALSE(g.service.Shown());
    EXPECT_EQ("", g.Events());

    // "createMatch": its own options and their listener; a found match is
    // reported as "matches" and kept.
    g.service.ClearCalls();
    EXPECT_EQ("true", g.game.Results("return gameNetwork.show( 'createMatch', { playerIDs = { 'G:2', 'G:3' }, "
                                     "listener = listener( 'c' ) }, listener( 'ignored' ) )"));
    EXPECT_EQ("NewTurnBasedMatchmakerViewController 2-2 group=0 invite=G:2,G:3 existing=0\n", g.service.Calls());
    g.service.Shown()->GetDelegate().didFindMatch(match);
    EXPECT_FALSE(g.service.Shown());
    EXPECT_EQ("c: {data={currentParticipant={outcome=none playerID=G:1 status=active} data=a\\0b matchID=M7 "
              "participants={1={index=0 outcome=none playerID=G:1 status=active} 2={index=1 outcome=none "
              "status=matching}} status=open} name=gameNetwork provider=gamecenter type=matches}",
              g.Events());
    EXPECT_EQ("", g.Run("gameNetwork.request( 'loadMatchData', { matchID = 'M7', listener = function( e ) "
                        "events[#events + 1] = e.data.matchID .. ' ' .. #e.data.data end } )"));
    EXPECT_EQ("M7 3", g.Events());

    // A failure takes the screen down without a word.
    EXPECT_EQ("true", g.game.Results("return gameNetwork.show( 'createMatch' )"));
    g.service.Shown()->GetDelegate().didFailWithError(Kel::GameServiceError());
    EXPECT_FALSE(g.service.Shown());
    EXPECT_EQ("", g.Events());
}
