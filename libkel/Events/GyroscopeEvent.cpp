/*
 * Stores three rotation rates, a time step and an optional device, and pushes them as the
 * "gyroscope" event table.
 */
#include "Events/GyroscopeEvent.h"

#include "Input/PlatformInputAxis.h"
#include "Input/PlatformInputDevice.h"

extern "C" {
#include "lua.h"
}

namespace Kel {

const char GyroscopeEvent::kName[] = "gyroscope";

GyroscopeEvent::GyroscopeEvent(PlatformInputDevice* device, double xRotation, double yRotation, double zRotation, double deltaTime)
:   fDevice(device),
    fX(xRotation),
    fY(yRotation),
    fZ(zRotation),
    fDeltaTime(deltaTime)
{
}

const char* GyroscopeEvent::Name() const
{
    return kName;
}

int GyroscopeEvent::Push(lua_State* L) const
{
    EventBase::Push(L);
    SetNumber(L, "xRotation", fX);
    SetNumber(L, "yRotation", fY);
    SetNumber(L, "zRotation", fZ);
    SetNumber(L, "deltaTime", fDeltaTime);
    // The device field is written last, and only for a non-null device. The four numeric fields
    // are always present.
    if (fDevice)
    {
        fDevice->PushTo(L);
        lua_setfield(L, -2, "device");
    }
    return 1;
}

} // namespace Kel
