// Kel::TurnBasedEventHandlerDelegate: the delegate of the game service's
// turn-based event handler, installed by the first init. A turn event puts
// its match into the provider's match store; the invitation, turn and
// match-ended notifications go to the turn-event listener that
// "setEventListener" set, which stays until it is replaced or cleared.
#ifndef KEL_PLUGINS_GAMECENTER_TURNBASEDEVENTHANDLERDELEGATE_H
#define KEL_PLUGINS_GAMECENTER_TURNBASEDEVENTHANDLERDELEGATE_H

#include "GameServiceRecords.h"

#include "ZolvinPlugin.h"

#include <string>
#include <vector>

namespace Kel {

class GameCenterSession;

class TurnBasedEventHandlerDelegate
{
public:
    TurnBasedEventHandlerDelegate(lua_State* L, void* runtime, GameServiceMatchesByID& matches);
    ~TurnBasedEventHandlerDelegate();
    TurnBasedEventHandlerDelegate(const TurnBasedEventHandlerDelegate&) = delete;
    TurnBasedEventHandlerDelegate& operator=(const TurnBasedEventHandlerDelegate&) = delete;

    ZolvinLuaRef luaResourceForEventHandler() const { return fListener; }
    // Takes the reference over, releasing the one it replaces (null clears).
    void SetListener(ZolvinLuaRef listener);

    void HandleInviteFromGameCenter(GameCenterSession& session, const std::vector<std::string>& playersToInvite);
    void HandleTurnEventForMatch(GameCenterSession& session, const GameServiceMatch& match);
    void HandleMatchEnded(GameCenterSession& session, const GameServiceMatch& match);

private:
    void DispatchMatch(GameCenterSession& session, const char* type, const GameServiceMatch& match);

    lua_State* fL;
    void* fRuntime;
    GameServiceMatchesByID& fMatchesDictionary; // the provider's
    ZolvinLuaRef fListener;
};

} // namespace Kel

#endif // KEL_PLUGINS_GAMECENTER_TURNBASEDEVENTHANDLERDELEGATE_H
