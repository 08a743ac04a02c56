/*
 * Carries only an image: the base gets null data, so Push leaves data unset and then sets the
 * image itself as the data field. With no image, or when it cannot be pushed, the event has no
 * data.
 */
#include "IPhoneGameCenterLoadImageEvent.h"

namespace Kel {

IPhoneGameCenterLoadImageEvent::IPhoneGameCenterLoadImageEvent(const char* type, const GameServiceError* error,
                                                               ZolvinValue image)
:   IPhoneGameCenterEvent(type, error, nullptr),
    fImage(ZolvinValueRetain(image))
{
}

IPhoneGameCenterLoadImageEvent::~IPhoneGameCenterLoadImageEvent()
{
    ZolvinValueRelease(fImage);
}

int IPhoneGameCenterLoadImageEvent::Push(lua_State* L) const
{
    IPhoneGameCenterEvent::Push(L);
    if (fImage && ZolvinLuaPushImage(L, fImage))
    {
        lua_setfield(L, -2, kDataKey);
    }
    return 1;
}

} // namespace Kel
