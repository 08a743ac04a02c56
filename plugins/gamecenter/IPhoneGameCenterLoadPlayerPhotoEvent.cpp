/*
 * Adds a player's photo to the base event: the photo is retained for the event's life. Push puts
 * it into the data table under "photo", or adds nothing when there is no photo or no data table.
 */
#include "IPhoneGameCenterLoadPlayerPhotoEvent.h"

namespace Kel {

IPhoneGameCenterLoadPlayerPhotoEvent::IPhoneGameCenterLoadPlayerPhotoEvent(const char* type, const GameServiceError* error, ZolvinValue data, ZolvinValue image)
:   IPhoneGameCenterEvent(type, error, data),
    fImage(ZolvinValueRetain(image))
{
}

IPhoneGameCenterLoadPlayerPhotoEvent::~IPhoneGameCenterLoadPlayerPhotoEvent()
{
    ZolvinValueRelease(fImage);
}

int IPhoneGameCenterLoadPlayerPhotoEvent::Push(lua_State* L) const
{
    IPhoneGameCenterEvent::Push(L);
    SetDataImage(L, fImage, "photo");
    return 1;
}

} // namespace Kel
