// Kel::GameServiceViewController: a screen the game service made (sign-in,
// leaderboards, achievements, a friend request, the turn-based matchmaker),
// presented by the service over the host's view. The provider sets the
// delegate; the service calls it on the main thread when the screen is done.
// Held by shared pointer: the provider keeps it while it shows, the service
// while its layer is up, so a delegate call never outlives it.
#ifndef KEL_PLUGINS_GAMECENTER_GAMESERVICEVIEWCONTROLLER_H
#define KEL_PLUGINS_GAMECENTER_GAMESERVICEVIEWCONTROLLER_H

#include "GameServiceRecords.h"

#include <functional>

namespace Kel {

class GameServiceViewController
{
public:
    enum Kind
    {
        kSignIn,
        kLeaderboard,
        kAchievements,
        kFriendRequest,
        kMatchmaker,
    };

    // What a finished screen tells its delegate; unset calls are skipped.
    struct Delegate
    {
        // Leaderboards, achievements, friend request.
        std::function<void()> didFinish;
        // The matchmaker.
        std::function<void()> wasCancelled;
        std::function<void(const GameServiceError&)> didFailWithError;
        std::function<void(const GameServiceMatch&)> playerQuitForMatch;
        std::function<void(const GameServiceMatch&)> didFindMatch;
    };

    explicit GameServiceViewController(Kind kind) : fKind(kind) {}
    virtual ~GameServiceViewController() = default;
    GameServiceViewController(const GameServiceViewController&) = delete;
    GameServiceViewController& operator=(const GameServiceViewController&) = delete;

    Kind GetKind() const { return fKind; }
    void SetDelegate(Delegate delegate) { fDelegate = std::move(delegate); }
    const Delegate& GetDelegate() const { return fDelegate; }

private:
    Kind fKind;
    Delegate fDelegate;
};

} // namespace Kel

#endif // KEL_PLUGINS_GAMECENTER_GAMESERVICEVIEWCONTROLLER_H
