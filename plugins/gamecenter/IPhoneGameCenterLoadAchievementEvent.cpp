/*
 * Adds an achievement image to the base event: the image is retained for the event's life. Push
 * puts it into the data table under "image", or adds nothing when there is no image or no data
 * table.
 */
#include "IPhoneGameCenterLoadAchievementEvent.h"

namespace Kel {

IPhoneGameCenterLoadAchievementEvent::IPhoneGameCenterLoadAchievementEvent(const char* type, const GameServiceError* error, ZolvinValue data, ZolvinValue image)
:   IPhoneGameCenterEvent(type, error, data),
    fImage(ZolvinValueRetain(image))
{
}

IPhoneGameCenterLoadAchievementEvent::~IPhoneGameCenterLoadAchievementEvent()
{
    ZolvinValueRelease(fImage);
}

int IPhoneGameCenterLoadAchievementEvent::Push(lua_State* L) const
{
    IPhoneGameCenterEvent::Push(L);
    SetDataImage(L, fImage, "image");
    return 1;
}

} // namespace Kel
