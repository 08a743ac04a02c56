// Kel::GameCenterStore: the local game service's state in one SQLite file
// in the game's data folder (Library/Application Support/gamecenter.sqlite3),
// shared by the game's processes: the local players and their friend
// links, scores, achievements, turn-based matches with their participants,
// and the turn events waiting for the players they are meant for.
//
// The file is in WAL mode, so one process reads while another writes; a
// busy file is waited for (the busy timeout, as the user defaults have it).
// Every change is one transaction committed durably, values are bound
// parameters only. Tables:
//   players(id, alias)                  friends(player, friend)
//   scores(player, category, value, context, date)   date: seconds since 1970
//   defaultLeaderboards(player, category)
//   achievements(player, identifier, percent, date, banner)
//   matches(id, status, current, data, minPlayers, maxPlayers, playerGroup, created)
//   participants(match, slot, player, status, outcome, removed)
//   turnEvents(id, player, kind, match, players)
//
// One thread at a time: the service's worker.
#ifndef KEL_PLATFORM_GAMECENTER_GAMECENTERSTORE_H
#define KEL_PLATFORM_GAMECENTER_GAMECENTERSTORE_H

#include "plugins/gamecenter/GameServiceRecords.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct sqlite3;

namespace Kel {

class KitBundle;

class GameCenterStore
{
public:
    enum { kDefaultBusyTimeoutMS = 5000 };

    // A turn event waiting in the store for its player.
    struct TurnEvent
    {
        std::string kind; // "invitationReceived", "playerTurn", "matchEnded"
        std::string matchID;
        std::vector<std::string> players;
    };

    // How a match was asked for, kept to match later players into it.
    struct MatchSettings
    {
        uint32_t minPlayers = 2;
        uint32_t maxPlayers = 2;
        uint32_t playerGroup = 0;
    };

    static std::string PathForBundle(const KitBundle& bundle);

    explicit GameCenterStore(const std::string& path);
    ~GameCenterStore();
    GameCenterStore(const GameCenterStore&) = delete;
    GameCenterStore& operator=(const GameCenterStore&) = delete;

    const std::string& Path() const { return fPath; }

    // Opened on first use; the next call tries again after a failure.
    bool Open(std::string& error);
    // body runs inside one transaction, committed when it answers true and
    // rolled back (with its error) when it answers false.
    bool Transaction(const std::function<bool(std::string& error)>& body, std::string& error);
    // Whether another connection committed since the last call.
    bool ChangedElsewhere();

    // Players. EnsurePlayer finds the player of the alias, making it with a
    // new random ID the first time.
    bool EnsurePlayer(const std::string& alias, GameServicePlayer& out, std::string& error);
    // The players of the IDs that exist, in the order asked for.
    bool FindPlayers(const std::vector<std::string>& ids, std::vector<GameServicePlayer>& out, std::string& error);
    bool FriendsOf(const std::string& player, std::vector<std::string>& out, std::string& error);
    // Links both ways, to each of the others that exists; inside a
    // transaction of the caller's.
    bool AddFriendLinks(const std::string& player, const std::vector<std::string>& others, std::string& error);

    // Scores.
    bool AddScore(const std::string& player, const GameServiceScore& score, std::string& error);
    // The player's default leaderboard, else the category scored first;
    // empty when there is none.
    bool DefaultCategory(const std::string& player, std::string& out, std::string& error);
    bool ScoredCategories(std::vector<std::string>& out, std::string& error);
    // Each player's best score of the category reported at since or later
    // (below 0: any time), best first: the higher value, then the earlier.
    bool BestScores(const std::string& category, double since, std::vector<GameServiceScore>& out,
                    std::string& error);

    // Achievements. A report never lowers what a player reached.
    bool ReportAchievement(const std::string& player, const GameServiceAchievement& achievement, std::string& error);
    bool Achievements(const std::string& player, std::vector<GameServiceAchievement>& out, std::string& error);
    bool ResetAchievements(const std::string& player, std::string& error);

    // Matches, read and written inside a transaction of the caller's.
    bool LoadMatch(const std::string& matchID, GameServiceMatch& out, bool& found, std::string& error);
    bool InsertMatch(const GameServiceMatch& match, const MatchSettings& settings, double created,
                     std::string& error);
    // Status, current participant, data and every participant.
    bool UpdateMatch(const GameServiceMatch& match, std::string& error);
    // The player's matches that it has not removed, oldest first.
    bool MatchIDsOf(const std::string& player, std::vector<std::string>& out, std::string& error);
    // The oldest open match, of another player, with a free (matching) slot
    // and a size that fits the request: its ID and the slot; empty for none.
    bool FindFreeSlot(const std::string& player, const MatchSettings& request, std::string& matchID, int& slot,
                      std::string& error);
    // The player's participation is hidden from its lists; a match every
    // participant has removed goes.
    bool RemoveForPlayer(const std::string& matchID, const std::string& player, std::string& error);

    // Turn events.
    bool AddTurnEvent(const std::string& player, const TurnEvent& event, std::string& error);
    // The player's waiting events, oldest first; they are taken out.
    bool TakeTurnEvents(const std::string& player, std::vector<TurnEvent>& out, std::string& error);

private:
    bool Execute(const char* sql, std::string& error);
    void Close();
    std::string LastError() const;
    // Each participant of the match through the statement, bound as
    // (match, slot, player or NULL, status, outcome).
    bool WriteParticipants(const GameServiceMatch& match, const char* sql, std::string& error);

    std::string fPath;
    sqlite3* fDatabase;
    int64_t fDataVersion;
};

} // namespace Kel

#endif // KEL_PLATFORM_GAMECENTER_GAMECENTERSTORE_H
