// A reading of the gyroscope: rotation rates around the three axes.
#ifndef KEL_GYROSCOPE_EVENT_H
#define KEL_GYROSCOPE_EVENT_H

#include "Events/EventBase.h"

namespace Kel {

class PlatformInputDevice;

class GyroscopeEvent : public EventBase
{
public:
    GyroscopeEvent(PlatformInputDevice* device, double xRotation, double yRotation, double zRotation, double deltaTime);

    const char* Name() const override;
    int Push(lua_State* L) const override;

    static const char kName[];

private:
    PlatformInputDevice* fDevice;
    double fX;
    double fY;
    double fZ;
    double fDeltaTime;
};

} // namespace Kel

#endif
