// A game-controller axis moved.
#ifndef KEL_AXIS_EVENT_H
#define KEL_AXIS_EVENT_H

#include "Events/EventBase.h"

namespace Kel {

class PlatformInputAxis;
class PlatformInputDevice;

// Holds borrowed pointers to the device and the axis, and either may be null. Push then leaves out
// the matching fields.
class AxisEvent : public EventBase
{
public:
    AxisEvent(PlatformInputDevice* device, PlatformInputAxis* axis, float rawValue);

    const char* Name() const override;
    int Push(lua_State* L) const override;

    static const char kName[];

private:
    PlatformInputDevice* fDevice;
    PlatformInputAxis* fAxis;
    // The unconverted reading; it is normalized only at push time, through the axis.
    float fRawValue;
};

} // namespace Kel

#endif
