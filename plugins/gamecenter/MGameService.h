// Kel::MGameService: the game service behind the Game Center provider, with
// the operations of the platform's game kit that the provider calls (the
// local player and its authentication, achievements, leaderboards and
// scores, players and photos, turn-based matches and their notifications,
// and the service's own screens). The host installs one at start-up
// (GameServiceRegistry); the provider names nothing else of the host.
//
// Threads: the provider calls every operation on the main thread. A
// completion may run on any thread, as the game kit's do: it must not touch
// Lua, and moves its result to the main thread with DispatchToMain. An
// operation started from within a completion runs before any operation the
// main thread asks for later, so that a two-step command keeps its place in
// the order of requests. Delegates (view controllers, the turn-event
// handler) are called on the main thread.
#ifndef KEL_PLUGINS_GAMECENTER_MGAMESERVICE_H
#define KEL_PLUGINS_GAMECENTER_MGAMESERVICE_H

#include "GameServiceRecords.h"
#include "GameServiceViewController.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Kel {

class MGameService
{
public:
    using ErrorCompletion = std::function<void(const GameServiceError&)>;
    using ImageCompletion = std::function<void(const GameServiceImage&, const GameServiceError&)>;
    // The match as it is after the operation (when hasMatch), or the error.
    using MatchCompletion = std::function<void(bool hasMatch, const GameServiceMatch&, const GameServiceError&)>;
    using MatchesCompletion = std::function<void(const std::vector<GameServiceMatch>&, const GameServiceError&)>;
    // Told whether sign-in needs a screen (then given) and what went wrong.
    using AuthenticateHandler =
        std::function<void(const std::shared_ptr<GameServiceViewController>& signIn, const GameServiceError&)>;

    // The turn-based event handler's delegate.
    struct TurnEvents
    {
        std::function<void(const std::vector<std::string>& playersToInvite)> handleInvite;
        std::function<void(const GameServiceMatch&, bool didBecomeActive)> handleTurnEvent;
        std::function<void(const GameServiceMatch&)> handleMatchEnded;
    };

    // The game kit's default turn timeout.
    static constexpr double kTurnTimeoutDefault = 0.0;
    // The turn-based match type of the maximum player count.
    static constexpr int kMatchTypeTurnBased = 2;

    virtual ~MGameService() = default;

    // The main queue: f runs on the main thread in a later turn of its loop.
    // Asked for from the main thread, it runs after the completions of the
    // operations asked for before it.
    virtual void DispatchToMain(std::function<void()> f) = 0;

    // The local player.
    virtual void SetAuthenticateHandler(AuthenticateHandler handler) = 0;
    virtual bool IsAuthenticated() = 0;
    virtual GameServiceLocalPlayer LocalPlayer() = 0;
    // hasList false: the service gave no list at all.
    virtual void LoadFriends(std::function<void(bool hasList, const std::vector<std::string>&, const GameServiceError&)>
                                 completion) = 0;

    // Achievements.
    virtual void ResetAchievements(ErrorCompletion completion) = 0;
    virtual void LoadAchievements(
        std::function<void(const std::vector<GameServiceAchievement>&, const GameServiceError&)> completion) = 0;
    virtual void ReportAchievement(const GameServiceAchievement& achievement, ErrorCompletion completion) = 0;
    virtual void LoadAchievementDescriptions(
        std::function<void(const std::vector<GameServiceAchievementDescription>&, const GameServiceError&)>
            completion) = 0;
    // The image of a description.
    virtual void LoadAchievementImage(const std::string& identifier, ImageCompletion completion) = 0;
    virtual GameServiceImage PlaceholderCompletedAchievementImage() = 0;
    virtual GameServiceImage IncompleteAchievementImage() = 0;

    // Leaderboards and scores.
    virtual void LoadScores(const GameServiceLeaderboardQuery& query,
                            std::function<void(const std::vector<GameServiceScore>&, bool hasLocalPlayerScore,
                                               const GameServiceScore& localPlayerScore, const GameServiceError&)>
                                completion) = 0;
    // The categories and, at the same positions, their titles.
    virtual void LoadCategories(std::function<void(const std::vector<std::string>& categories,
                                                   const std::vector<std::string>& titles, const GameServiceError&)>
                                    completion) = 0;
    virtual void ReportScore(const GameServiceScore& score, ErrorCompletion completion) = 0;

    // Players.
    virtual void LoadPlayers(const std::vector<std::string>& playerIDs,
                             std::function<void(const std::vector<GameServicePlayer>&, const GameServiceError&)>
                                 completion) = 0;
    virtual void LoadPhoto(const GameServicePlayer& player, bool normalSize, ImageCompletion completion) = 0;
    virtual int FriendRequestMaxNumberOfRecipients() = 0;

    // Turn-based matches. The maximum is below 0 where the service offers
    // none for the match type.
    virtual int MaxPlayersAllowedForMatchOfType(int matchType) = 0;
    virtual void FindMatch(const GameServiceMatchRequest& request, MatchCompletion completion) = 0;
    virtual void LoadMatches(MatchesCompletion completion) = 0;
    virtual void RemoveMatch(const GameServiceMatch& match, ErrorCompletion completion) = 0;
    // The match's participants carry the outcomes to set.
    virtual void EndMatchInTurn(const GameServiceMatch& match, const std::string& data,
                                MatchCompletion completion) = 0;
    virtual void ParticipantQuitInTurn(const GameServiceMatch& match, int outcome, int nextParticipant,
                                       double turnTimeout, const std::string& data, MatchCompletion completion) = 0;
    virtual void ParticipantQuitOutOfTurn(const GameServiceMatch& match, int outcome, MatchCompletion completion) = 0;
    virtual void EndTurn(const GameServiceMatch& match, int nextParticipant, double turnTimeout,
                         const std::string& data, MatchCompletion completion) = 0;
    // Called on the main thread by the service from now on; a handler
    // without functions clears it.
    virtual void SetTurnBasedEventHandler(TurnEvents handler) = 0;

    // Screens. hostContext is the context plugins receive from the host
    // (ZolvinLuaGetContext): the view controller they are presented over.
    virtual std::shared_ptr<GameServiceViewController> NewLeaderboardViewController(
        const std::string& category, bool hasTimeScope, GameServiceLeaderboardQuery::TimeScope timeScope) = 0;
    virtual std::shared_ptr<GameServiceViewController> NewAchievementViewController() = 0;
    virtual std::shared_ptr<GameServiceViewController> NewFriendRequestComposeViewController(
        const std::vector<std::string>& playerIDs, const std::vector<std::string>& emailAddresses, bool hasMessage,
        const std::string& message) = 0;
    virtual std::shared_ptr<GameServiceViewController> NewTurnBasedMatchmakerViewController(
        const GameServiceMatchRequest& request, bool showExistingMatches) = 0;
    // Whether the host's view controller presents a screen already.
    virtual bool IsPresentingViewController(void* hostContext) = 0;
    // False when it cannot be shown (no view, another screen up).
    virtual bool PresentViewController(void* hostContext,
                                       const std::shared_ptr<GameServiceViewController>& controller) = 0;
    virtual void DismissViewController(void* hostContext,
                                       const std::shared_ptr<GameServiceViewController>& controller) = 0;
};

} // namespace Kel

#endif // KEL_PLUGINS_GAMECENTER_MGAMESERVICE_H
