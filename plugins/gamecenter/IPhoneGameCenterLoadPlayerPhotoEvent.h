// Kel::IPhoneGameCenterLoadPlayerPhotoEvent: the result of "loadPlayerPhoto": the
// data table with, when an image came, a new image object as its field
// "photo".
#ifndef KEL_PLUGINS_GAMECENTER_IPHONEGAMECENTERLOADPLAYERPHOTOEVENT_H
#define KEL_PLUGINS_GAMECENTER_IPHONEGAMECENTERLOADPLAYERPHOTOEVENT_H

#include "IPhoneGameCenterEvent.h"

namespace Kel {

class IPhoneGameCenterLoadPlayerPhotoEvent : public IPhoneGameCenterEvent
{
public:
    IPhoneGameCenterLoadPlayerPhotoEvent(const char* type, const GameServiceError* error, ZolvinValue data, ZolvinValue image);
    ~IPhoneGameCenterLoadPlayerPhotoEvent() override;

    int Push(lua_State* L) const override;

private:
    ZolvinValue fImage;
};

} // namespace Kel

#endif // KEL_PLUGINS_GAMECENTER_IPHONEGAMECENTERLOADPLAYERPHOTOEVENT_H
