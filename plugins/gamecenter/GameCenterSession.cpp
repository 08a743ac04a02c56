/*
 * Keeps listener references under rising tickets until their results come back. A completion takes
 * its reference by ticket, dispatches the event and releases the reference. Tickets start at 1, so
 * 0 can stand for no listener. OnMain runs work on the service's main queue only if the weak
 * session still locks there.
 */
#include "GameCenterSession.h"

#include "IPhoneGameCenterEvent.h"
#include "MGameService.h"

namespace Kel {

GameCenterSession::GameCenterSession(lua_State* L, MGameService& service, IPhoneGameCenter& owner)
:   fL(L),
    fService(service),
    fOwner(owner),
    fNextTicket(1),
    fHeld()
{
}

GameCenterSession::~GameCenterSession()
{
    // Releases the references of calls that never completed; the Lua state must still be open
    // here.
    for (auto& held : fHeld)
    {
        ZolvinLuaDeleteRef(fL, held.second);
    }
}

uint64_t GameCenterSession::Hold(ZolvinLuaRef listener)
{
    if (!listener)
    {
        return 0;
    }
    // Tickets only grow, so none is reused after Take, and a second Take of the same ticket
    // returns null.
    const uint64_t ticket = fNextTicket++;
    fHeld[ticket] = listener;
    return ticket;
}

ZolvinLuaRef GameCenterSession::Take(uint64_t ticket)
{
    auto it = fHeld.find(ticket);
    if (it == fHeld.end())
    {
        return nullptr;
    }
    ZolvinLuaRef listener = it->second;
    // Erasing passes ownership to the caller, who must Release it; the destructor no longer will.
    fHeld.erase(it);
    return listener;
}

void GameCenterSession::Release(ZolvinLuaRef listener)
{
    if (listener)
    {
        ZolvinLuaDeleteRef(fL, listener);
    }
}

void GameCenterSession::Dispatch(ZolvinLuaRef listener, const IPhoneGameCenterEvent& event)
{
    if (!listener)
    {
        return;
    }
    event.Push(fL);
    ZolvinLuaDispatchEvent(fL, listener, 0);
}

void GameCenterSession::DispatchTaken(uint64_t ticket, const IPhoneGameCenterEvent& event)
{
    ZolvinLuaRef listener = Take(ticket);
    Dispatch(listener, event);
    // An unknown ticket gives null, which makes both Dispatch and Release do nothing.
    Release(listener);
}

void GameCenterSession::OnMain(MGameService& service, const std::weak_ptr<GameCenterSession>& session,
                               std::function<void(GameCenterSession&)> f)
{
    // f is moved into the posted closure, and the session is captured only weakly, so a pending
    // call does not keep the session alive.
    service.DispatchToMain([session, f = std::move(f)]() {
        // Locked on the main thread only, so the session is never let go
        // anywhere else.
        if (std::shared_ptr<GameCenterSession> alive = session.lock())
        {
            f(*alive);
        }
    });
}

} // namespace Kel
