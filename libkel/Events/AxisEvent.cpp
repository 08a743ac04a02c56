/*
 * Builds the "axis" event table from a device, an axis and a raw reading. The device and the axis
 * each push their own Lua value into a field.
 */
#include "Events/AxisEvent.h"

#include "Input/PlatformInputAxis.h"
#include "Input/PlatformInputDevice.h"

extern "C" {
#include "lua.h"
}

namespace Kel {

const char AxisEvent::kName[] = "axis";

AxisEvent::AxisEvent(PlatformInputDevice* device, PlatformInputAxis* axis, float rawValue)
:   fDevice(device),
    fAxis(axis),
    fRawValue(rawValue)
{
}

const char* AxisEvent::Name() const
{
    return kName;
}

int AxisEvent::Push(lua_State* L) const
{
    EventBase::Push(L);
    if (fDevice)
    {
        fDevice->PushTo(L);
        lua_setfield(L, -2, "device");
    }
    if (fAxis)
    {
        fAxis->PushTo(L);
        lua_setfield(L, -2, "axis");
    }
    SetNumber(L, "rawValue", fRawValue);
    // The normalized value comes from the axis object, so it is left out when no axis was given.
    // `rawValue` is set in every case.
    if (fAxis)
    {
        SetNumber(L, "normalizedValue", fAxis->GetNormalizedValue(fRawValue));
    }
    return 1;
}

} // namespace Kel
