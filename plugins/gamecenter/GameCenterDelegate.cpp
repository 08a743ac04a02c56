/*
 * Owns one Lua listener reference per screen kind, indexed by Kind. SetListener releases the
 * reference it replaces and the destructor releases whatever is left. DidFinish dismisses the
 * screen, clears the slot and gives the reference to the session, which dispatches the finish
 * event and then releases it.
 */
#include "GameCenterDelegate.h"

#include "GameCenterSession.h"
#include "IPhoneGameCenter.h"
#include "IPhoneGameCenterEvent.h"
#include "MGameService.h"

namespace Kel {

GameCenterDelegate::GameCenterDelegate(lua_State* L, void* runtime)
:   fL(L),
    fRuntime(runtime),
    fListeners{ nullptr, nullptr, nullptr }
{
}

GameCenterDelegate::~GameCenterDelegate()
{
    for (ZolvinLuaRef& listener : fListeners)
    {
        if (listener)
        {
            ZolvinLuaDeleteRef(fL, listener);
        }
    }
}

void GameCenterDelegate::SetListener(Kind kind, ZolvinLuaRef listener)
{
    if (fListeners[kind])
    {
        ZolvinLuaDeleteRef(fL, fListeners[kind]);
    }
    fListeners[kind] = listener;
}

void GameCenterDelegate::DidFinish(GameCenterSession& session, Kind kind,
                                   const std::shared_ptr<GameServiceViewController>& screen)
{
    // Indexed by Kind, so this order must match the enum: leaderboard, achievement, friend
    // request.
    static const char* const kTypes[] = { IPhoneGameCenter::kDashboardLeaderboards,
                                          IPhoneGameCenter::kDashboardAchievements,
                                          IPhoneGameCenter::kDashboardFriendRequest };
    session.Service().DismissViewController(fRuntime, screen);
    // Taken before the listener runs: it may show the next screen.
    ZolvinLuaRef listener = fListeners[kind];
    // Clearing the slot keeps SetListener and the destructor from deleting the reference that
    // Release below lets go.
    fListeners[kind] = nullptr;
    session.Dispatch(listener, IPhoneGameCenterEvent(kTypes[kind], nullptr, nullptr));
    // Released only after Dispatch, so the reference stays valid while the listener runs; a null
    // listener makes both calls do nothing.
    session.Release(listener);
}

} // namespace Kel
