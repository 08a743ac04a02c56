// Turn-based matches through gameNetwork.request: the match-request options,
// the match store, turns in and out of turn, match data of any bytes, and
// the turn events the game service reports.
#include "tests/Plugins/GameCenter/GameCenterGame.h"

using Kel::Test::GameCenterGame;

TEST(GameCenterMatches, MatchRequestOptionsAndPlayerAttributes)
{
    GameCenterGame g;
    ASSERT_TRUE(g.started);
    g.SignIn();
    const struct
    {
        const char* options;
        const char* asked;
    } kCases[] = {
        // Without options, or options without counts: two players.
        { "nil", "2-2 group=0 invite=" },
        { "{ listener = function() end }", "2-2 group=0 invite=" },
        { "{ minPlayers = '3', maxPlayers = 4.9, playerGroup = 7, playerIDs = { 'G:2', false, 'G:3' }, "
          "inviteMessage = 5 }",
          "3-4 group=7 invite=G:2,G:3 message=5" },
        // Bit n - 1 for each n up to 32, the shift modulo 32; above 32 and
        // what is no number are skipped.
        { "{ playerAttributes = { 1, 3 } }", "2-2 group=0 invite= attributes=0x5" },
        { "{ playerAttributes = { 40 } }", "2-2 group=0 invite= attributes=0x0" },
        { "{ playerAttributes = {} }", "2-2 group=0 invite= attributes=0x0" },
        { "{ playerAttributes = { 0 } }", "2-2 group=0 invite= attributes=0x80000000" },
        { "{ playerAttributes = { -1, 32, 33 } }", "2-2 group=0 invite= attributes=0xc0000000" },
        { "{ playerAttributes = { -1e300, 2.5, 'x', 0/0 } }", "2-2 group=0 invite= attributes=0x80000002" },
        { "{ minPlayers = -5, maxPlayers = 1e20 }", "0-4294967295 group=0 invite=" },
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.options);
        g.service.ClearCalls();
        EXPECT_EQ("", g.Run(std::string("gameNetwork.request( 'createMatch', ") + c.options + " )"));
        EXPECT_EQ(std::string("FindMatch ") + c.asked + "\n", g.service.Calls());
    }
}

TEST(GameCenterMatches, CommandsActOnStoredMatchesOnlyAndPassTheTurnAsTold)
{
    GameCenterGame g;
    ASSERT_TRUE(g.started);
    g.SignIn();
    g.AddMatch("M1", { "G:1", "G:2", "G:3" });
    const std::string bytes = "\\0\\1\\255text\\0";
    const struct
    {
        std::string chunk;
        const char* calls;
        const char* events;
    } kCases[] = {
        // A position, a numeric string, a player ID; the data's every byte.
        { "gameNetwork.request( 'endTurn', { matchID = 'M1', data = '" + bytes
              + "', nextParticipant = { 1 }, listener = listener( 't' ) } )",
          "EndTurn M1 next=1 data=0001ff7465787400\n", "t: {name=gameNetwork provider=gamecenter type=endTurn}" },
        { "gameNetwork.request( 'endTurn', { matchID = 'M1', data = '', nextParticipant = { '2' } } )",
          "EndTurn M1 next=2 data=\n", "" },
        { "gameNetwork.request( 'endTurn', { matchID = 'M1', data = 'x', nextParticipant = { 'G:3' } } )",
          "EndTurn M1 next=2 data=78\n", "" },
        // Stored is the match as the command left it: G:3's turn now, so
        // G:1 quits out of turn even naming a next participant.
        { "gameNetwork.request( 'quitMatch', { matchID = 'M1', data = '', outcome = 'lost', nextParticipant = { 0 }, "
          "listener = listener( 'q' ) } )",
          "ParticipantQuitOutOfTurn M1 outcome=3\n", "q: {name=gameNetwork provider=gamecenter type=quitMatch}" },
        // Unknown matches: nothing, no event; match data: an empty table.
        { "gameNetwork.request( 'endTurn', { matchID = 'M9', data = '', nextParticipant = { 1 }, listener = listener( 'x' ) } ) "
          "gameNetwork.request( 'removeMatch', { matchID = 'M9', listener = listener( 'x' ) } ) "
          "gameNetwork.request( 'loadCurrentPlayer', { matchID = 'M9', listener = listener( 'x' ) } ) "
          "gameNetwork.request( 'loadMatchData', { matchID = 'M9', listener = listener( 'd' ) } ) "
          // Its outcomes are not even read.
          "gameNetwork.request( 'endMatch', { matchID = 'M9', data = 'x', listener = listener( 'x' ) } ) "
          "gameNetwork.request( 'endMatch', { matchID = 'M9', data = 'x', outcome = 'won' } )",
          "", "d: {data={} name=gameNetwork provider=gamecenter type=loadMatchData}" },
        { "gameNetwork.request( 'loadCurrentPlayer', { matchID = 'M1', listener = listener( 'c' ) } )", "",
          "c: {data={outcome=none playerID=G:3 status=invited} name=gameNetwork provider=gamecenter "
          "type=loadCurrentPlayer}" },
        { "gameNetwork.request( 'removeMatch', { matchID = 'M1', listener = listener( 'r' ) } )", "RemoveMatch M1\n",
          "r: {name=gameNetwork provider=gamecenter type=removeMatch}" },
        // Without an options table the commands do nothing.
        { "for _, c in ipairs{ 'removeMatch', 'endMatch', 'quitMatch', 'endTurn', 'loadCurrentPlayer', "
          "'loadMatchData' } do gameNetwork.request( c, 'M1', listener( 'x' ) ) end",
          "", "" },
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.chunk);
        g.service.ClearCalls();
        EXPECT_EQ("", g.Run(c.chunk));
        EXPECT_EQ(c.calls, g.service.Calls());
        EXPECT_EQ(c.events, g.Events());
    }

    // In turn with a next participant: quit in turn, passing it on.
    g.AddMatch("M2", { "G:1", "G:2" });
    EXPECT_EQ("", g.Run("gameNetwork.request( 'quitMatch', { matchID = 'M2', data = 'd', outcome = 'quit', "
                        "nextParticipant = { 1 } } )"));
    EXPECT_EQ("ParticipantQuitInTurn M2 outcome=1 next=1 data=64\n", g.service.Calls());

    // A match found without a listener is neither kept nor reported.
    g.service.ClearCalls();
    g.service.found.matchID = "M3";
    EXPECT_EQ("", g.Run("gameNetwork.request( 'createMatch', { minPlayers = 2 } ) "
                        "gameNetwork.request( 'endTurn', { matchID = 'M3', data = '', nextParticipant = { 0 } } )"));
    EXPECT_EQ("FindMatch 2-2 group=0 invite=\n", g.service.Calls());
}

TEST(GameCenterMatches, TurnEventsReachTheTurnListenerAndTurnsAreStoredEvenWithoutIt)
{
    GameCenterGame g;
    ASSERT_TRUE(g.started);
    g.SignIn();
    const Kel::MGameService::TurnEvents turns = g.service.Turns();
    ASSERT_TRUE(turns.handleTurnEvent && turns.handleInvite && turns.handleMatchEnded);
    Kel::GameServiceMatch match;
    match.matchID = "T1";
    match.status = Kel::GameServiceMatch::kOpen;
    match.current = 1;
    match.data = std::string("\0\xff", 2);
    match.participants.resize(2);
    match.participants[0].playerID = "G:2";
    match.participants[0].status = Kel::GameServiceParticipant::kActive;
    match.participants[0].outcome = 6;
    match.participants[1].playerID = "G:1";
    match.participants[1].status = 9; // no status of the game kit's

    EXPECT_EQ("", g.Run("gameNetwork.request( 'setEventListener', { listener = listener( 'turn' ) } )"));
    turns.handleInvite({ "G:2", "G:1" });
    turns.handleTurnEvent(match, false);
    match.status = Kel::GameServiceMatch::kEnded;
    turns.handleMatchEnded(match);
    EXPECT_EQ("turn: {data={1=G:2 2=G:1} name=gameNetwork provider=gamecenter type=invitationReceived}\n"
              "turn: {data={currentParticipant={outcome=none playerID=G:1 status=unknown} data=\\0\\255 matchID=T1 "
              "participants={1={index=0 outcome=first playerID=G:2 status=active} 2={index=1 outcome=none "
              "playerID=G:1 status=unknown}} status=open} name=gameNetwork provider=gamecenter type=playerTurn}\n"
              "turn: {data={currentParticipant={outcome=none playerID=G:1 status=unknown} data=\\0\\255 matchID=T1 "
              "participants={1={index=0 outcome=first playerID=G:2 status=active} 2={index=1 outcome=none "
              "playerID=G:1 status=unknown}} status=ended} name=gameNetwork provider=gamecenter type=matchEnded}",
              g.Events());

    // Cleared without an options table; turns are still kept (the ended
    // match is not: the store has the turn's copy).
    EXPECT_EQ("", g.Run("gameNetwork.request( 'setEventListener' )"));
    match.matchID = "T2";
    match.status = Kel::GameServiceMatch::kOpen;
    turns.handleTurnEvent(match, true);
    turns.handleInvite({ "G:2" });
    EXPECT_EQ("", g.Events());
    EXPECT_EQ("", g.Run("for _, id in ipairs{ 'T1', 'T2' } do gameNetwork.request( 'loadMatchData', { matchID = id, "
                        "listener = function( e ) events[#events + 1] = e.data.matchID .. ' ' .. e.data.status end } ) end"));
    EXPECT_EQ("T1 open\nT2 open", g.Events());
}
