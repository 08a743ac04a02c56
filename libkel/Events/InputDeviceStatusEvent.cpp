/*
 * Pushes an "inputDeviceStatus" table holding the device's Lua value and the two change flags.
 */
#include "Events/InputDeviceStatusEvent.h"

#include "Input/PlatformInputAxis.h"
#include "Input/PlatformInputDevice.h"

extern "C" {
#include "lua.h"
}

namespace Kel {

const char InputDeviceStatusEvent::kName[] = "inputDeviceStatus";

InputDeviceStatusEvent::InputDeviceStatusEvent(PlatformInputDevice* device, bool connectionStateChanged, bool reconfigured)
:   fDevice(device),
    fConnectionStateChanged(connectionStateChanged),
    fReconfigured(reconfigured)
{
}

const char* InputDeviceStatusEvent::Name() const
{
    return kName;
}

int InputDeviceStatusEvent::Push(lua_State* L) const
{
    EventBase::Push(L);
    // A null device leaves `device` out, but both flags are still written, so listeners always see
    // them as booleans.
    if (fDevice)
    {
        fDevice->PushTo(L);
        lua_setfield(L, -2, "device");
    }
    SetBoolean(L, "connectionStateChanged", fConnectionStateChanged);
    SetBoolean(L, "reconfigured", fReconfigured);
    return 1;
}

} // namespace Kel
