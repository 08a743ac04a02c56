// Every message and Lua error of the Game Center provider, word for word,
// with what each one leaves undone; and the keys of "endMatch" outcomes.
#include "tests/Plugins/GameCenter/GameCenterGame.h"

#include <vector>

using Kel::Test::GameCenterGame;

namespace {

// One request or show chunk together with everything expected to follow from it. The loop below
// checks all four expectations after each chunk runs.
struct MessageCase
{
    const char* chunk;
    // The expected text gets "test.lua:1: " put in front of it, so the error must be raised on the
    // chunk's first line.
    const char* error;                // the Lua error's text after the position; "" for none
    // Each line is searched for after the start of the previous match, so a line listed twice,
    // like kCategory, must appear twice in the log.
    std::vector<const char*> logged;  // lines of the log, each once, in order
    // Compared exactly with g.Events(), so "" means no listener ran during the case.
    const char* events;               // what the listeners heard
    // False cases skip the check on service calls, because some of them still reach the service,
    // for example loadScores after it logs an option error.
    bool startsNothing;               // no service operation was asked for
};

} // namespace

// All cases run in order against one signed-in game, so each case sees the session, players and
// match set up below.
TEST(GameCenterMessages, EveryMessageAndErrorWordForWord)
{
    GameCenterGame g;
    ASSERT_TRUE(g.started);
    // A player who cannot load a photo gives the loadPlayerPhoto case its errorCode=1 event
    // instead of a photo.
    Kel::GameServicePlayer old;
    old.playerID = "G:old";
    old.alias = "old";
    old.canLoadPhoto = false;
    g.service.players.push_back(old);
    g.SignIn();
    // With two participants, nextParticipant { 2 } lies past the last one and is refused, while {
    // 1 } is refused in its cases only because matchID or data is missing.
    g.AddMatch("M1", { "G:1", "G:2" });

    // Shared by a show case and a loadScores case, which expect the same text; the space before
    // the newline is part of the expected text.
    const char* const kTimeScope =
        "Error: gameNetwork/Game Center Leaderboard has specified an invalid string value of: Month, for key "
        "'timeScope' \n";
    // Expected alike for the ranges { 1, 2, 3 }, { 0, 10 }, { 1, 0 }, { 1, 101 } and { 'a', 5 }: a
    // wrong length, a start below 1, an empty range, an end past 100 and a non-number.
    const char* const kRange = "Error: gameNetwork/Game Center Leaderboard must have an array of exactly 2 elements "
                               "for the key 'range' \n";
    // The setHighScore case lists this twice, so the ordered search needs two separate occurrences
    // in the log.
    const char* const kCategory = "Error: gameNetwork/Game Center score must have a string for the key 'category'\n";
    // Each case starts with a cleared call record and ends with its shown screen taken down, so a
    // screen put up by one case cannot refuse the next case's show.
    const MessageCase kCases[] = {
        // show
        { "gameNetwork.show( 'nope', listener( 'x' ) )", "",
          { "Unknown name for gameNetwork.show (Game Center): nope\n" }, "", true },
        { "gameNetwork.show( 'leaderboards', { leaderboard = { timeScope = 'Month' } } )", "", { kTimeScope }, "",
          false },
        { "gameNetwork.show( 'friendRequest', { playerIDs = { 'G:2', 7 } } )", "",
          { "Error: gameNetwork/Game Center expecting an array of strings. The element at index=2 is not a "
            "string.\n" },
          "", false },
        { "gameNetwork.show( 'achievements' ) gameNetwork.show( 'leaderboards', listener( 'x' ) )", "",
          { "ERROR: There is already a native modal interface being displayed. The 'leaderboards' popup will not "
            "be shown.\n" },
          "", false },
        // unlockAchievement
        { "gameNetwork.request( 'unlockAchievement' )", "unlockAchievement requires at least two parameters", {}, "",
          true },
        { "gameNetwork.request( 'unlockAchievement', 'a', listener( 'x' ), 4 )",
          "unlockAchievement cannot take more than three parameters", {}, "", true },
        { "gameNetwork.request( 'unlockAchievement', 5 )",
          "unlockAchievement second parameter must be the achievement identifier to unlock", {}, "", true },
        { "gameNetwork.request( 'unlockAchievement', { percentComplete = 50 } )",
          "unlockAchievement for gameNetwork/Game Center could not convert your table to a GKAchievement object. "
          "Please verify you supplied the correct fields and value types.",
          { "Error: gameNetwork/Game Center achievement must have a string for the key 'identifier'\n" }, "", true },
        // loadScores: each message, and the scores still load
        { "gameNetwork.request( 'loadScores', { leaderboard = { playerIDs = { 'G:2', true } } } )", "",
          { "Error: gameNetwork/Game Center Leaderboard properties for the key 'playerIDs' must be an array of "
            "strings. The element at index=2 is not a string.\n" },
          "", false },
        { "gameNetwork.request( 'loadScores', { leaderboard = { playerScope = 'Nowhere' } } )", "",
          { "Error: gameNetwork/Game Center Leaderboard has specified an invalid string value of: Nowhere, for key "
            "'playerScope' \n" },
          "", false },
        { "gameNetwork.request( 'loadScores', { leaderboard = { timeScope = 'Month' } } )", "", { kTimeScope }, "",
          false },
        // a range of another length, and ranges the service cannot serve
        { "gameNetwork.request( 'loadScores', { leaderboard = { range = { 1, 2, 3 } } } )", "", { kRange }, "", false },
        { "gameNetwork.request( 'loadScores', { leaderboard = { range = { 0, 10 } } } )", "", { kRange }, "", false },
        { "gameNetwork.request( 'loadScores', { leaderboard = { range = { 1, 0 } } } )", "", { kRange }, "", false },
        { "gameNetwork.request( 'loadScores', { leaderboard = { range = { 1, 101 } } } )", "", { kRange }, "", false },
        { "gameNetwork.request( 'loadScores', { leaderboard = { range = { 'a', 5 } } } )", "", { kRange }, "", false },
        // setHighScore: the score and the event's copy each say it
        { "gameNetwork.request( 'setHighScore', { localPlayerScore = { value = 3 } } )",
          "setHighScore for gameNetwork/Game Center could not convert your table to a GKScore object. Please verify "
          "you supplied the correct fields and value types.",
          { kCategory, kCategory }, "", true },
        // the provider's own errors, as events
        { "gameNetwork.request( 'loadPlayerPhoto', { playerID = 'G:old', listener = listener( 'photo' ) } )", "", {},
          "photo: {data={alias=old isFriend=false playerID=G:old} errorCode=1 errorMessage=This API is not "
          "available on this version of iOS. name=gameNetwork provider=gamecenter type=loadPlayerPhoto}",
          false },
        { "gameNetwork.request( 'loadAchievementImage', { achievementDescription = { identifier = 'none' }, "
          "listener = listener( 'image' ) } )",
          "", {},
          "image: {errorCode=2 errorMessage=No GKAchievement exists for requested identifier name=gameNetwork "
          "provider=gamecenter type=loadAchievementImage}",
          false },
        // turn-based matches: a required option missing, or a next
        // participant that names no one, refuses the command
        { "gameNetwork.request( 'endTurn', { data = 'x', nextParticipant = { 1 }, listener = listener( 'x' ) } )",
          "endTurn for gameNetwork/Game Center requires a string for the key 'matchID'", {}, "", true },
        { "gameNetwork.request( 'endTurn', { matchID = 'M1', nextParticipant = { 1 } } )",
          "endTurn for gameNetwork/Game Center requires a string for the key 'data'", {}, "", true },
        { "gameNetwork.request( 'endMatch', { matchID = 'M1', outcome = {} } )",
          "endMatch for gameNetwork/Game Center requires a string for the key 'data'", {}, "", true },
        { "gameNetwork.request( 'endMatch', { matchID = 'M1', data = '', outcome = 'won' } )",
          "endMatch for gameNetwork/Game Center requires a table for the key 'outcome'", {}, "", true },
        { "gameNetwork.request( 'quitMatch', { matchID = 'M1', data = '', nextParticipant = { 1 } } )",
          "quitMatch for gameNetwork/Game Center requires a string for the key 'outcome'", {}, "", true },
        { "gameNetwork.request( 'loadCurrentPlayer', { listener = listener( 'x' ) } )",
          "loadCurrentPlayer for gameNetwork/Game Center requires a string for the key 'matchID'", {}, "", true },
        { "gameNetwork.request( 'loadMatchData', { listener = listener( 'x' ) } )",
          "loadMatchData for gameNetwork/Game Center requires a string for the key 'matchID'", {}, "", true },
        { "gameNetwork.request( 'endTurn', { matchID = 'M1', data = '', listener = listener( 'x' ) } )",
          "endTurn for gameNetwork/Game Center: the key 'nextParticipant' names no participant of the match", {}, "",
          true },
        { "gameNetwork.request( 'endTurn', { matchID = 'M1', data = '', nextParticipant = { 'G:nobody' } } )",
          "endTurn for gameNetwork/Game Center: the key 'nextParticipant' names no participant of the match", {}, "",
          true },
        { "gameNetwork.request( 'endTurn', { matchID = 'M1', data = '', nextParticipant = { 2 } } )",
          "endTurn for gameNetwork/Game Center: the key 'nextParticipant' names no participant of the match", {}, "",
          true },
        { "gameNetwork.request( 'quitMatch', { matchID = 'M1', data = '', outcome = 'quit', nextParticipant = { '5' } } )",
          "quitMatch for gameNetwork/Game Center: the key 'nextParticipant' names no participant of the match", {}, "",
          true },
    };
    for (const MessageCase& c : kCases)
    {
        SCOPED_TRACE(c.chunk);
        // Cleared first so the startsNothing check sees only this chunk's calls.
        g.service.ClearCalls();
        std::string log;
        // The returned error is empty when the chunk raised nothing; the log collects what the
        // provider printed.
        const std::string error = g.Run(c.chunk, &log);
        if (*c.error)
        {
            // The error carries the chunk name and line as the Lua error position.
            EXPECT_EQ(std::string("test.lua:1: ") + c.error, error);
        }
        else
        {
            // Cases that only log or report an event must not raise.
            EXPECT_EQ("", error);
        }
        // Where the next expected line is searched from.
        size_t at = 0;
        for (const char* line : c.logged)
        {
            const size_t found = log.find(line, at);
            // The whole log is printed so a reworded message can be seen next to the expected one.
            EXPECT_NE(std::string::npos, found) << "not logged: " << line << "\nlog: " << log;
            // On a miss, the position stays put so the later lines are still checked; on a hit, it
            // moves one past the start of the match.
            at = found == std::string::npos ? at : found + 1;
        }
        // No expected lines means nothing at all may be logged, not just nothing in particular.
        if (c.logged.empty())
        {
            EXPECT_EQ("", log);
        }
        EXPECT_EQ(c.events, g.Events());
        if (c.startsNothing)
        {
            // The provider must refuse before asking the service for anything.
            EXPECT_EQ("", g.service.Calls());
        }
        // Whatever the case put up comes down.
        g.service.FinishShown();
    }
}

// Outcomes are looked up in three passes: player ID, then the position as text, then the integer
// position counting from zero. A later pass overwrites an earlier one. For example, { 'won',
// 'lost' } sets positions 1 and 2, giving 0,2,3.
TEST(GameCenterMessages, EndMatchOutcomesAreFoundByPlayerThenPositionTextThenIntegerKeyCountingFromZero)
{
    GameCenterGame g;
    ASSERT_TRUE(g.started);
    g.SignIn();
    const struct
    {
        const char* outcome;
        // Listed in participant order; a participant whose key matched no outcome shows 0.
        const char* outcomes; // of the participants G:1, G:2, G:3, as numbers
    } kCases[] = {
        // A Lua array's keys 1 and 2 are the positions 1 and 2: position 0
        // keeps its outcome.
        { "{ 'won', 'lost' }", "0,2,3" },
        { "{ ['0'] = 'won', ['1'] = 'lost' }", "2,3,0" },
        { "{ ['G:3'] = 'first', ['G:1'] = 'second' }", "7,0,6" },
        // Names are matched exactly: "Won" is no outcome, so "none".
        { "{ [0] = 'Won', [1] = 'timeExpired', [2] = 'fourth' }", "0,5,9" },
        // Later lookups override earlier ones: player ID, text, integer.
        { "{ ['G:1'] = 'quit', ['0'] = 'tied', [0] = 'third' }", "8,0,0" },
        { "{ ['G:2'] = 'quit', ['1'] = 'tied' }", "0,4,0" },
        // A number counts as its text, which names no outcome.
        { "{ [1] = 3 }", "0,0,0" },
    };
    // Counts the matches so each case ends a match of its own, whose three participants have
    // reported no outcome.
    int n = 0;
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.outcome);
        // The returned identifier is used both in the request and in the expected call line.
        const std::string id = g.AddMatch("M" + std::to_string(++n), { "G:1", "G:2", "G:3" });
        EXPECT_EQ("", g.Run(std::string("gameNetwork.request( 'endMatch', { matchID = '") + id
                            + "', data = 'end', outcome = " + c.outcome + ", listener = listener( 'end' ) } )"));
        // The data is recorded as the hex of its bytes, so 'end' appears as 656e64.
        EXPECT_EQ("EndMatchInTurn " + id + " outcomes=" + c.outcomes + " data=656e64\n", g.service.Calls());
        // Success gives the listener only the event's name, provider and type, with no data.
        EXPECT_EQ("end: {name=gameNetwork provider=gamecenter type=endMatch}", g.Events());
        // Cleared so the next case's Calls() holds only its own EndMatchInTurn line.
        g.service.ClearCalls();
    }
}
