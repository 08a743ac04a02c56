/*
 * Builds "location" events for a position fix or for an error. A negative accuracy is what tells
 * Push to leave the position fields out.
 */
#include "Events/LocationEvent.h"

extern "C" {
#include "lua.h"
}

namespace Kel {

const char LocationEvent::kName[] = "location";

LocationEvent::LocationEvent(double latitude, double longitude, double altitude, double accuracy, double speed, double direction, double time)
:   fLatitude(latitude),
    fLongitude(longitude),
    fAltitude(altitude),
    fAccuracy(accuracy),
    fSpeed(speed),
    fDirection(direction),
    fTime(time)
{
}

// The error form sets accuracy to -1, so no position fields are pushed; direction is -1 as well.
LocationEvent::LocationEvent(const char* errorMessage, int errorCode)
:   fLatitude(0),
    fLongitude(0),
    fAltitude(0),
    fAccuracy(-1),
    fSpeed(0),
    fDirection(-1),
    fTime(0)
{
    SetError(errorMessage, errorCode);
}

const char* LocationEvent::Name() const
{
    return kName;
}

int LocationEvent::Push(lua_State* L) const
{
    // The error fields, when present, are added before the position fields.
    ErrorEventBase::Push(L);
    // A fix given a negative accuracy is also pushed without position fields even though no error
    // is set, which leaves only `name` in the table.
    if (fAccuracy >= 0)
    {
        SetNumber(L, "latitude", fLatitude);
        SetNumber(L, "longitude", fLongitude);
        SetNumber(L, "altitude", fAltitude);
        SetNumber(L, "accuracy", fAccuracy);
        SetNumber(L, "speed", fSpeed);
        SetNumber(L, "direction", fDirection);
        SetNumber(L, "time", fTime);
    }
    return 1;
}

} // namespace Kel
