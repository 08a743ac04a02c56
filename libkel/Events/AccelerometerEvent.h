// A reading of the accelerometer. The three arrays of three values are
// borrowed from the raiser.
#ifndef KEL_ACCELEROMETER_EVENT_H
#define KEL_ACCELEROMETER_EVENT_H

#include "Events/EventBase.h"

namespace Kel {

class PlatformInputDevice;

class AccelerometerEvent : public EventBase
{
public:
    AccelerometerEvent(const double* gravity, const double* instant, const double* raw, bool isShake, double deltaTime, PlatformInputDevice* device);

    const char* Name() const override;
    int Push(lua_State* L) const override;

    static const char kName[];

private:
    const double* fGravity;
    const double* fInstant;
    const double* fRaw;
    bool fIsShake;
    double fDeltaTime;
    PlatformInputDevice* fDevice;
};

} // namespace Kel

#endif
