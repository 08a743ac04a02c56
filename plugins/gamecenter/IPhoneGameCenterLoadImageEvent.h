// Kel::IPhoneGameCenterLoadImageEvent: the result of the two placeholder
// image commands: a new image object as the event's data.
#ifndef KEL_PLUGINS_GAMECENTER_IPHONEGAMECENTERLOADIMAGEEVENT_H
#define KEL_PLUGINS_GAMECENTER_IPHONEGAMECENTERLOADIMAGEEVENT_H

#include "IPhoneGameCenterEvent.h"

namespace Kel {

class IPhoneGameCenterLoadImageEvent : public IPhoneGameCenterEvent
{
public:
    IPhoneGameCenterLoadImageEvent(const char* type, const GameServiceError* error, ZolvinValue image);
    ~IPhoneGameCenterLoadImageEvent() override;

    int Push(lua_State* L) const override;

private:
    ZolvinValue fImage;
};

} // namespace Kel

#endif // KEL_PLUGINS_GAMECENTER_IPHONEGAMECENTERLOADIMAGEEVENT_H
