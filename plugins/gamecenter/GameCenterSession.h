// Kel::GameCenterSession: what a Game Center call leaves behind until its
// result comes: the Lua state the provider dispatches on, the game service,
// the provider's IPhoneGameCenter, and the listener references of the calls
// still waiting.
//
// The IPhoneGameCenter holds the one strong reference and lets it go first
// when it is deleted (the provider's finalizer, at the latest when the Lua
// state closes); every completion holds a weak one. A result that arrives
// later is dropped and never run: it finds no session, and the references
// it waited with were released by the session's destructor while the state
// was still open.
//
// Main thread only, but for copying a weak reference.
#ifndef KEL_PLUGINS_GAMECENTER_GAMECENTERSESSION_H
#define KEL_PLUGINS_GAMECENTER_GAMECENTERSESSION_H

#include "ZolvinPlugin.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace Kel {

class IPhoneGameCenter;
class IPhoneGameCenterEvent;
class MGameService;

class GameCenterSession
{
public:
    GameCenterSession(lua_State* L, MGameService& service, IPhoneGameCenter& owner);
    ~GameCenterSession();
    GameCenterSession(const GameCenterSession&) = delete;
    GameCenterSession& operator=(const GameCenterSession&) = delete;

    lua_State* L() const { return fL; }
    MGameService& Service() const { return fService; }
    IPhoneGameCenter& Owner() const { return fOwner; }

    // Keeps the listener reference until Take: its ticket, 0 for null.
    uint64_t Hold(ZolvinLuaRef listener);
    bool Holds(uint64_t ticket) const { return fHeld.count(ticket) > 0; }
    // The reference held under the ticket, no longer held; null for none.
    ZolvinLuaRef Take(uint64_t ticket);
    void Release(ZolvinLuaRef listener);

    // Pushes the event and hands it to the listener (nothing without one).
    void Dispatch(ZolvinLuaRef listener, const IPhoneGameCenterEvent& event);
    // The same for the listener held under the ticket, which is released.
    void DispatchTaken(uint64_t ticket, const IPhoneGameCenterEvent& event);

    // Runs f on the main thread in a later turn, unless the session has gone
    // by then. Callable from any thread: the service outlives every session.
    static void OnMain(MGameService& service, const std::weak_ptr<GameCenterSession>& session,
                       std::function<void(GameCenterSession&)> f);

private:
    lua_State* fL;
    MGameService& fService;
    IPhoneGameCenter& fOwner;
    uint64_t fNextTicket;
    std::map<uint64_t, ZolvinLuaRef> fHeld;
};

} // namespace Kel

#endif // KEL_PLUGINS_GAMECENTER_GAMECENTERSESSION_H
