/*
 * Keeps the local game service's players, friendships, scores, achievements, turn-based matches
 * and pending turn events in one SQLite database file. Open creates the tables and must run before
 * the other calls. Every SQL statement goes through the Statement wrapper with bound values.
 * Writers that change several rows run inside Transaction, which holds the write lock for the
 * whole body and rolls back on failure. The match calls and plain reads open no transaction of
 * their own. ChangedElsewhere lets a caller notice commits made to the same file by other
 * connections.
 */
#include "platform/gamecenter/GameCenterStore.h"

#include "platform/ios/kit/KitBundle.h"
#include "platform/ios/kit/KitFileManager.h"
#include "platform/ios/kit/KitSqliteStore.h"

#include <sqlite3.h>

#include <random>
#include <set>

namespace Kel {

namespace {

// One prepared statement, finalized when it goes. Values are bound, never
// written into the SQL.
class Statement
{
public:
    // A failed prepare leaves the statement null. Step then reports SQLITE_ERROR, so each caller's
    // failure path runs and reports the database's message.
    Statement(sqlite3* database, const char* sql) : fStatement(nullptr)
    {
        sqlite3_prepare_v2(database, sql, -1, &fStatement, nullptr);
    }
    // sqlite3_finalize accepts a null statement, so an unprepared Statement is also destroyed
    // without harm.
    ~Statement() { sqlite3_finalize(fStatement); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool IsPrepared() const { return nullptr != fStatement; }

    // Column 0 of every row as text, added to out; false when a step fails.
    bool FirstColumn(std::vector<std::string>& out)
    {
        int rc;
        while (SQLITE_ROW == (rc = Step()))
        {
            out.push_back(TextAt(0));
        }
        return SQLITE_DONE == rc;
    }

    Statement& Text(int i, const std::string& text)
    {
        // SQLITE_TRANSIENT makes SQLite copy the bytes at bind time, so the string may go away
        // before the statement runs.
        sqlite3_bind_text64(fStatement, i, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        return *this;
    }
    // Any bytes; an empty blob stays a blob, not NULL.
    Statement& Blob(int i, const std::string& bytes)
    {
        if (bytes.empty())
        {
            // matches.data is NOT NULL, so a match with no data must still store a zero-length
            // blob.
            sqlite3_bind_zeroblob(fStatement, i, 0);
        }
        else
        {
            sqlite3_bind_blob64(fStatement, i, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
        }
        return *this;
    }
    Statement& Integer(int i, int64_t value)
    {
        sqlite3_bind_int64(fStatement, i, value);
        return *this;
    }
    Statement& Real(int i, double value)
    {
        sqlite3_bind_double(fStatement, i, value);
        return *this;
    }
    Statement& Null(int i)
    {
        sqlite3_bind_null(fStatement, i);
        return *this;
    }

    // SQLITE_ROW, SQLITE_DONE or the error.
    int Step() { return fStatement ? sqlite3_step(fStatement) : SQLITE_ERROR; }
    // Runs a statement that gives no rows: true when it completed.
    bool Run() { return SQLITE_DONE == Step(); }

    bool IsNull(int column) const { return SQLITE_NULL == sqlite3_column_type(fStatement, column); }
    std::string TextAt(int column) const
    {
        // The value is read as a blob, so any bytes, including zeros, come back whole. A NULL
        // value comes back as an empty string.
        const void* bytes = sqlite3_column_blob(fStatement, column);
        const int size = sqlite3_column_bytes(fStatement, column);
        return bytes ? std::string(static_cast<const char*>(bytes), (size_t)size) : std::string();
    }
    int64_t IntegerAt(int column) const { return sqlite3_column_int64(fStatement, column); }
    double RealAt(int column) const { return sqlite3_column_double(fStatement, column); }

private:
    sqlite3_stmt* fStatement;
};

// Every statement is IF NOT EXISTS, so Open can run the whole list against an existing file. A
// NULL participant player marks a free slot. Turn event ids only grow, which TakeTurnEvents relies
// on.
const char* const kSchema[] = {
    "CREATE TABLE IF NOT EXISTS players (id TEXT PRIMARY KEY NOT NULL, alias TEXT NOT NULL UNIQUE)",
    "CREATE TABLE IF NOT EXISTS friends (player TEXT NOT NULL, friend TEXT NOT NULL, PRIMARY KEY (player, friend))",
    "CREATE TABLE IF NOT EXISTS scores (player TEXT NOT NULL, category TEXT NOT NULL, value INTEGER NOT NULL,"
    " context INTEGER NOT NULL DEFAULT 0, date REAL NOT NULL)",
    "CREATE INDEX IF NOT EXISTS scoresByCategory ON scores (category, value DESC, date)",
    "CREATE TABLE IF NOT EXISTS defaultLeaderboards (player TEXT PRIMARY KEY NOT NULL, category TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS achievements (player TEXT NOT NULL, identifier TEXT NOT NULL, percent REAL NOT NULL,"
    " date REAL NOT NULL, banner INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (player, identifier))",
    "CREATE TABLE IF NOT EXISTS matches (id TEXT PRIMARY KEY NOT NULL, status INTEGER NOT NULL,"
    " current INTEGER NOT NULL, data BLOB NOT NULL, minPlayers INTEGER NOT NULL, maxPlayers INTEGER NOT NULL,"
    " playerGroup INTEGER NOT NULL, created REAL NOT NULL)",
    "CREATE TABLE IF NOT EXISTS participants (match TEXT NOT NULL, slot INTEGER NOT NULL, player TEXT,"
    " status INTEGER NOT NULL, outcome INTEGER NOT NULL DEFAULT 0, removed INTEGER NOT NULL DEFAULT 0,"
    " PRIMARY KEY (match, slot))",
    "CREATE TABLE IF NOT EXISTS turnEvents (id INTEGER PRIMARY KEY AUTOINCREMENT, player TEXT NOT NULL,"
    " kind TEXT NOT NULL, match TEXT NOT NULL, players TEXT NOT NULL)",
};

// Player IDs are "G:" and ten random digits, as the game kit's look.
std::string NewPlayerID()
{
    // One device serves every call. Each ID takes a fresh draw from 0 to 9999999999.
    static std::random_device device;
    std::uniform_int_distribution<uint64_t> digits(0, 9999999999ull);
    std::string id = std::to_string(digits(device));
    // The number is padded to ten digits: a draw of 42 gives "G:0000000042".
    return "G:" + std::string(10 - id.size(), '0') + id;
}

std::string JoinLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
    {
        // Every line ends with a newline, the last one included, so SplitLines gets each line
        // back. An empty list joins to an empty string.
        text += line;
        text += '\n';
    }
    return text;
}

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    // Text after the last newline is not kept; for text made by JoinLines there is none. For
    // example, {"a", ""} joins to "a\n\n" and splits back into {"a", ""}.
    for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start))
    {
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

} // anonymous namespace

std::string GameCenterStore::PathForBundle(const KitBundle& bundle)
{
    // The database lives under the bundle's own home directory, so each game's home holds its own
    // store.
    return KitFileManager::HomeDirectory(bundle) + "/Library/Application Support/gamecenter.sqlite3";
}

// The file is not touched until Open. The data version starts at -1 so that the ChangedElsewhere
// call made by Open records the first real value.
GameCenterStore::GameCenterStore(const std::string& path)
:   fPath(path),
    fDatabase(nullptr),
    fDataVersion(-1)
{
}

GameCenterStore::~GameCenterStore()
{
    Close();
}

std::string GameCenterStore::LastError() const
{
    // The fallback message covers calls made before Open succeeds or after Close.
    return fDatabase ? sqlite3_errmsg(fDatabase) : "the store is not open";
}

bool GameCenterStore::Execute(const char* sql, std::string& error)
{
    char* message = nullptr;
    if (SQLITE_OK != sqlite3_exec(fDatabase, sql, nullptr, nullptr, &message))
    {
        // sqlite3_exec's own message is preferred, with the connection's last error otherwise.
        // sqlite3_free does nothing with a null pointer.
        error = message ? message : LastError();
        sqlite3_free(message);
        return false;
    }
    return true;
}

void GameCenterStore::Close()
{
    if (fDatabase)
    {
        sqlite3_close(fDatabase);
        // The pointer is nulled so Close can run again, as the destructor does, and so a later
        // Open starts afresh.
        fDatabase = nullptr;
    }
}

bool GameCenterStore::Open(std::string& error)
{
    if (fDatabase)
    {
        return true;
    }
    // WAL lets other connections keep reading while one writes, and synchronous FULL syncs each
    // commit to disk.
    bool ready = KitSqliteStore::Open(fPath, kDefaultBusyTimeoutMS,
                                      "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL; PRAGMA foreign_keys = OFF",
                                      fDatabase, error);
    // The whole schema runs in one transaction, so a failure leaves no partly created set of
    // tables committed.
    ready = ready && Transaction([this](std::string& e) {
        for (const char* sql : kSchema)
        {
            if (!Execute(sql, e))
            {
                return false;
            }
        }
        return true;
    }, error);
    if (!ready)
    {
        // A failed open leaves nothing open, so a later Open retries from the start.
        Close();
        return false;
    }
    // The current data_version is recorded here, so the caller's next ChangedElsewhere reports
    // only commits made after the open.
    ChangedElsewhere();
    return true;
}

bool GameCenterStore::Transaction(const std::function<bool(std::string& error)>& body, std::string& error)
{
    // IMMEDIATE takes the write lock at once: another process waits here
    // rather than failing halfway.
    if (!fDatabase || !Execute("BEGIN IMMEDIATE", error))
    {
        // With no database Execute never ran, so the error is set here, to "the store is not
        // open".
        if (!fDatabase)
        {
            error = LastError();
        }
        return false;
    }
    // The body and COMMIT share the error string. If the body fails, COMMIT is skipped and the
    // body's message stays.
    if (!body(error) || !Execute("COMMIT", error))
    {
        // A failed statement or COMMIT may already have ended the transaction, so ROLLBACK runs
        // only while one is still open.
        if (!sqlite3_get_autocommit(fDatabase))
        {
            sqlite3_exec(fDatabase, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        return false;
    }
    return true;
}

bool GameCenterStore::ChangedElsewhere()
{
    if (!fDatabase)
    {
        return false;
    }
    Statement s(fDatabase, "PRAGMA data_version");
    if (SQLITE_ROW != s.Step())
    {
        return false;
    }
    const int64_t version = s.IntegerAt(0);
    const bool changed = version != fDataVersion;
    fDataVersion = version;
    return changed;
}

// Players ----------------------------------------------------------------------

bool GameCenterStore::EnsurePlayer(const std::string& alias, GameServicePlayer& out, std::string& error)
{
    return Transaction([&](std::string& e) {
        // alias is UNIQUE, so a known alias gives back its player's ID and nothing is written.
        Statement find(fDatabase, "SELECT id FROM players WHERE alias = ?1");
        find.Text(1, alias);
        const int rc = find.Step();
        if (SQLITE_ROW == rc)
        {
            out.playerID = find.TextAt(0);
            out.alias = alias;
            return true;
        }
        if (SQLITE_DONE != rc)
        {
            e = LastError();
            return false;
        }
        // A new ID that no player has (the odds of a clash are tiny, but a
        // clash would merge two players).
        for (int attempt = 0; attempt < 16; ++attempt)
        {
            const std::string id = NewPlayerID();
            // OR IGNORE turns an ID clash into zero changes rather than a failure. The alias
            // cannot clash: the lookup above found none, and BEGIN IMMEDIATE keeps other writers
            // out until the commit.
            Statement insert(fDatabase, "INSERT OR IGNORE INTO players (id, alias) VALUES (?1, ?2)");
            insert.Text(1, id).Text(2, alias);
            if (!insert.Run())
            {
                e = LastError();
                return false;
            }
            // One change means the row went in. Zero means the ID was taken, so another is drawn,
            // for up to 16 tries.
            if (1 == sqlite3_changes(fDatabase))
            {
                out.playerID = id;
                out.alias = alias;
                return true;
            }
        }
        e = "no free player ID was found";
        return false;
    }, error);
}

bool GameCenterStore::FindPlayers(const std::vector<std::string>& ids, std::vector<GameServicePlayer>& out,
                                  std::string& error)
{
    out.clear();
    // There is one lookup per ID, and results follow the order of ids. Unknown IDs are left out,
    // so out may be shorter than ids, and a repeated ID appears twice.
    for (const std::string& id : ids)
    {
        Statement find(fDatabase, "SELECT alias FROM players WHERE id = ?1");
        find.Text(1, id);
        const int rc = find.Step();
        if (SQLITE_ROW == rc)
        {
            GameServicePlayer player;
            player.playerID = id;
            player.alias = find.TextAt(0);
            out.push_back(player);
        }
        else if (SQLITE_DONE != rc)
        {
            error = LastError();
            return false;
        }
    }
    return true;
}

bool GameCenterStore::FriendsOf(const std::string& player, std::vector<std::string>& out, std::string& error)
{
    out.clear();
    // Rowid order lists friends in the order their links were added.
    Statement s(fDatabase, "SELECT friend FROM friends WHERE player = ?1 ORDER BY rowid");
    s.Text(1, player);
    if (!s.FirstColumn(out))
    {
        error = LastError();
        return false;
    }
    return true;
}

bool GameCenterStore::AddFriendLinks(const std::string& player, const std::vector<std::string>& others,
                                     std::string& error)
{
    std::vector<GameServicePlayer> existing;
    // Only IDs that name a stored player are linked; the rest are ignored without error.
    if (!FindPlayers(others, existing, error))
    {
        return false;
    }
    for (const GameServicePlayer& other : existing)
    {
        // A player is never linked to itself.
        if (other.playerID == player)
        {
            continue;
        }
        // Two rows are written, one for each direction, so each side's FriendsOf lists the other.
        // OR IGNORE leaves an existing link in place without an error.
        for (int way = 0; way < 2; ++way)
        {
            Statement link(fDatabase, "INSERT OR IGNORE INTO friends (player, friend) VALUES (?1, ?2)");
            link.Text(1, way ? other.playerID : player).Text(2, way ? player : other.playerID);
            if (!link.Run())
            {
                error = LastError();
                return false;
            }
        }
    }
    return true;
}

// Scores -----------------------------------------------------------------------

bool GameCenterStore::AddScore(const std::string& player, const GameServiceScore& score, std::string& error)
{
    return Transaction([&](std::string& e) {
        Statement insert(fDatabase,
                         "INSERT INTO scores (player, category, value, context, date) VALUES (?1, ?2, ?3, ?4, ?5)");
        insert.Text(1, player).Text(2, score.category).Integer(3, score.value).Integer(4, (int64_t)score.context)
            .Real(5, score.date);
        if (!insert.Run())
        {
            e = LastError();
            return false;
        }
        if (score.shouldSetDefaultLeaderboard)
        {
            // REPLACE on the player key keeps one default category per player: the latest one set.
            Statement set(fDatabase, "INSERT OR REPLACE INTO defaultLeaderboards (player, category) VALUES (?1, ?2)");
            set.Text(1, player).Text(2, score.category);
            if (!set.Run())
            {
                e = LastError();
                return false;
            }
        }
        return true;
    }, error);
}

bool GameCenterStore::DefaultCategory(const std::string& player, std::string& out, std::string& error)
{
    // A player with no default gets an empty category and a true result.
    out.clear();
    Statement s(fDatabase, "SELECT category FROM defaultLeaderboards WHERE player = ?1");
    s.Text(1, player);
    const int rc = s.Step();
    if (SQLITE_ROW == rc)
    {
        out = s.TextAt(0);
    }
    else if (SQLITE_DONE != rc)
    {
        error = LastError();
        return false;
    }
    return true;
}

bool GameCenterStore::ScoredCategories(std::vector<std::string>& out, std::string& error)
{
    out.clear();
    // Each category is listed once, in the order of its first score ever stored.
    Statement s(fDatabase, "SELECT category FROM scores GROUP BY category ORDER BY MIN(rowid)");
    if (!s.FirstColumn(out))
    {
        error = LastError();
        return false;
    }
    return true;
}

bool GameCenterStore::BestScores(const std::string& category, double since, std::vector<GameServiceScore>& out,
                                 std::string& error)
{
    out.clear();
    Statement s(fDatabase, "SELECT player, value, context, date FROM scores WHERE category = ?1 AND date >= ?2"
                           " ORDER BY value DESC, date ASC, rowid ASC");
    // A negative since becomes -1e300, so scores of every date pass the filter.
    s.Text(1, category).Real(2, since < 0.0 ? -1e300 : since);
    std::set<std::string> seen;
    int rc;
    while (SQLITE_ROW == (rc = s.Step()))
    {
        const std::string player = s.TextAt(0);
        // Rows come best value first and, among equal values, earliest date first. So the first
        // row seen for a player is the one kept. For example, if A scores 10, later 10 again, then
        // 5, only the first 10 is listed.
        if (!seen.insert(player).second)
        {
            continue; // a lower (or later) score of a player already ranked
        }
        GameServiceScore score;
        score.category = category;
        score.playerID = player;
        score.value = s.IntegerAt(1);
        score.context = (uint64_t)s.IntegerAt(2);
        score.date = s.RealAt(3);
        // The formatted value is the plain decimal number, with no separators or units.
        score.formattedValue = std::to_string(score.value);
        out.push_back(score);
    }
    if (SQLITE_DONE != rc)
    {
        error = LastError();
        return false;
    }
    return true;
}

// Achievements ------------------------------------------------------------------

bool GameCenterStore::ReportAchievement(const std::string& player, const GameServiceAchievement& achievement,
                                        std::string& error)
{
    return Transaction([&](std::string& e) {
        // The upsert keeps the highest percent ever reported but takes the latest date and banner
        // flag. For example, reporting 80 then 50 leaves 80, with the second report's date.
        Statement upsert(fDatabase,
                         "INSERT INTO achievements (player, identifier, percent, date, banner) VALUES (?1, ?2, ?3, ?4, ?5)"
                         " ON CONFLICT (player, identifier) DO UPDATE SET percent = MAX(percent, excluded.percent),"
                         " date = excluded.date, banner = excluded.banner");
        upsert.Text(1, player).Text(2, achievement.identifier).Real(3, achievement.percentComplete)
            .Real(4, achievement.lastReportedDate).Integer(5, achievement.showsCompletionBanner ? 1 : 0);
        if (!upsert.Run())
        {
            e = LastError();
            return false;
        }
        return true;
    }, error);
}

bool GameCenterStore::Achievements(const std::string& player, std::vector<GameServiceAchievement>& out,
                                   std::string& error)
{
    out.clear();
    Statement s(fDatabase,
                "SELECT identifier, percent, date, banner FROM achievements WHERE player = ?1 ORDER BY rowid");
    s.Text(1, player);
    int rc;
    while (SQLITE_ROW == (rc = s.Step()))
    {
        GameServiceAchievement a;
        a.identifier = s.TextAt(0);
        a.percentComplete = s.RealAt(1);
        // Completion is not stored; it is derived from the percent being 100 or more.
        a.isCompleted = a.percentComplete >= 100.0;
        a.lastReportedDate = s.RealAt(2);
        a.showsCompletionBanner = 0 != s.IntegerAt(3);
        out.push_back(a);
    }
    if (SQLITE_DONE != rc)
    {
        error = LastError();
        return false;
    }
    return true;
}

bool GameCenterStore::ResetAchievements(const std::string& player, std::string& error)
{
    return Transaction([&](std::string& e) {
        Statement reset(fDatabase, "DELETE FROM achievements WHERE player = ?1");
        reset.Text(1, player);
        if (!reset.Run())
        {
            e = LastError();
            return false;
        }
        return true;
    }, error);
}

// Matches ------------------------------------------------------------------------

bool GameCenterStore::LoadMatch(const std::string& matchID, GameServiceMatch& out, bool& found, std::string& error)
{
    found = false;
    Statement match(fDatabase, "SELECT status, current, data FROM matches WHERE id = ?1");
    match.Text(1, matchID);
    int rc = match.Step();
    // For an unknown match the result is true with found false, and out is left untouched.
    if (SQLITE_DONE == rc)
    {
        return true;
    }
    if (SQLITE_ROW != rc)
    {
        error = LastError();
        return false;
    }
    // out is reset so no participants or fields from an earlier match remain.
    out = GameServiceMatch();
    out.matchID = matchID;
    out.status = (int)match.IntegerAt(0);
    out.current = (int)match.IntegerAt(1);
    out.data = match.TextAt(2);
    Statement participants(fDatabase,
                           "SELECT player, status, outcome FROM participants WHERE match = ?1 ORDER BY slot");
    participants.Text(1, matchID);
    while (SQLITE_ROW == (rc = participants.Step()))
    {
        GameServiceParticipant p;
        // A NULL player, which marks a free slot, becomes an empty ID; WriteParticipants maps it
        // back to NULL.
        p.playerID = participants.IsNull(0) ? std::string() : participants.TextAt(0);
        p.status = (int)participants.IntegerAt(1);
        p.outcome = (int)participants.IntegerAt(2);
        out.participants.push_back(p);
    }
    if (SQLITE_DONE != rc)
    {
        error = LastError();
        return false;
    }
    // found is set only after the participants were read in full.
    found = true;
    return true;
}

bool GameCenterStore::InsertMatch(const GameServiceMatch& match, const MatchSettings& settings, double created,
                                  std::string& error)
{
    Statement insert(fDatabase, "INSERT INTO matches (id, status, current, data, minPlayers, maxPlayers, playerGroup,"
                                " created) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    insert.Text(1, match.matchID).Integer(2, match.status).Integer(3, match.current).Blob(4, match.data)
        .Integer(5, settings.minPlayers).Integer(6, settings.maxPlayers).Integer(7, settings.playerGroup)
        .Real(8, created);
    if (!insert.Run())
    {
        error = LastError();
        return false;
    }
    // Slot numbers are the participants' positions in the vector, starting at 0.
    return WriteParticipants(match,
                             "INSERT INTO participants (match, slot, player, status, outcome) VALUES (?1, ?2, ?3, ?4, ?5)",
                             error);
}

bool GameCenterStore::UpdateMatch(const GameServiceMatch& match, std::string& error)
{
    // ?1 is the match id even though it comes last in the SQL, keeping the same numbering as the
    // insert.
    Statement update(fDatabase, "UPDATE matches SET status = ?2, current = ?3, data = ?4 WHERE id = ?1");
    update.Text(1, match.matchID).Integer(2, match.status).Integer(3, match.current).Blob(4, match.data);
    if (!update.Run())
    {
        error = LastError();
        return false;
    }
    // Each slot row is rewritten in place, keyed by match and slot number.
    return WriteParticipants(
        match, "UPDATE participants SET player = ?3, status = ?4, outcome = ?5 WHERE match = ?1 AND slot = ?2", error);
}

bool GameCenterStore::WriteParticipants(const GameServiceMatch& match, const char* sql, std::string& error)
{
    // Both SQL strings number the parameters the same way (?1 match, ?2 slot, ?3 player, ?4
    // status, ?5 outcome), so this one loop binds either.
    for (size_t slot = 0; slot < match.participants.size(); ++slot)
    {
        const GameServiceParticipant& p = match.participants[slot];
        Statement participant(fDatabase, sql);
        participant.Text(1, match.matchID).Integer(2, (int64_t)slot).Integer(4, p.status).Integer(5, p.outcome);
        if (p.playerID.empty())
        {
            // An empty ID is stored as NULL, which is what FindFreeSlot looks for as a free slot.
            participant.Null(3);
        }
        else
        {
            participant.Text(3, p.playerID);
        }
        if (!participant.Run())
        {
            error = LastError();
            return false;
        }
    }
    return true;
}

bool GameCenterStore::MatchIDsOf(const std::string& player, std::vector<std::string>& out, std::string& error)
{
    out.clear();
    // Lists the matches where the player holds a slot not yet removed, oldest first; rowid breaks
    // ties between equal creation times.
    Statement s(fDatabase, "SELECT m.id FROM matches m WHERE EXISTS (SELECT 1 FROM participants p"
                           " WHERE p.match = m.id AND p.player = ?1 AND p.removed = 0) ORDER BY m.created, m.rowid");
    s.Text(1, player);
    if (!s.FirstColumn(out))
    {
        error = LastError();
        return false;
    }
    return true;
}

bool GameCenterStore::FindFreeSlot(const std::string& player, const MatchSettings& request, std::string& matchID,
                                   int& slot, std::string& error)
{
    matchID.clear();
    slot = -1;
    // A slot qualifies when its match is open, the slot is free and still matching, the player
    // group is equal, the ranges of player counts overlap, and the player is not already in that
    // match. The oldest match and its lowest slot win. For example, a stored 2 to 4 match passes a
    // 3 to 8 request, since 2 <= 8 and 4 >= 3.
    Statement s(fDatabase,
                "SELECT p.match, p.slot FROM participants p JOIN matches m ON m.id = p.match"
                " WHERE m.status = ?5 AND p.player IS NULL AND p.status = ?6 AND m.playerGroup = ?2"
                " AND m.minPlayers <= ?4 AND m.maxPlayers >= ?3"
                " AND NOT EXISTS (SELECT 1 FROM participants q WHERE q.match = m.id AND q.player = ?1)"
                " ORDER BY m.created, m.rowid, p.slot LIMIT 1");
    s.Text(1, player).Integer(2, request.playerGroup).Integer(3, request.minPlayers).Integer(4, request.maxPlayers)
        .Integer(5, GameServiceMatch::kOpen).Integer(6, GameServiceParticipant::kMatching);
    const int rc = s.Step();
    // When nothing is free the result is true with an empty matchID and a slot of -1.
    if (SQLITE_ROW == rc)
    {
        matchID = s.TextAt(0);
        slot = (int)s.IntegerAt(1);
    }
    else if (SQLITE_DONE != rc)
    {
        error = LastError();
        return false;
    }
    return true;
}

bool GameCenterStore::RemoveForPlayer(const std::string& matchID, const std::string& player, std::string& error)
{
    // This only hides the player's own slots, which drops the match from that player's MatchIDsOf.
    Statement hide(fDatabase, "UPDATE participants SET removed = 1 WHERE match = ?1 AND player = ?2");
    hide.Text(1, matchID).Text(2, player);
    if (!hide.Run())
    {
        error = LastError();
        return false;
    }
    // Any occupied slot not yet removed keeps the match. Free slots do not count.
    Statement left(fDatabase, "SELECT 1 FROM participants WHERE match = ?1 AND player IS NOT NULL AND removed = 0");
    left.Text(1, matchID);
    const int rc = left.Step();
    if (SQLITE_ROW == rc)
    {
        return true;
    }
    if (SQLITE_DONE != rc)
    {
        error = LastError();
        return false;
    }
    // With no one left, the match goes together with its participants and its pending turn events.
    for (const char* sql : { "DELETE FROM participants WHERE match = ?1", "DELETE FROM turnEvents WHERE match = ?1",
                             "DELETE FROM matches WHERE id = ?1" })
    {
        Statement drop(fDatabase, sql);
        drop.Text(1, matchID);
        if (!drop.Run())
        {
            error = LastError();
            return false;
        }
    }
    return true;
}

// Turn events ------------------------------------------------------------------

bool GameCenterStore::AddTurnEvent(const std::string& player, const TurnEvent& event, std::string& error)
{
    Statement insert(fDatabase, "INSERT INTO turnEvents (player, kind, match, players) VALUES (?1, ?2, ?3, ?4)");
    // The players are stored one per line, and TakeTurnEvents splits them back.
    insert.Text(1, player).Text(2, event.kind).Text(3, event.matchID).Text(4, JoinLines(event.players));
    if (!insert.Run())
    {
        error = LastError();
        return false;
    }
    return true;
}

bool GameCenterStore::TakeTurnEvents(const std::string& player, std::vector<TurnEvent>& out, std::string& error)
{
    out.clear();
    // Reading and deleting happen in one transaction, so a failed delete rolls back and the events
    // stay stored.
    return Transaction([&](std::string& e) {
        Statement s(fDatabase, "SELECT id, kind, match, players FROM turnEvents WHERE player = ?1 ORDER BY id");
        s.Text(1, player);
        // last tracks the highest id read; -1 means nothing was read, and nothing is deleted.
        int64_t last = -1;
        int rc;
        while (SQLITE_ROW == (rc = s.Step()))
        {
            last = s.IntegerAt(0);
            TurnEvent event;
            event.kind = s.TextAt(1);
            event.matchID = s.TextAt(2);
            event.players = SplitLines(s.TextAt(3));
            out.push_back(event);
        }
        if (SQLITE_DONE != rc)
        {
            e = LastError();
            return false;
        }
        if (last < 0)
        {
            return true;
        }
        // Only ids up to the last one read are deleted, so just the events handed out in out are
        // removed.
        Statement take(fDatabase, "DELETE FROM turnEvents WHERE player = ?1 AND id <= ?2");
        take.Text(1, player).Integer(2, last);
        if (!take.Run())
        {
            e = LastError();
            return false;
        }
        return true;
    }, error);
}

} // namespace Kel
