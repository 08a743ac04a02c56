// A position fix, or a location error. An error event has no position fields:
// its accuracy is negative.
#ifndef KEL_LOCATION_EVENT_H
#define KEL_LOCATION_EVENT_H

#include "Events/ErrorEventBase.h"

namespace Kel {

class LocationEvent : public ErrorEventBase
{
public:
    LocationEvent(double latitude, double longitude, double altitude, double accuracy, double speed, double direction, double time);
    LocationEvent(const char* errorMessage, int errorCode);

    const char* Name() const override;
    int Push(lua_State* L) const override;

    static const char kName[];

private:
    double fLatitude;
    double fLongitude;
    double fAltitude;
    double fAccuracy;
    double fSpeed;
    double fDirection;
    double fTime;
};

} // namespace Kel

#endif
