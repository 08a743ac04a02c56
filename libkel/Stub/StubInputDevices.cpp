/*
 * Pushes input devices and axes to Lua as plain tables, and maps raw axis readings onto the range
 * -1 to 1.
 */
#include "Stub/StubInputDevices.h"

extern "C" {
#include "lua.h"
}

namespace Kel {

void PlatformInputDevice::PushTo(lua_State* L) const
{
    // The device's Lua value holds only its descriptor's invariant name.
    lua_createtable(L, 0, 1);
    lua_pushstring(L, fDescriptor.GetInvariantName());
    lua_setfield(L, -2, "descriptor");
}

PlatformInputAxis::PlatformInputAxis(const char* descriptor, int number, const char* type, float minValue, float maxValue, float accuracy)
:   fDescriptor(descriptor),
    fNumber(number),
    fType(type),
    fMinValue(minValue),
    fMaxValue(maxValue),
    fAccuracy(accuracy)
{
}

void PlatformInputAxis::Push(lua_State* L) const
{
    lua_createtable(L, 0, 6);
    lua_pushstring(L, fDescriptor);
    lua_setfield(L, -2, "descriptor");
    lua_pushinteger(L, fNumber);
    lua_setfield(L, -2, "number");
    lua_pushstring(L, fType);
    lua_setfield(L, -2, "type");
    lua_pushnumber(L, fMinValue);
    lua_setfield(L, -2, "minValue");
    lua_pushnumber(L, fMaxValue);
    lua_setfield(L, -2, "maxValue");
    lua_pushnumber(L, fAccuracy);
    lua_setfield(L, -2, "accuracy");
}

float PlatformInputAxis::GetNormalizedValue(float rawValue) const
{
    float range = fMaxValue - fMinValue;
    // An empty or inverted range gives 0 for every reading.
    if (range <= 0.0f)
    {
        return 0.0f;
    }
    // The result is not clamped: with min 0 and max 255, a raw 0 gives -1, 127.5 gives 0, 255
    // gives 1 and 510 gives 3.
    return ((rawValue - fMinValue) / range) * 2.0f - 1.0f;
}

} // namespace Kel
