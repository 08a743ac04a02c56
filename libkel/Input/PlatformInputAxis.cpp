/*
 * Gives an axis a default range of -1 to 1, exposes it to Lua as a fresh table, and maps raw
 * driver values into a normalized range.
 */
#include "Input/PlatformInputAxis.h"

extern "C" {
#include "lua.h"
}

namespace Kel {

PlatformInputAxis::PlatformInputAxis(const InputAxisDescriptor& descriptor)
:   fDescriptor(descriptor),
    fMinimum(-1.0f),
    fMaximum(1.0f),
    fAccuracy(0.0f),
    fFlag(true)
{
}

void PlatformInputAxis::PushTo(lua_State* L) const
{
    // Leaves the new table on the stack for the caller, for instance to store into an axes array.
    lua_createtable(L, 0, 6);
    lua_pushstring(L, fDescriptor.GetInvariantName());
    lua_setfield(L, -2, "descriptor");
    lua_pushinteger(L, fDescriptor.GetAxisNumber());
    lua_setfield(L, -2, "number");
    lua_pushstring(L, fType.GetName());
    lua_setfield(L, -2, "type");
    lua_pushnumber(L, fMinimum);
    lua_setfield(L, -2, "minValue");
    lua_pushnumber(L, fMaximum);
    lua_setfield(L, -2, "maxValue");
    lua_pushnumber(L, fAccuracy);
    lua_setfield(L, -2, "accuracy");
}

float PlatformInputAxis::GetNormalizedValue(float raw) const
{
    const float min = fMinimum, max = fMaximum;
    // Also catches NaN bounds, since every comparison with NaN is false.
    if (!(max > min))
    {
        return 0.0f;
    }
    if (raw != raw)
    {
        return 0.0f; // NaN from a driver is no position
    }
    if (raw >= max)
    {
        return max > 0.0f ? 1.0f : 0.0f;
    }
    if (raw <= min)
    {
        return min < 0.0f ? -1.0f : 0.0f;
    }
    if (max <= 0.0f || min >= 0.0f)
    {
        // A range on one side of zero scales as a whole: with 0 to 255, raw 51 gives 0.2.
        return (raw - min) / (max - min);
    }
    // Each side scales separately: with -2 to 4, raw 2 gives 0.5 and raw -1 gives -0.5.
    return raw >= 0.0f ? raw / max : -raw / min;
}

} // namespace Kel
