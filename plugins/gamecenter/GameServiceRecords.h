// The plain records that travel between the Game Center provider and the game
// service behind it (MGameService): players, scores, achievements and their
// descriptions, images, leaderboard queries, match requests and turn-based
// matches, and the error a service operation reports. They hold copies only,
// so a record may be built on the service's thread and read on the main one.
#ifndef KEL_PLUGINS_GAMECENTER_GAMESERVICERECORDS_H
#define KEL_PLUGINS_GAMECENTER_GAMESERVICERECORDS_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Kel {

// What an operation reports when it fails; code 0 and no message: no error.
struct GameServiceError
{
    std::string domain;
    int code = 0;
    std::string message; // the localized description

    bool IsError() const { return 0 != code || !message.empty(); }
};

struct GameServicePlayer
{
    std::string playerID;
    std::string alias;
    bool isFriend = false;
    bool canLoadPhoto = true;
};

struct GameServiceLocalPlayer
{
    GameServicePlayer player;
    bool isAuthenticated = false;
    bool isUnderage = false;
    std::vector<std::string> friends;
};

struct GameServiceScore
{
    std::string category;
    int64_t value = 0;
    uint64_t context = 0;
    bool supportsContext = true;
    bool shouldSetDefaultLeaderboard = false;
    bool supportsDefaultLeaderboard = true;
    double date = 0.0; // seconds since 1970
    std::string formattedValue;
    std::string playerID;
    int64_t rank = 0;
};

struct GameServiceAchievement
{
    std::string identifier;
    double percentComplete = 0.0;
    bool isCompleted = false;
    bool isHidden = false;
    double lastReportedDate = 0.0; // seconds since 1970
    bool showsCompletionBanner = false;
    bool supportsCompletionBanner = true;
};

struct GameServiceAchievementDescription
{
    std::string identifier;
    std::string title;
    std::string achievedDescription;
    std::string unachievedDescription;
    int64_t maximumPoints = 0;
    bool isHidden = false;
};

// Straight-alpha RGBA pixels, rows from the top; empty for no image.
struct GameServiceImage
{
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba;

    bool IsEmpty() const { return 0 == width || 0 == height || rgba.size() != (size_t)width * height * 4; }
};

struct GameServiceLeaderboardQuery
{
    enum PlayerScope { kGlobal = 0, kFriendsOnly = 1 };
    enum TimeScope { kToday = 0, kWeek = 1, kAllTime = 2 };

    bool hasPlayerIDs = false;
    std::vector<std::string> playerIDs;
    std::string category; // empty: the default leaderboard
    PlayerScope playerScope = kGlobal;
    TimeScope timeScope = kAllTime;
    bool hasRange = false;
    int64_t rangeLocation = 1; // the first rank, from 1
    int64_t rangeLength = 25;
};

struct GameServiceMatchRequest
{
    uint32_t minPlayers = 2;
    uint32_t maxPlayers = 2;
    uint32_t playerGroup = 0;
    std::vector<std::string> playersToInvite;
    bool hasInviteMessage = false;
    std::string inviteMessage;
    bool hasPlayerAttributes = false;
    uint32_t playerAttributes = 0;
};

struct GameServiceParticipant
{
    enum Status { kUnknown = 0, kInvited = 1, kDeclined = 2, kMatching = 3, kActive = 4, kDone = 5 };

    std::string playerID; // empty while the slot is matching
    int status = kUnknown;
    int outcome = 0; // GameKit's outcome numbers, 0 "none"
};

struct GameServiceMatch
{
    enum Status { kUnknown = 0, kOpen = 1, kEnded = 2, kMatching = 3 };

    std::string matchID;
    std::string data; // any bytes
    std::vector<GameServiceParticipant> participants;
    int current = -1; // the participant whose turn it is; -1 for none
    int status = kUnknown;
};

// The provider's match store: the matches it has seen, by match ID.
using GameServiceMatchesByID = std::map<std::string, GameServiceMatch>;

} // namespace Kel

#endif // KEL_PLUGINS_GAMECENTER_GAMESERVICERECORDS_H
