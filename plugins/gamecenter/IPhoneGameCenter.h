// Kel::IPhoneGameCenter: the work behind the Game Center provider's three
// Lua functions. Init stores the init listener and signs the local player
// in; Show opens the game service's screens; Request runs the commands for
// achievements, leaderboards, players, images and turn-based matches, each
// result reaching the listener given with its call as a "gameNetwork"
// event, after request has returned and in the order of the requests.
//
// Completions hold the session (GameCenterSession) weakly: one that arrives
// after this object is deleted is dropped. The match store keeps every
// match the provider has seen, by ID; match commands act only on those.
#ifndef KEL_PLUGINS_GAMECENTER_IPHONEGAMECENTER_H
#define KEL_PLUGINS_GAMECENTER_IPHONEGAMECENTER_H

#include "GameServiceRecords.h"

#include "ZolvinPlugin.h"

#include <memory>
#include <string>
#include <vector>

namespace Kel {

class GameCenterDelegate;
class GameCenterSession;
class GameServiceViewController;
class MGameService;
class TurnBasedEventHandlerDelegate;
class TurnBasedMatchMakerDelegate;

class IPhoneGameCenter
{
public:
    static const char kDashboardLeaderboards[];
    static const char kDashboardAchievements[];
    static const char kDashboardFriendRequest[];
    static const char kDashboardMatches[];
    static const char kValueDashboardCreateMatch[];
    static const char kValueInit[];
    static const char kValueSignIn[];
    static const char kValueResetAchievements[];
    static const char kValueLoadAchievements[];
    static const char kValueUnlockAchievement[];
    static const char kValueLoadScores[];
    static const char kValueSetHighScore[];
    static const char kValueFetchLeaderboardCategories[];
    static const char kValueFetchAchievementDescriptions[];
    static const char kValueFetchFriends[];
    static const char kValueFetchPlayers[];
    static const char kValueFetchLocalPlayer[];
    static const char kValueFetchFriendRequestMaxNumberOfRecipients[];
    static const char kValueLoadPlayerPhoto[];
    static const char kValueLoadAchievementImage[];
    static const char kValueLoadPlaceholderCompletedAchievementImage[];
    static const char kValueLoadIncompleteAchievementImage[];
    static const char kValueRemoveMatch[];
    static const char kValueLoadMatches[];
    static const char kValueEndMatch[];
    static const char kValueQuitMatch[];
    static const char kValueEndTurn[];
    static const char kValueSetEventHandler[];
    static const char kValueCurrentPlayer[];
    static const char kValueLoadMatchData[];
    static const char kValueMaxPlayersAllowedForTurnBased[];
    static const char kValuePlayerTurn[];
    static const char kValueMatchEnded[];
    static const char kValueInvitationReceived[];
    static const char kValueTimeScopeToday[];
    static const char kValueTimeScopeWeek[];
    static const char kValueTimeScopeAllTime[];
    static const char kValuePlayerScopeGlobal[];
    static const char kValuePlayerScopeFriendsOnly[];
    static const char kValuePhotoSizeNormal[];
    static const char kValuePhotoSizeSmall[];
    static const char kValueVariablePlayerID[];

    // The provider's own errors.
    static const char kErrorDomain[];

    // runtime is the host context (may be null); L the state the provider
    // opened in. Without an installed game service nothing ever starts.
    IPhoneGameCenter(void* runtime, lua_State* L);
    virtual ~IPhoneGameCenter();
    IPhoneGameCenter(const IPhoneGameCenter&) = delete;
    IPhoneGameCenter& operator=(const IPhoneGameCenter&) = delete;

    // The three Lua functions: Init and Show answer the boolean they
    // return; Request returns nothing.
    virtual int Init(lua_State* L, int index);
    virtual int Show(lua_State* L);
    virtual int Request(lua_State* L);

    // Installs the authentication handler again.
    void Authenticate();
    // The match as the service now has it replaces the stored one.
    void StoreMatch(const GameServiceMatch& match);

    // Outcome numbers and names; names match exactly (case matters), any
    // other text is 0, and any number outside 1 to 9 is "none".
    static int outcomeFromNSString(const char* name);
    static const char* nsstringFromOutcome(int outcome);
    // The participant status's name ("unknown" for numbers it has none for).
    static const char* nsstringFromStatus(int status);
    // The position of the first participant with the player ID; -1.
    static int findParticipantInMatch(const GameServiceMatch& match, const std::string& playerID);

private:
    typedef void (IPhoneGameCenter::*Command)(lua_State* L);
    struct CommandEntry
    {
        const char* name;
        Command command;
    };
    static const CommandEntry kCommands[];

    // A completion for the game service: it takes its arguments to the main
    // thread and there, while the session lives, calls f(session, args...).
    template <typename F>
    auto OnMainWith(F f);
    // Runs f(session) on the main thread after the work asked for so far.
    template <typename F>
    void Later(F f);

    void AuthenticationReported(GameCenterSession& session, const std::shared_ptr<GameServiceViewController>& signIn,
                                const GameServiceError& error);
    int ShowMatchmaker(lua_State* L, const char* name, bool create, ZolvinLuaRef listener);
    const GameServiceMatch* FindMatch(const std::string& matchID) const;
    // The position of the participant the next-participant option names,
    // raising the command's Lua error when it names none of the match's.
    int NextParticipantOf(lua_State* L, const GameServiceMatch& match, const char* command);
    // The local player's error of the provider's own domain.
    static GameServiceError ProviderError(int code, const char* message);

    void ResetAchievements(lua_State* L);
    void CreateMatch(lua_State* L);
    void RemoveMatch(lua_State* L);
    void LoadMatches(lua_State* L);
    void EndMatch(lua_State* L);
    void QuitMatch(lua_State* L);
    void EndTurn(lua_State* L);
    void SetEventListener(lua_State* L);
    void LoadCurrentPlayer(lua_State* L);
    void LoadMatchData(lua_State* L);
    void LoadAchievements(lua_State* L);
    void LoadTurnBasedMatchMaxNumberOfParticipants(lua_State* L);
    void UnlockAchievement(lua_State* L);
    void LoadScores(lua_State* L);
    void SetHighScore(lua_State* L);
    void LoadLeaderboardCategories(lua_State* L);
    void LoadAchievementDescriptions(lua_State* L);
    void LoadFriends(lua_State* L);
    void LoadPlayers(lua_State* L);
    void LoadLocalPlayer(lua_State* L);
    void LoadFriendRequestMaxNumberOfRecipients(lua_State* L);
    void LoadPlayerPhoto(lua_State* L);
    void LoadAchievementImage(lua_State* L);
    void LoadPlaceholderCompletedAchievementImage(lua_State* L);
    void LoadIncompleteAchievementImage(lua_State* L);

    bool fInitialized;
    GameCenterDelegate* fGameCenterDelegate;
    TurnBasedMatchMakerDelegate* fMatchMakerDelegate;
    TurnBasedEventHandlerDelegate* fEventHandlerDelegate;
    GameServiceMatchesByID* fMatchesDictionary;
    ZolvinLuaRef fListener;
    void* fRuntime;
    lua_State* fL;
    std::shared_ptr<GameCenterSession> fSession; // null without a game service
};

} // namespace Kel

#endif // KEL_PLUGINS_GAMECENTER_IPHONEGAMECENTER_H
