/*
 * Holds the listener of one turn-based matchmaker screen. WasDismissed and DidFindMatch both
 * dismiss the screen through the session's service. Only a found match is stored in the shared
 * match store and sent once to the listener as a "matches" event.
 */
#include "TurnBasedMatchMakerDelegate.h"

#include "GameCenterSession.h"
#include "GameCenterTables.h"
#include "IPhoneGameCenter.h"
#include "IPhoneGameCenterEvent.h"
#include "MGameService.h"

namespace Kel {

TurnBasedMatchMakerDelegate::TurnBasedMatchMakerDelegate(lua_State* L, void* runtime,
                                                         GameServiceMatchesByID& matches)
:   fL(L),
    fRuntime(runtime),
    fMatchesDictionary(matches),
    fListener(nullptr)
{
}

TurnBasedMatchMakerDelegate::~TurnBasedMatchMakerDelegate()
{
    // Drops any listener still held, so its Lua reference is deleted.
    SetListener(nullptr);
}

void TurnBasedMatchMakerDelegate::SetListener(ZolvinLuaRef listener)
{
    if (fListener)
    {
        ZolvinLuaDeleteRef(fL, fListener);
    }
    fListener = listener;
}

void TurnBasedMatchMakerDelegate::WasDismissed(GameCenterSession& session,
                                               const std::shared_ptr<GameServiceViewController>& screen)
{
    session.Service().DismissViewController(fRuntime, screen);
    // A dismissed screen reports nothing, and its listener is released so a later screen starts
    // without one.
    SetListener(nullptr);
}

void TurnBasedMatchMakerDelegate::DidFindMatch(GameCenterSession& session,
                                               const std::shared_ptr<GameServiceViewController>& screen,
                                               const GameServiceMatch* match)
{
    session.Service().DismissViewController(fRuntime, screen);
    if (match)
    {
        fMatchesDictionary[match->matchID] = *match;
    }
    // The listener is taken out before the dispatch, so it hears this screen once and a listener
    // set during the dispatch is kept.
    ZolvinLuaRef listener = fListener;
    fListener = nullptr;
    if (listener)
    {
        ZolvinValue data = GameCenterTables::Match(match);
        session.Dispatch(listener, IPhoneGameCenterEvent(IPhoneGameCenter::kDashboardMatches, nullptr, data));
        ZolvinValueRelease(data);
        session.Release(listener);
    }
}

} // namespace Kel
