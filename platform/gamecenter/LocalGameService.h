// Kel::LocalGameService: the game service of this host, standing where the
// platform's game kit stands. Scores, achievements, friends and turn-based
// matches live in the game's store (GameCenterStore), shared only by the
// local players of the game's data folder; nothing leaves the machine.
//
// The local player is the login user (alias: the login name, or the
// variable ZOLVIN_GAMECENTER_PLAYER, so that a second process can play as
// another local player), with a random player ID kept in the store; it is
// signed in at once.
//
// Work runs on one thread (GameServiceWorker) in the order it was asked
// for; completions run there and reach the main thread through the main run
// loop. On a stepped clock (--frames) each turn of the run loop first waits
// for the answers already under way, so runs repeat exactly. Turn events
// of other processes are found by watching the store from a run-loop
// source, while a turn-event handler is set.
//
// Its screens are GameCenterDialogs presented by the kit's presenter over
// the host's view.
#ifndef KEL_PLATFORM_GAMECENTER_LOCALGAMESERVICE_H
#define KEL_PLATFORM_GAMECENTER_LOCALGAMESERVICE_H

#include "platform/gamecenter/GameCenterGameInfo.h"
#include "platform/gamecenter/GameCenterStore.h"
#include "platform/gamecenter/GameServiceWorker.h"
#include "plugins/gamecenter/MGameService.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

namespace Kel {

class GameCenterScreen;
class KitBundle;

class LocalGameService : public MGameService
{
public:
    static const char kPlayerVariable[];
    static const char kErrorDomain[];
    // At most this many recipients in a friend request, and participants
    // in a turn-based match.
    static const int kMaxFriendRequestRecipients = 10;
    static const int kMaxTurnBasedParticipants = 16;

    // The alias of the local player: the variable, else the login name.
    static std::string AliasFromEnvironment();

    // The service of the bundle's game, for the alias.
    LocalGameService(const KitBundle& bundle, const std::string& alias);
    // Over a store file and a game folder of the caller's.
    LocalGameService(const std::string& storePath, const std::string& gameFolder, const std::string& alias);
    ~LocalGameService() override;

    void DispatchToMain(std::function<void()> f) override;

    void SetAuthenticateHandler(AuthenticateHandler handler) override;
    bool IsAuthenticated() override;
    GameServiceLocalPlayer LocalPlayer() override;
    void LoadFriends(std::function<void(bool, const std::vector<std::string>&, const GameServiceError&)> completion)
        override;

    void ResetAchievements(ErrorCompletion completion) override;
    void LoadAchievements(
        std::function<void(const std::vector<GameServiceAchievement>&, const GameServiceError&)> completion) override;
    void ReportAchievement(const GameServiceAchievement& achievement, ErrorCompletion completion) override;
    void LoadAchievementDescriptions(
        std::function<void(const std::vector<GameServiceAchievementDescription>&, const GameServiceError&)>
            completion) override;
    void LoadAchievementImage(const std::string& identifier, ImageCompletion completion) override;
    GameServiceImage PlaceholderCompletedAchievementImage() override;
    GameServiceImage IncompleteAchievementImage() override;

    void LoadScores(const GameServiceLeaderboardQuery& query,
                    std::function<void(const std::vector<GameServiceScore>&, bool, const GameServiceScore&,
                                       const GameServiceError&)>
                        completion) override;
    void LoadCategories(std::function<void(const std::vector<std::string>&, const std::vector<std::string>&,
                                           const GameServiceError&)>
                            completion) override;
    void ReportScore(const GameServiceScore& score, ErrorCompletion completion) override;

    void LoadPlayers(const std::vector<std::string>& playerIDs,
                     std::function<void(const std::vector<GameServicePlayer>&, const GameServiceError&)> completion)
        override;
    void LoadPhoto(const GameServicePlayer& player, bool normalSize, ImageCompletion completion) override;
    int FriendRequestMaxNumberOfRecipients() override;

    int MaxPlayersAllowedForMatchOfType(int matchType) override;
    void FindMatch(const GameServiceMatchRequest& request, MatchCompletion completion) override;
    void LoadMatches(MatchesCompletion completion) override;
    void RemoveMatch(const GameServiceMatch& match, ErrorCompletion completion) override;
    void EndMatchInTurn(const GameServiceMatch& match, const std::string& data, MatchCompletion completion) override;
    void ParticipantQuitInTurn(const GameServiceMatch& match, int outcome, int nextParticipant, double turnTimeout,
                               const std::string& data, MatchCompletion completion) override;
    void ParticipantQuitOutOfTurn(const GameServiceMatch& match, int outcome, MatchCompletion completion) override;
    void EndTurn(const GameServiceMatch& match, int nextParticipant, double turnTimeout, const std::string& data,
                 MatchCompletion completion) override;
    void SetTurnBasedEventHandler(TurnEvents handler) override;

    std::shared_ptr<GameServiceViewController> NewLeaderboardViewController(
        const std::string& category, bool hasTimeScope, GameServiceLeaderboardQuery::TimeScope timeScope) override;
    std::shared_ptr<GameServiceViewController> NewAchievementViewController() override;
    std::shared_ptr<GameServiceViewController> NewFriendRequestComposeViewController(
        const std::vector<std::string>& playerIDs, const std::vector<std::string>& emailAddresses, bool hasMessage,
        const std::string& message) override;
    std::shared_ptr<GameServiceViewController> NewTurnBasedMatchmakerViewController(
        const GameServiceMatchRequest& request, bool showExistingMatches) override;
    bool IsPresentingViewController(void* hostContext) override;
    bool PresentViewController(void* hostContext, const std::shared_ptr<GameServiceViewController>& controller)
        override;
    void DismissViewController(void* hostContext, const std::shared_ptr<GameServiceViewController>& controller)
        override;

private:
    // A job on the worker; the store is open and the player signed in when
    // ready is true, else error says why.
    using Job = std::function<void(bool ready, GameServiceError& error)>;
    void Submit(Job job);
    // Worker only.
    bool Ready(GameServiceError& error);
    std::string LocalID();
    // Runs body in one store transaction on the match as the store has it.
    // body works on the match as the store has it, which is then written
    // back, in one transaction; answers the match as it is now.
    void ChangeMatch(const GameServiceMatch& match, MatchCompletion completion,
                     std::function<bool(GameServiceMatch&, int self, GameServiceError&)> body);
    // Leaves a turn event for the match's other players (only the one at
    // slot when slot >= 0); inside the transaction of a change.
    bool TellOthers(const GameServiceMatch& match, const char* kind, int slot, std::string& error);
    // Passes the turn to the participant at next with the data and tells
    // that player; an error when next cannot take a turn.
    bool HandTurn(GameServiceMatch& match, int next, const std::string& data, GameServiceError& error);
    // Each player's best score in the query's scope, ranked, and the
    // category that was asked for.
    bool RankedScores(const GameServiceLeaderboardQuery& query, std::vector<GameServiceScore>& ranked,
                      std::string& category, GameServiceError& error);
    void FindMatchNow(const GameServiceMatchRequest& request, bool& hasMatch, GameServiceMatch& match,
                      GameServiceError& error);
    std::shared_ptr<GameCenterScreen> NewScreen(GameServiceViewController::Kind kind, const std::string& title);
    // Runs f on the main thread while the service lives.
    void OnMain(std::function<void()> f);

    // Main thread.
    void Poll();
    void DeliverTurnEvent(const GameCenterStore::TurnEvent& event, const GameServiceMatch& match);
    void PollTurnEvents();

    std::string fAlias;
    GameCenterGameInfo fInfo;
    std::shared_ptr<bool> fAlive; // main-thread calls it made hold it weakly
    // Worker only.
    GameCenterStore fStore;
    bool fSignedIn;
    bool fEventsChecked;
    std::atomic<bool> fWatching; // a turn-event handler is set
    // Written by the worker, read by the main thread.
    std::mutex fPlayerMutex;
    GameServiceLocalPlayer fLocal;
    // Main thread.
    TurnEvents fTurnEvents;
    uint64_t fSource;
    std::chrono::steady_clock::time_point fLastPoll;
    // Last: it goes first, finishing the jobs that use the rest.
    GameServiceWorker fWorker;
};

} // namespace Kel

#endif // KEL_PLATFORM_GAMECENTER_LOCALGAMESERVICE_H
