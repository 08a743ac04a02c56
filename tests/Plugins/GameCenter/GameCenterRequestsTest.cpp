// gameNetwork.request with the gamecenter provider: what each command asks
// of the game service and the event its listener hears, the listener
// conventions, when results arrive, and results that come too late.
#include "tests/Plugins/GameCenter/GameCenterGame.h"

using Kel::Test::GameCenterGame;

namespace {

// One chunk that must run without a Lua error. The calls it made to the service and the events its
// listeners heard are each compared exactly.
struct RequestCase
{
    const char* chunk;
    // Each line ends in "\n"; "" means the chunk asked the service for nothing.
    const char* calls;  // what the service was asked, one line each
    const char* events; // what the listeners heard
};

// Runs the cases in order on one game and clears the call record before each one, so each case is
// compared only with its own calls.
void RunCases(GameCenterGame& g, const RequestCase* cases, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        const RequestCase& c = cases[i];
        SCOPED_TRACE(c.chunk);
        g.service.ClearCalls();
        // Every case here runs cleanly, and any failure a case is meant to show arrives as event
        // fields, never as a Lua error.
        EXPECT_EQ("", g.Run(c.chunk));
        EXPECT_EQ(c.calls, g.service.Calls());
        EXPECT_EQ(c.events, g.Events());
    }
}

} // namespace

TEST(GameCenterRequests, AchievementsScoresAndPlayersReachTheListenerAsTables)
{
    GameCenterGame g;
    ASSERT_TRUE(g.started);
    g.SignIn();
    // The one leaderboard score, by G:2; date 86400.5 appears in events as unixTime=86400, with
    // the fraction dropped.
    Kel::GameServiceScore score;
    score.category = "hi";
    score.value = 120;
    score.context = 7;
    score.date = 86400.5;
    score.formattedValue = "120";
    score.playerID = "G:2";
    score.rank = 1;
    g.service.scores = { score };
    // With hasLocalScore set, loadScores also reports localPlayerScore. That score is a copy of
    // this one changed to G:1, rank 2 and value 100, so it can be told apart from data[1].
    g.service.hasLocalScore = true;
    g.service.localScore = score;
    g.service.localScore.playerID = "G:1";
    g.service.localScore.rank = 2;
    g.service.localScore.value = 100;
    // A friend of the local player, whose alias and isFriend appear in the loadPlayers and
    // loadPlayerPhoto events.
    Kel::GameServicePlayer two;
    two.playerID = "G:2";
    two.alias = "two";
    two.isFriend = true;
    // The local player is listed too, so loadPlayers for G:1 returns it with its friends { 1=G:2
    // }.
    g.service.players = { two, g.service.local.player };
    // The friends list is given as player IDs; the local player's entry shows it as
    // friends={1=G:2}.
    g.service.local.friends = { "G:2" };
    // The only description, so loadAchievementImage finds 'first' and its image is 4x4.
    Kel::GameServiceAchievementDescription description;
    description.identifier = "first";
    description.title = "First";
    description.achievedDescription = "done";
    description.unachievedDescription = "not yet";
    description.maximumPoints = 10;
    g.service.descriptions = { description };

    // Some cases join several requests in one chunk; their calls and events then appear in request
    // order.
    const RequestCase kCases[] = {
        // An identifier unlocks it whole; the listener as argument 3.
        { "gameNetwork.request( 'unlockAchievement', 'first', listener( 'u' ) )", "ReportAchievement first 100 banner=0\n",
          "u: {data={identifier=first isCompleted=true isHidden=false lastReportedDate=<date> percentComplete=100 "
          "showsCompletionBanner=false} name=gameNetwork provider=gamecenter type=unlockAchievement}" },
        // A table's percentage and banner; a table without a percentage is
        // 100; the listener in its field with two arguments.
        { "gameNetwork.request( 'unlockAchievement', { identifier = 'half', percentComplete = 50, "
          "showsCompletionBanner = true }, listener( 'u' ) )",
          "ReportAchievement half 50 banner=1\n",
          "u: {data={identifier=half isCompleted=false isHidden=false lastReportedDate=<date> percentComplete=50 "
          "showsCompletionBanner=true} name=gameNetwork provider=gamecenter type=unlockAchievement}" },
        { "gameNetwork.request( 'unlockAchievement', { achievement = { identifier = 'whole' }, listener = listener( 'u' ) } )",
          "ReportAchievement whole 100 banner=0\n",
          "u: {data={identifier=whole isCompleted=true isHidden=false lastReportedDate=<date> percentComplete=100 "
          "showsCompletionBanner=false} name=gameNetwork provider=gamecenter type=unlockAchievement}" },
        // The reported value is cut toward zero; the event gives the
        // caller's own values.
        { "gameNetwork.request( 'setHighScore', { localPlayerScore = { category = 'hi', value = 12.9, context = 3, "
          "shouldSetDefaultLeaderboard = true, rank = 4.7, date = 5 }, listener = listener( 's' ) } )",
          "ReportScore hi 12 context=3 default=1\n",
          "s: {data={category=hi context=3 rank=4 shouldSetDefaultLeaderboard=true value=12.9} name=gameNetwork "
          "provider=gamecenter type=setHighScore}" },
        { "gameNetwork.request( 'loadScores', { leaderboard = { category = 'hi', playerScope = 'friendsonly', "
          "timeScope = 'WEEK', range = { 2, 10 } }, listener = listener( 'l' ) } )",
          "LoadScores category=hi players=- scope=1 time=1 range=2,10\n",
          "l: {data={1={category=hi context=7 date=<date> formattedValue=120 playerID=G:2 rank=1 "
          "shouldSetDefaultLeaderboard=false unixTime=86400 value=120}} localPlayerScore={category=hi context=7 "
          "date=<date> formattedValue=120 playerID=G:1 rank=2 shouldSetDefaultLeaderboard=false unixTime=86400 "
          "value=100} name=gameNetwork provider=gamecenter type=loadScores}" },
        { "gameNetwork.request( 'loadScores', { leaderboard = { playerIDs = { 'G:2' } } } )",
          "LoadScores category= players=G:2 scope=0 time=2\n", "" },
        // Without an options table neither does anything.
        { "gameNetwork.request( 'loadScores' ) gameNetwork.request( 'setHighScore', listener( 'x' ) )", "", "" },
        { "gameNetwork.request( 'loadPlayers', { playerIDs = { 'G:2', 'G:1' }, listener = listener( 'p' ) } )",
          "LoadPlayers G:2,G:1\n",
          "p: {data={1={alias=two isFriend=true playerID=G:2} 2={alias=me friends={1=G:2} isAuthenticated=true "
          "isFriend=false isUnderage=false playerID=G:1}} name=gameNetwork provider=gamecenter type=loadPlayers}" },
        { "gameNetwork.request( 'loadPlayerPhoto', { playerID = 'G:2', size = 'normal', listener = listener( 'n' ) } ) "
          "gameNetwork.request( 'loadPlayerPhoto', { playerID = 'G:2', listener = listener( 's' ) } )",
          "LoadPlayers G:2\nLoadPlayers G:2\nLoadPhoto G:2 normal\nLoadPhoto G:2 small\n",
          "n: {data={alias=two isFriend=true photo=image 16x16 playerID=G:2} name=gameNetwork provider=gamecenter "
          "type=loadPlayerPhoto}\n"
          "s: {data={alias=two isFriend=true photo=image 8x8 playerID=G:2} name=gameNetwork provider=gamecenter "
          "type=loadPlayerPhoto}" },
        // No player found: an event with neither data nor photo.
        { "gameNetwork.request( 'loadPlayerPhoto', { playerID = 'G:9', listener = listener( 'none' ) } ) "
          "gameNetwork.request( 'loadPlayerPhoto', { listener = listener( 'none' ) } )",
          "LoadPlayers G:9\nLoadPlayers\n",
          "none: {name=gameNetwork provider=gamecenter type=loadPlayerPhoto}\n"
          "none: {name=gameNetwork provider=gamecenter type=loadPlayerPhoto}" },
        { "gameNetwork.request( 'loadAchievementImage', { achievementDescription = { identifier = 'first' }, "
          "listener = listener( 'i' ) } )",
          "LoadAchievementDescriptions\nLoadAchievementImage first\n",
          "i: {data={achievedDescription=done identifier=first image=image 4x4 isHidden=false maximumPoints=10 "
          "title=First unachievedDescription=not yet} name=gameNetwork provider=gamecenter "
          "type=loadAchievementImage}" },
        { "gameNetwork.request( 'loadPlaceholderCompletedAchievementImage', { listener = listener( 'c' ) } ) "
          "gameNetwork.request( 'loadIncompleteAchievementImage', { listener = listener( 'i' ) } )",
          "", "c: {data=image 8x8 name=gameNetwork provider=gamecenter type=loadPlaceholderCompletedAchievementImage}\n"
              "i: {data=image 8x8 name=gameNetwork provider=gamecenter type=loadIncompleteAchievementImage}" },
        { "gameNetwork.request( 'loadFriendRequestMaxNumberOfRecipients', { listener = listener( 'm' ) } ) "
          "gameNetwork.request( 'loadTurnBasedMatchMaxNumberOfParticipants', { listener = listener( 'm' ) } )",
          "", "m: {data=10 name=gameNetwork provider=gamecenter type=loadFriendRequestMaxNumberOfRecipients}\n"
              "m: {data=16 name=gameNetwork provider=gamecenter type=loadTurnBasedMatchMaxNumberOfParticipants}" },
        // Arrays the service gave empty are left out; categories are not.
        { "gameNetwork.request( 'loadAchievements', listener( 'a' ) ) "
          "gameNetwork.request( 'loadLeaderboardCategories', { listener = listener( 'c' ) } ) "
          "gameNetwork.request( 'resetAchievements', { listener = listener( 'r' ) } )",
          "LoadAchievements\nLoadCategories\nResetAchievements\n",
          "a: {name=gameNetwork provider=gamecenter type=loadAchievements}\n"
          "c: {data={} name=gameNetwork provider=gamecenter type=loadLeaderboardCategories}\n"
          "r: {name=gameNetwork provider=gamecenter type=resetAchievements}" },
        // An unknown command, and a command that is neither text nor a
        // number, do nothing; a number is its text.
        { "gameNetwork.request( 'noSuchCommand', listener( 'x' ) ) gameNetwork.request( {}, listener( 'x' ) ) "
          "gameNetwork.request( true ) gameNetwork.request( 12 )",
          "", "" },
        // Command names are matched without regard to case.
        { "gameNetwork.request( 'LOADFRIENDS', { listener = listener( 'f' ) } )", "LoadFriends\n",
          "f: {data={} name=gameNetwork provider=gamecenter type=loadFriends}" },
    };
    // The array's length is the number of cases.
    RunCases(g, kCases, sizeof kCases / sizeof kCases[0]);

    // The scores event's tables.
    EXPECT_EQ("", g.Run("gameNetwork.request( 'loadScores', { leaderboard = {}, listener = function( e ) "
                        "scores, localScore = e.data, e.localPlayerScore end } )"));
    // Read from Lua instead of from event text, to show the event's fields are real table entries:
    // one score, value 120, context 7, unixTime 86400.
    EXPECT_EQ("1 hi 120 120 G:2 1 7 false 86400", g.game.Results(
        "local s = scores[1] return #scores, s.category, s.value, s.formattedValue, s.playerID, s.rank, s.context, "
        "s.shouldSetDefaultLeaderboard, s.unixTime"));
    // The local score's date arrives as a string, next to the numeric unixTime above.
    EXPECT_EQ("G:1 100 2 true", g.game.Results("return localScore.playerID, localScore.value, localScore.rank, "
                                                "type( localScore.date ) == 'string'"));

    // Failures reach the listener as the event's error fields.
    g.service.Fail("LoadAchievements", 3, "The store is busy.");
    // After Fail for LoadAchievements, the event carries errorCode 3 and the message, and no data.
    EXPECT_EQ("", g.Run("gameNetwork.request( 'loadAchievements', { listener = listener( 'a' ) } )"));
    EXPECT_EQ("a: {errorCode=3 errorMessage=The store is busy. name=gameNetwork provider=gamecenter "
              "type=loadAchievements}",
              g.Events());
}

// Listeners run only after the request calls have returned, in the order the requests were made.
// This holds even when a request needs two service steps or none.
TEST(GameCenterRequests, ResultsArriveAfterRequestReturnsInTheOrderOfTheRequests)
{
    GameCenterGame g;
    ASSERT_TRUE(g.started);
    g.SignIn();
    // G:2 must exist, or the photo request would stop after LoadPlayers and report nothing.
    Kel::GameServicePlayer two;
    two.playerID = "G:2";
    g.service.players = { two };
    // A two-step command first, then commands the service answers at once
    // and commands without an operation of their own.
    EXPECT_EQ("", g.Run(R"(
        local function mark( tag ) return function() events[#events + 1] = tag end end
        gameNetwork.request( "loadPlayerPhoto", { playerID = "G:2", listener = mark( "photo" ) } )
        gameNetwork.request( "loadLocalPlayer", { listener = mark( "local" ) } )
        gameNetwork.request( "loadFriends", { listener = mark( "friends" ) } )
        gameNetwork.request( "loadPlaceholderCompletedAchievementImage", { listener = mark( "placeholder" ) } )
        gameNetwork.request( "unlockAchievement", "a", mark( "unlock" ) )
        events[#events + 1] = "returned"
    )"));
    // "returned" comes first, so no listener ran inside a request. The photo comes before the
    // others although it took two service steps, so results do not overtake one another.
    EXPECT_EQ("returned\nphoto\nlocal\nfriends\nplaceholder\nunlock", g.Events());
}

// Requests, a shown screen and the turn-event handler are left waiting while the provider or the
// whole runtime goes. Their late completions must then neither reach listeners nor fail.
TEST(GameCenterRequests, ResultsThatArriveAfterTheProviderOrTheStateWentAreDropped)
{
    // The provider's finalizer runs, or the whole Lua state closes, while
    // requests, a screen and the turn-event handler wait.
    const char* const kEnds[] = {
        "rawset( gameNetwork, '_provider', nil ) "
        "package.loaded['ZolvinProvider.gameNetwork.gamecenter'] = nil collectgarbage() collectgarbage()",
        nullptr, // the runtime goes
    };
    // A non-null end is Lua code that drops the provider and runs garbage collection; nullptr
    // stands for destroying the runtime.
    for (const char* end : kEnds)
    {
        SCOPED_TRACE(end ? end : "runtime destroyed");
        // A fresh game for each end, so the waiting work comes only from this pass.
        GameCenterGame g;
        ASSERT_TRUE(g.started);
        g.SignIn();
        g.AddMatch("M1", { "G:1", "G:2" });
        // Try rather than Run, because no listener is expected to have been heard yet.
        EXPECT_EQ("", g.game.Try(R"(
            gameNetwork.request( "setEventListener", { listener = listener( "turn" ) } )
            gameNetwork.request( "loadAchievements", listener( "late" ) )
            gameNetwork.request( "setHighScore", { localPlayerScore = { category = "c", value = 1 }, listener = listener( "late" ) } )
            gameNetwork.request( "loadPlayerPhoto", { playerID = "G:1", listener = listener( "late" ) } )
            gameNetwork.request( "endTurn", { matchID = "M1", data = "x", nextParticipant = { 1 }, listener = listener( "late" ) } )
            gameNetwork.show( "leaderboards", listener( "late" ) )
        )"));
        // A shared pointer keeps the screen alive past the end, so its didFinish can still be
        // called afterwards.
        const std::shared_ptr<Kel::GameServiceViewController> screen = g.service.Shown();
        ASSERT_TRUE(screen);
        // A copy taken before the end, so the handler can still be called after the provider
        // clears its own.
        const Kel::MGameService::TurnEvents turns = g.service.Turns();
        ASSERT_TRUE(turns.handleTurnEvent);
        // Something must still be waiting, or the delivery below would show nothing.
        EXPECT_GT(g.service.Waiting(), 0u);
        if (end)
        {
            EXPECT_EQ("", g.game.Try(end));
            // The finalizer clears the turn-event handler with the service.
            EXPECT_NE(std::string::npos, g.service.Calls().find("SetTurnBasedEventHandler cleared"));
        }
        else
        {
            // Nothing in Lua can run after this, so the deliveries below only show that late
            // completions do not fail.
            g.game.Destroy();
        }
        // Everything comes now: completions, the screen's end, a turn.
        EXPECT_GT(g.service.Deliver(), 0);
        // The screen's late finish, after its listener's owner is gone.
        screen->GetDelegate().didFinish();
        Kel::GameServiceMatch match;
        match.matchID = "M1";
        // A late turn event for M1 through the copied handler.
        turns.handleTurnEvent(match, true);
        if (end)
        {
            // Events are checked only when the Lua state still exists to hold them; none of the
            // late listeners may have run.
            EXPECT_EQ("", g.Events());
        }
    }
}
