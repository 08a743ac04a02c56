// Kel::TurnBasedMatchMakerDelegate: the delegate of the turn-based
// matchmaker screen that show("matches") and show("createMatch") open. It
// keeps the screen's listener; a found match goes into the provider's match
// store and to that listener as a "matches" event, and a cancelled or failed
// screen just goes away, reporting nothing.
#ifndef KEL_PLUGINS_GAMECENTER_TURNBASEDMATCHMAKERDELEGATE_H
#define KEL_PLUGINS_GAMECENTER_TURNBASEDMATCHMAKERDELEGATE_H

#include "GameServiceRecords.h"

#include "ZolvinPlugin.h"

#include <memory>

namespace Kel {

class GameCenterSession;
class GameServiceViewController;

class TurnBasedMatchMakerDelegate
{
public:
    TurnBasedMatchMakerDelegate(lua_State* L, void* runtime, GameServiceMatchesByID& matches);
    ~TurnBasedMatchMakerDelegate();
    TurnBasedMatchMakerDelegate(const TurnBasedMatchMakerDelegate&) = delete;
    TurnBasedMatchMakerDelegate& operator=(const TurnBasedMatchMakerDelegate&) = delete;

    ZolvinLuaRef luaResourceForMatchMaker() const { return fListener; }
    // Takes the reference over, releasing the one it replaces.
    void SetListener(ZolvinLuaRef listener);

    // Cancelled, failed, or a player quit a match from the screen.
    void WasDismissed(GameCenterSession& session, const std::shared_ptr<GameServiceViewController>& screen);
    void DidFindMatch(GameCenterSession& session, const std::shared_ptr<GameServiceViewController>& screen,
                      const GameServiceMatch* match);

private:
    lua_State* fL;
    void* fRuntime;
    GameServiceMatchesByID& fMatchesDictionary; // the provider's
    ZolvinLuaRef fListener;
};

} // namespace Kel

#endif // KEL_PLUGINS_GAMECENTER_TURNBASEDMATCHMAKERDELEGATE_H
