// An input device was connected, disconnected or reconfigured.
#ifndef KEL_INPUT_DEVICE_STATUS_EVENT_H
#define KEL_INPUT_DEVICE_STATUS_EVENT_H

#include "Events/EventBase.h"

namespace Kel {

class PlatformInputDevice;

// Borrows the device pointer from its raiser and copies two independent flags, so both may be true
// in one event.
class InputDeviceStatusEvent : public EventBase
{
public:
    InputDeviceStatusEvent(PlatformInputDevice* device, bool connectionStateChanged, bool reconfigured);

    const char* Name() const override;
    int Push(lua_State* L) const override;

    static const char kName[];

private:
    // May be null; Push then leaves out `device`.
    PlatformInputDevice* fDevice;
    bool fConnectionStateChanged;
    bool fReconfigured;
};

} // namespace Kel

#endif
