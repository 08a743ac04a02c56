/*
 * Reports a device rotation. Push names the new orientation through
 * DeviceOrientation::StringForType and computes delta from the previous and new orientations. Both
 * are stored as bytes and cast back to DeviceOrientation::Type when used, with the previous one
 * passed first.
 */
#include "Events/OrientationEvent.h"

#include "Core/DeviceOrientation.h"

extern "C" {
#include "lua.h"
}

namespace Kel {

const char OrientationEvent::kName[] = "orientation";

OrientationEvent::OrientationEvent(uint8_t orientation, uint8_t previousOrientation)
:   fOrientation(orientation),
    fPrevious(previousOrientation)
{
}

const char* OrientationEvent::Name() const
{
    return kName;
}

int OrientationEvent::Push(lua_State* L) const
{
    EventBase::Push(L);
    SetString(L, "type", DeviceOrientation::StringForType(static_cast<DeviceOrientation::Type>(fOrientation)));
    SetInteger(L, "delta", -DeviceOrientation::CalculateRotation(static_cast<DeviceOrientation::Type>(fPrevious),
                                                                  static_cast<DeviceOrientation::Type>(fOrientation)));
    return 1;
}

} // namespace Kel
