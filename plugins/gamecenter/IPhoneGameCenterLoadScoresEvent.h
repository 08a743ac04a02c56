// Kel::IPhoneGameCenterLoadScoresEvent: the result of "loadScores": the
// scores as data and, when the leaderboard reports one, the local player's
// score as the field localPlayerScore.
#ifndef KEL_PLUGINS_GAMECENTER_IPHONEGAMECENTERLOADSCORESEVENT_H
#define KEL_PLUGINS_GAMECENTER_IPHONEGAMECENTERLOADSCORESEVENT_H

#include "IPhoneGameCenterEvent.h"

namespace Kel {

class IPhoneGameCenterLoadScoresEvent : public IPhoneGameCenterEvent
{
public:
    static const char kLocalPlayerScoreKey[];

    IPhoneGameCenterLoadScoresEvent(const char* type, const GameServiceError* error, ZolvinValue data,
                                    ZolvinValue localPlayerScore);
    ~IPhoneGameCenterLoadScoresEvent() override;

    int Push(lua_State* L) const override;

private:
    ZolvinValue fLocalPlayerScore;
};

} // namespace Kel

#endif // KEL_PLUGINS_GAMECENTER_IPHONEGAMECENTERLOADSCORESEVENT_H
