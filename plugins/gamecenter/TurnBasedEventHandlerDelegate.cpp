/*
 * Forwards the game service's turn-based notifications to one Lua listener as "gameNetwork"
 * events. The listener reference is owned here. The match store belongs to the provider and is
 * shared by reference, so a turn event updates what later match commands act on. With no listener
 * set, events are dropped.
 */
#include "TurnBasedEventHandlerDelegate.h"

#include "GameCenterSession.h"
#include "GameCenterTables.h"
#include "IPhoneGameCenter.h"
#include "IPhoneGameCenterEvent.h"

namespace Kel {

TurnBasedEventHandlerDelegate::TurnBasedEventHandlerDelegate(lua_State* L, void* runtime,
                                                             GameServiceMatchesByID& matches)
:   fL(L),
    fRuntime(runtime),
    fMatchesDictionary(matches),
    fListener(nullptr)
{
}

TurnBasedEventHandlerDelegate::~TurnBasedEventHandlerDelegate()
{
    SetListener(nullptr);
}

// The previous reference is deleted before the new one is kept. Passing null clears the listener,
// as the destructor does.
void TurnBasedEventHandlerDelegate::SetListener(ZolvinLuaRef listener)
{
    if (fListener)
    {
        ZolvinLuaDeleteRef(fL, fListener);
    }
    fListener = listener;
}

void TurnBasedEventHandlerDelegate::HandleInviteFromGameCenter(GameCenterSession& session,
                                                               const std::vector<std::string>& playersToInvite)
{
    if (!fListener)
    {
        return;
    }
    // The event retains its own reference to the data, so this one is released once Dispatch
    // returns.
    ZolvinValue data = GameCenterTables::Strings(playersToInvite);
    session.Dispatch(fListener, IPhoneGameCenterEvent(IPhoneGameCenter::kValueInvitationReceived, nullptr, data));
    ZolvinValueRelease(data);
}

void TurnBasedEventHandlerDelegate::HandleTurnEventForMatch(GameCenterSession& session, const GameServiceMatch& match)
{
    // The store is updated even without a listener. An entry with the same match ID is replaced by
    // the service's newer copy.
    fMatchesDictionary[match.matchID] = match;
    DispatchMatch(session, IPhoneGameCenter::kValuePlayerTurn, match);
}

void TurnBasedEventHandlerDelegate::HandleMatchEnded(GameCenterSession& session, const GameServiceMatch& match)
{
    // A match that ended is only dispatched; the stored copy is left as it was.
    DispatchMatch(session, IPhoneGameCenter::kValueMatchEnded, match);
}

void TurnBasedEventHandlerDelegate::DispatchMatch(GameCenterSession& session, const char* type,
                                                  const GameServiceMatch& match)
{
    if (!fListener)
    {
        return;
    }
    ZolvinValue data = GameCenterTables::Match(&match);
    session.Dispatch(fListener, IPhoneGameCenterEvent(type, nullptr, data));
    ZolvinValueRelease(data);
}

} // namespace Kel
