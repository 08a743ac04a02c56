/*
 * Reads the Lua values a game passes to Game Center calls into the game-service records, mostly
 * through WithField, which pushes one field, hands its absolute stack index to a lambda and pops
 * it again. Each reader checks a value's Lua type before reading it, so a field of the wrong type
 * leaves the record's existing value. Bad elements and scope names are logged and skipped, and
 * only RequiredString raises. Integer is the shared number reader: it truncates, refuses NaN and
 * saturates to int64, and counts, ranges, scores and positions all go through it.
 */
#include "GameCenterOptions.h"

#include "Lua/LuaArgs.h"

#include <cmath>
#include <cstring>

#include <strings.h>

namespace Kel {

// The event name that IsListener checks listeners against.
const char GameCenterOptions::kEventName[] = "gameNetwork";

namespace {

// The format takes the offending value first, then the key name.
const char kInvalidScope[] =
    "Error: gameNetwork/Game Center Leaderboard has specified an invalid string value of: %s, for key '%s' \n";

// The field's value on the top while f runs; popped after.
template <typename F>
void WithField(lua_State* L, int table, const char* key, F f)
{
    lua_getfield(L, table, key);
    // Passing lua_gettop gives f an absolute index that stays valid while f pushes more values,
    // which -1 would not.
    f(lua_gettop(L));
    // f must leave the stack balanced, or this pop removes the wrong value.
    lua_pop(L, 1);
}

bool IsString(lua_State* L, int index)
{
    // An exact type check: a number, which lua_isstring would accept, is not a string here.
    return LUA_TSTRING == lua_type(L, index);
}

std::string StringAt(lua_State* L, int index)
{
    size_t length = 0;
    // Reading with a length keeps embedded zero bytes; a null result gives an empty string. On a
    // number, lua_tolstring turns the stack slot itself into a string, and callers here only pass
    // pushed copies.
    const char* text = lua_tolstring(L, index, &length);
    return text ? std::string(text, length) : std::string();
}

// The strings of the table at index, from 1 to its length; elements that
// are no string are logged with the message and skipped.
void Strings(lua_State* L, int index, const char* message, std::vector<std::string>& out)
{
    // Only indices 1 to n are read, so keys outside the sequence are ignored and an empty table
    // adds nothing.
    const int n = (int)lua_objlen(L, index);
    // Appends to out; a caller that wants a fresh list clears it first, as StringList does.
    out.reserve(out.size() + (size_t)n);
    for (int i = 1; i <= n; ++i)
    {
        lua_rawgeti(L, index, i);
        if (IsString(L, -1))
        {
            out.push_back(StringAt(L, -1));
        }
        else
        {
            // The message receives the 1-based index of the skipped element.
            ZolvinLuaLog(L, message, i);
        }
        lua_pop(L, 1);
    }
}

uint32_t Unsigned32(int64_t value)
{
    // Clamps into 0..UINT32_MAX: -5 gives 0, 5000000000 gives UINT32_MAX, 7 stays 7.
    return value < 0 ? 0u : value > (int64_t)UINT32_MAX ? UINT32_MAX : (uint32_t)value;
}

} // anonymous namespace

bool GameCenterOptions::IsListener(lua_State* L, int index)
{
    return 0 != ZolvinLuaIsListener(L, index, kEventName);
}

ZolvinLuaRef GameCenterOptions::ListenerAt(lua_State* L, int index)
{
    // The caller owns the new reference and must release it.
    return IsListener(L, index) ? ZolvinLuaNewRef(L, index) : nullptr;
}

ZolvinLuaRef GameCenterOptions::ListenerField(lua_State* L, int table)
{
    // nil or any other non-table gives null without a log.
    if (!lua_istable(L, table))
    {
        return nullptr;
    }
    ZolvinLuaRef listener = nullptr;
    WithField(L, table, "listener", [&](int value) { listener = ListenerAt(L, value); });
    return listener;
}

bool GameCenterOptions::StringList(lua_State* L, int index, std::vector<std::string>& out)
{
    // Cleared before the type check, so a false result always comes with an empty list.
    out.clear();
    if (!lua_istable(L, index))
    {
        return false;
    }
    Strings(L, index,
            "Error: gameNetwork/Game Center expecting an array of strings. The element at index=%d is not a string.\n",
            out);
    return true;
}

bool GameCenterOptions::TimeScope(lua_State* L, int index, GameServiceLeaderboardQuery::TimeScope& out)
{
    const char* name = lua_tostring(L, index);
    // The caller passes a string; Leaderboard checks IsString before calling.
    if (0 == strcasecmp(name, "AllTime"))
    {
        out = GameServiceLeaderboardQuery::kAllTime;
    }
    else if (0 == strcasecmp(name, "Week"))
    {
        out = GameServiceLeaderboardQuery::kWeek;
    }
    else if (0 == strcasecmp(name, "Today"))
    {
        out = GameServiceLeaderboardQuery::kToday;
    }
    else
    {
        // out is left unchanged when the name is not recognized.
        ZolvinLuaLog(L, kInvalidScope, name, "timeScope");
        return false;
    }
    return true;
}

void GameCenterOptions::Leaderboard(lua_State* L, int index, GameServiceLeaderboardQuery& out)
{
    // A non-table leaves out exactly as it was; unlike MatchRequest, nothing is reset.
    if (!lua_istable(L, index))
    {
        return;
    }
    WithField(L, index, "playerIDs", [&](int ids) {
        // An empty table is skipped and hasPlayerIDs keeps its value; the IDs are appended to
        // whatever out.playerIDs already holds.
        if (lua_istable(L, ids) && lua_objlen(L, ids) >= 1)
        {
            out.hasPlayerIDs = true;
            Strings(L, ids,
                    "Error: gameNetwork/Game Center Leaderboard properties for the key 'playerIDs' must be an array of "
                    "strings. The element at index=%d is not a string.\n",
                    out.playerIDs);
        }
    });
    WithField(L, index, "category", [&](int category) {
        if (IsString(L, category))
        {
            out.category = StringAt(L, category);
        }
    });
    WithField(L, index, "playerScope", [&](int scope) {
        if (!IsString(L, scope))
        {
            return;
        }
        const char* name = lua_tostring(L, scope);
        if (0 == strcasecmp(name, "Global"))
        {
            out.playerScope = GameServiceLeaderboardQuery::kGlobal;
        }
        else if (0 == strcasecmp(name, "FriendsOnly"))
        {
            out.playerScope = GameServiceLeaderboardQuery::kFriendsOnly;
        }
        else
        {
            // The scope stays unchanged after the log.
            ZolvinLuaLog(L, kInvalidScope, name, "playerScope");
        }
    });
    WithField(L, index, "timeScope", [&](int scope) {
        if (IsString(L, scope))
        {
            // The result is ignored: a bad name has already been logged and leaves the scope as it
            // was.
            TimeScope(L, scope, out.timeScope);
        }
    });
    WithField(L, index, "range", [&](int range) {
        if (!lua_istable(L, range))
        {
            return;
        }
        // A range the service cannot serve is refused like one of the
        // wrong length: the first rank counts from 1, and at most 100
        // ranks come at once.
        int64_t location = 0, length = 0;
        bool usable = 2 == lua_objlen(L, range);
        // Both elements are pushed whatever the table's length, so the pop of two below always
        // balances.
        lua_rawgeti(L, range, 1);
        lua_rawgeti(L, range, 2);
        // Examples: {1, 25} is taken; {0, 10}, {1, 101} and {5} are each refused and logged, and
        // hasRange stays as it was.
        usable = usable && Integer(L, -2, location) && Integer(L, -1, length) && location >= 1 && length >= 1
                 && length <= 100;
        lua_pop(L, 2);
        if (usable)
        {
            out.hasRange = true;
            out.rangeLocation = location;
            out.rangeLength = length;
        }
        else
        {
            ZolvinLuaLog(L, "Error: gameNetwork/Game Center Leaderboard must have an array of exactly 2 elements "
                            "for the key 'range' \n");
        }
    });
}

void GameCenterOptions::MatchRequest(lua_State* L, int index, GameServiceMatchRequest& out)
{
    // Reset first, so a non-table or a missing field gives the record's defaults.
    out = GameServiceMatchRequest();
    if (!lua_istable(L, index))
    {
        return;
    }
    WithField(L, index, "playerIDs", [&](int ids) { StringList(L, ids, out.playersToInvite); });
    // Pointers into out let one loop read all three counts, each clamped by Unsigned32: -1 gives
    // 0.
    const struct
    {
        const char* key;
        uint32_t* value;
    } counts[] = { { "minPlayers", &out.minPlayers }, { "maxPlayers", &out.maxPlayers },
                   { "playerGroup", &out.playerGroup } };
    for (const auto& count : counts)
    {
        WithField(L, index, count.key, [&](int value) {
            int64_t n = 0;
            if (Integer(L, value, n))
            {
                *count.value = Unsigned32(n);
            }
        });
    }
    WithField(L, index, "inviteMessage", [&](int message) {
        // lua_isstring also accepts numbers, so an inviteMessage of 42 becomes "42".
        if (lua_isstring(L, message))
        {
            out.hasInviteMessage = true;
            out.inviteMessage = StringAt(L, message);
        }
    });
    WithField(L, index, "playerAttributes", [&](int attributes) {
        if (!lua_istable(L, attributes))
        {
            return;
        }
        out.hasPlayerAttributes = true;
        // The mask starts from 0 whenever the field is a table, even an empty one.
        out.playerAttributes = 0;
        lua_pushnil(L);
        // Walks every pair; only the values count, and because the bits are ORed, the traversal
        // order does not matter.
        while (lua_next(L, attributes))
        {
            int64_t n = 0;
            // Bit n - 1, the shift taken modulo 32 as the unsigned
            // arithmetic of a 32-bit mask does: 0 sets bit 31, -1 bit 30.
            if (Integer(L, -1, n) && n <= 32)
            {
                // Examples: 1 sets bit 0, 32 gives remainder 0 and sets bit 31, -33 gives
                // remainder -1 and sets bit 30, and 33 is skipped by the check above.
                const int64_t remainder = n % 32;
                out.playerAttributes |= 1u << (unsigned)((remainder - 1 + 64) % 32);
            }
            // Pops only the value and keeps the key, which lua_next needs for the next step.
            lua_pop(L, 1);
        }
    });
}

bool GameCenterOptions::Achievement(lua_State* L, int table, GameServiceAchievement& out)
{
    bool found = false;
    WithField(L, table, "identifier", [&](int identifier) {
        // The identifier must be a real string; a number is refused.
        found = IsString(L, identifier);
        if (found)
        {
            out.identifier = StringAt(L, identifier);
        }
    });
    if (!found)
    {
        ZolvinLuaLog(L, "Error: gameNetwork/Game Center achievement must have a string for the key 'identifier'\n");
        return false;
    }
    WithField(L, table, "percentComplete", [&](int percent) {
        // A number is copied and nil means 100; any other type leaves out's value.
        if (LUA_TNUMBER == lua_type(L, percent))
        {
            out.percentComplete = lua_tonumber(L, percent);
        }
        else if (lua_isnil(L, percent))
        {
            out.percentComplete = 100.0;
        }
    });
    WithField(L, table, "showsCompletionBanner", [&](int banner) {
        // Read only when the record supports completion banners; otherwise the field is ignored.
        if (lua_isboolean(L, banner) && out.supportsCompletionBanner)
        {
            out.showsCompletionBanner = lua_toboolean(L, banner);
        }
    });
    return true;
}

bool GameCenterOptions::Score(lua_State* L, int table, GameServiceScore& out)
{
    bool found = false;
    WithField(L, table, "category", [&](int category) {
        found = IsString(L, category);
        if (found)
        {
            out.category = StringAt(L, category);
        }
    });
    if (!found)
    {
        ZolvinLuaLog(L, "Error: gameNetwork/Game Center score must have a string for the key 'category'\n");
        return false;
    }
    WithField(L, table, "value", [&](int value) {
        int64_t n = 0;
        // The type check keeps out numeric strings, which Integer alone would accept; 12.9 is
        // stored as 12.
        if (LUA_TNUMBER == lua_type(L, value) && Integer(L, value, n))
        {
            out.value = n;
        }
    });
    WithField(L, table, "context", [&](int context) {
        if (LUA_TNUMBER != lua_type(L, context) || !out.supportsContext)
        {
            return;
        }
        // An unsigned 64-bit context: negative numbers keep their two's
        // complement bits, as an unsigned read of a signed number does.
        const double d = lua_tonumber(L, context);
        int64_t n = 0;
        // This literal rounds to 2^64 as a double, so the branch catches d of 2^64 and above; the
        // next branch covers 2^63 up to 2^64, which converts exactly.
        if (d >= 18446744073709551615.0)
        {
            out.context = UINT64_MAX;
        }
        else if (d >= 9223372036854775807.0)
        {
            out.context = (uint64_t)d;
        }
        else if (Integer(L, context, n))
        {
            // Examples: -1 gives all 64 bits set, 3.7 gives 3; NaN is refused by Integer and
            // leaves the context as it was.
            out.context = (uint64_t)n;
        }
    });
    WithField(L, table, "shouldSetDefaultLeaderboard", [&](int flag) {
        if (lua_isboolean(L, flag) && out.supportsDefaultLeaderboard)
        {
            out.shouldSetDefaultLeaderboard = lua_toboolean(L, flag);
        }
    });
    return true;
}

ZolvinValue GameCenterOptions::ScoreCopy(lua_State* L, int table)
{
    bool found = false;
    // Only checks that a category is present; its value is copied in the loop below.
    WithField(L, table, "category", [&](int category) { found = IsString(L, category); });
    if (!found)
    {
        ZolvinLuaLog(L, "Error: gameNetwork/Game Center score must have a string for the key 'category'\n");
        return nullptr;
    }
    ZolvinValue copy = ZolvinValueNewDictionary();
    // integer marks keys read through Integer, so a rank of 3.9 is stored as 3; other numbers are
    // copied as they are.
    const struct
    {
        const char* key;
        int type;
        bool integer;
    } keys[] = {
        { "category", LUA_TSTRING, false },   { "value", LUA_TNUMBER, false },
        { "context", LUA_TNUMBER, false },    { "shouldSetDefaultLeaderboard", LUA_TBOOLEAN, false },
        { "date", LUA_TSTRING, false },       { "formattedValue", LUA_TSTRING, false },
        { "playerID", LUA_TSTRING, false },   { "rank", LUA_TNUMBER, true },
        { "unixTime", LUA_TNUMBER, true },
    };
    for (const auto& k : keys)
    {
        WithField(L, table, k.key, [&](int value) {
            // The type must match exactly, so, for example, a numeric string given for "value" is
            // left out of the copy.
            if (k.type != lua_type(L, value))
            {
                return;
            }
            ZolvinValue v = nullptr;
            int64_t n = 0;
            if (k.integer)
            {
                v = Integer(L, value, n) ? ZolvinValueNewNumber((double)n) : nullptr;
            }
            else if (LUA_TNUMBER == k.type)
            {
                v = ZolvinValueNewNumber(lua_tonumber(L, value));
            }
            else if (LUA_TBOOLEAN == k.type)
            {
                v = ZolvinValueNewBoolean(lua_toboolean(L, value));
            }
            else
            {
                const std::string text = StringAt(L, value);
                v = ZolvinValueNewString(text.data(), text.size());
            }
            if (v)
            {
                ZolvinValueDictionarySetString(copy, k.key, v);
                ZolvinValueRelease(v);
            }
        });
    }
    return copy;
}

bool GameCenterOptions::Integer(lua_State* L, int index, int64_t& out)
{
    // lua_isnumber accepts numeric strings too, so "12" reads as 12.
    if (!lua_isnumber(L, index))
    {
        return false;
    }
    // Truncated toward zero, so -2.7 gives -2; infinity passes the NaN check and saturates below.
    const double d = std::trunc(lua_tonumber(L, index));
    if (std::isnan(d))
    {
        return false;
    }
    // 2^63 is the first double past the type's end.
    out = d >= 9223372036854775808.0 ? INT64_MAX : d < -9223372036854775808.0 ? INT64_MIN : (int64_t)d;
    return true;
}

std::string GameCenterOptions::RequiredString(lua_State* L, int table, const char* key, const char* command)
{
    std::string text;
    bool found = false;
    WithField(L, table, key, [&](int value) {
        // lua_isstring accepts numbers as well, so a numeric value is returned as its text.
        found = 0 != lua_isstring(L, value);
        if (found)
        {
            text = StringAt(L, value);
        }
    });
    if (!found)
    {
        LuaArgs::Raise(L, "%s for gameNetwork/Game Center requires a string for the key '%s'", command, key);
    }
    return text;
}

GameCenterOptions::NextKind GameCenterOptions::NextParticipant(lua_State* L, int table, int64_t& position,
                                                               std::string& playerID)
{
    // Stays kNoNext when the field is missing, is no table, or element 1 is neither a number nor a
    // string.
    NextKind kind = kNoNext;
    WithField(L, table, "nextParticipant", [&](int next) {
        if (!lua_istable(L, next))
        {
            return;
        }
        lua_rawgeti(L, next, 1);
        // Integer is tried first, so a numeric string such as "2" counts as position 2 rather than
        // as a player ID.
        if (Integer(L, -1, position))
        {
            kind = kNextPosition;
        }
        else if (IsString(L, -1))
        {
            playerID = StringAt(L, -1);
            kind = kNextPlayerID;
        }
        lua_pop(L, 1);
    });
    return kind;
}

} // namespace Kel
