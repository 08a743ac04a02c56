// Kel::IPhoneGameCenterLoadAchievementEvent: the result of "loadAchievementImage": the
// data table with, when an image came, a new image object as its field
// "image".
#ifndef KEL_PLUGINS_GAMECENTER_IPHONEGAMECENTERLOADACHIEVEMENTEVENT_H
#define KEL_PLUGINS_GAMECENTER_IPHONEGAMECENTERLOADACHIEVEMENTEVENT_H

#include "IPhoneGameCenterEvent.h"

namespace Kel {

class IPhoneGameCenterLoadAchievementEvent : public IPhoneGameCenterEvent
{
public:
    IPhoneGameCenterLoadAchievementEvent(const char* type, const GameServiceError* error, ZolvinValue data, ZolvinValue image);
    ~IPhoneGameCenterLoadAchievementEvent() override;

    int Push(lua_State* L) const override;

private:
    ZolvinValue fImage;
};

} // namespace Kel

#endif // KEL_PLUGINS_GAMECENTER_IPHONEGAMECENTERLOADACHIEVEMENTEVENT_H
