// Kel::GameCenterOptions: how the Game Center provider reads what a game
// hands it (listeners, string lists, leaderboard and match-request options,
// achievements, scores, required match options, the next participant) into
// the game service's records, with the provider's own messages for values
// it skips. Readers that log go on with what they could read; the required
// options raise a Lua error before anything starts. Every reader leaves the
// stack as it found it. Main thread only.
#ifndef KEL_PLUGINS_GAMECENTER_GAMECENTEROPTIONS_H
#define KEL_PLUGINS_GAMECENTER_GAMECENTEROPTIONS_H

#include "GameServiceRecords.h"

#include "ZolvinPlugin.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Kel {

class GameCenterOptions
{
public:
    static const char kEventName[];

    // Whether the value at index is a listener for "gameNetwork" events.
    static bool IsListener(lua_State* L, int index);
    // A new reference to the value at index when it is a listener; null
    // otherwise.
    static ZolvinLuaRef ListenerAt(lua_State* L, int index);
    // The same for the field "listener" of the table at index.
    static ZolvinLuaRef ListenerField(lua_State* L, int table);

    // The string list of the value at index: false (and no list) when it is
    // not a table; elements that are no string are logged and skipped.
    static bool StringList(lua_State* L, int index, std::vector<std::string>& out);

    // A time scope name, without regard to case; any other string is
    // logged and leaves the scope unset (false).
    static bool TimeScope(lua_State* L, int index, GameServiceLeaderboardQuery::TimeScope& out);
    // The options of a leaderboard (the table at index, or none when it is
    // no table) for "loadScores".
    static void Leaderboard(lua_State* L, int index, GameServiceLeaderboardQuery& out);
    // The match-request options of the table at index (none when it is no
    // table: two players, no invitees).
    static void MatchRequest(lua_State* L, int index, GameServiceMatchRequest& out);

    // The achievement of a table; false (logged) without an identifier.
    static bool Achievement(lua_State* L, int table, GameServiceAchievement& out);
    // The score of a table; false (logged) without a category.
    static bool Score(lua_State* L, int table, GameServiceScore& out);
    // The event's copy of a score table: the keys of their types only; null
    // (logged) without a category.
    static ZolvinValue ScoreCopy(lua_State* L, int table);

    // The number at index truncated toward zero to a 64-bit integer,
    // saturated at the type's ends; false for what is no number and NaN.
    static bool Integer(lua_State* L, int index, int64_t& out);

    // The string field key of the table at index: raises "<command> for
    // gameNetwork/Game Center requires a string for the key '<key>'" when
    // there is none.
    static std::string RequiredString(lua_State* L, int table, const char* key, const char* command);

    // "nextParticipant": a table whose element 1 is a position from 0 (a
    // number or numeric string) or a player ID.
    enum NextKind
    {
        kNoNext,
        kNextPosition,
        kNextPlayerID,
    };
    static NextKind NextParticipant(lua_State* L, int table, int64_t& position, std::string& playerID);
};

} // namespace Kel

#endif // KEL_PLUGINS_GAMECENTER_GAMECENTEROPTIONS_H
