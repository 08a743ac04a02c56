/*
 * Adds the local player's score beside the scores list. It is retained for the event's life.
 */
#include "IPhoneGameCenterLoadScoresEvent.h"

namespace Kel {

const char IPhoneGameCenterLoadScoresEvent::kLocalPlayerScoreKey[] = "localPlayerScore";

IPhoneGameCenterLoadScoresEvent::IPhoneGameCenterLoadScoresEvent(const char* type, const GameServiceError* error,
                                                                 ZolvinValue data, ZolvinValue localPlayerScore)
:   IPhoneGameCenterEvent(type, error, data),
    fLocalPlayerScore(ZolvinValueRetain(localPlayerScore))
{
}

IPhoneGameCenterLoadScoresEvent::~IPhoneGameCenterLoadScoresEvent()
{
    ZolvinValueRelease(fLocalPlayerScore);
}

int IPhoneGameCenterLoadScoresEvent::Push(lua_State* L) const
{
    IPhoneGameCenterEvent::Push(L);
    // The score becomes a top-level field of the event, not part of data. It is absent when there
    // is none or it cannot be pushed.
    if (fLocalPlayerScore && ZolvinLuaPushValue(L, fLocalPlayerScore))
    {
        lua_setfield(L, -2, kLocalPlayerScoreKey);
    }
    return 1;
}

} // namespace Kel
