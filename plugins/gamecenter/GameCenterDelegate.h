// Kel::GameCenterDelegate: the delegate of the leaderboard, achievement and
// friend-request screens. It keeps the listener that show() was given for
// the screen that is up, and when the screen is done it takes the screen
// away and tells that listener, once, with an event of the screen's kind and
// neither data nor error.
#ifndef KEL_PLUGINS_GAMECENTER_GAMECENTERDELEGATE_H
#define KEL_PLUGINS_GAMECENTER_GAMECENTERDELEGATE_H

#include "ZolvinPlugin.h"

#include <memory>

namespace Kel {

class GameCenterSession;
class GameServiceViewController;

class GameCenterDelegate
{
public:
    enum Kind
    {
        kLeaderboard,
        kAchievement,
        kFriendRequest,
    };

    GameCenterDelegate(lua_State* L, void* runtime);
    ~GameCenterDelegate();
    GameCenterDelegate(const GameCenterDelegate&) = delete;
    GameCenterDelegate& operator=(const GameCenterDelegate&) = delete;

    ZolvinLuaRef luaResourceForLeaderboard() const { return fListeners[kLeaderboard]; }
    ZolvinLuaRef luaResourceForAchievement() const { return fListeners[kAchievement]; }
    ZolvinLuaRef luaResourceForFriendRequest() const { return fListeners[kFriendRequest]; }
    // Takes the reference over, releasing the one it replaces.
    void SetListener(Kind kind, ZolvinLuaRef listener);

    // The screen of that kind is done.
    void DidFinish(GameCenterSession& session, Kind kind, const std::shared_ptr<GameServiceViewController>& screen);

private:
    lua_State* fL;
    void* fRuntime;
    ZolvinLuaRef fListeners[3];
};

} // namespace Kel

#endif // KEL_PLUGINS_GAMECENTER_GAMECENTERDELEGATE_H
