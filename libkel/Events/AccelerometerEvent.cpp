/*
 * Describes one accelerometer reading to Lua. The constructor keeps pointers to three x-y-z
 * triples and to the device. Push fills the event table with the nine axis values, the shake flag
 * and the time step, plus the device object when there is one.
 */
#include "Events/AccelerometerEvent.h"

#include "Input/PlatformInputAxis.h"
#include "Input/PlatformInputDevice.h"

extern "C" {
#include "lua.h"
}

namespace Kel {

const char AccelerometerEvent::kName[] = "accelerometer";

// The arrays are stored as pointers, not copied, so each must hold three values and outlive any
// Push of this event.
AccelerometerEvent::AccelerometerEvent(const double* gravity, const double* instant, const double* raw, bool isShake, double deltaTime, PlatformInputDevice* device)
:   fGravity(gravity),
    fInstant(instant),
    fRaw(raw),
    fIsShake(isShake),
    fDeltaTime(deltaTime),
    fDevice(device)
{
}

const char* AccelerometerEvent::Name() const
{
    return kName;
}

int AccelerometerEvent::Push(lua_State* L) const
{
    EventBase::Push(L);
    SetNumber(L, "xGravity", fGravity[0]);
    SetNumber(L, "yGravity", fGravity[1]);
    SetNumber(L, "zGravity", fGravity[2]);
    SetNumber(L, "xInstant", fInstant[0]);
    SetNumber(L, "yInstant", fInstant[1]);
    SetNumber(L, "zInstant", fInstant[2]);
    SetNumber(L, "xRaw", fRaw[0]);
    SetNumber(L, "yRaw", fRaw[1]);
    SetNumber(L, "zRaw", fRaw[2]);
    SetBoolean(L, "isShake", fIsShake);
    SetNumber(L, "deltaTime", fDeltaTime);
    if (fDevice)
    {
        // The device is pushed and then stored under "device" in the event table, which is then at
        // -2.
        fDevice->PushTo(L);
        lua_setfield(L, -2, "device");
    }
    return 1;
}

} // namespace Kel
