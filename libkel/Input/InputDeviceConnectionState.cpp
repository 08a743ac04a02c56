/*
 * Converts connection states to and from integers and names through one table whose order is the
 * enum's; every failed look-up gives disconnected rather than an error.
 */
#include "Input/InputDeviceConnectionState.h"

#include <cstring>

namespace Kel {

namespace {

const char* const kNames[] = { "disconnected", "connected", "connecting", "disconnecting" };
// Four, taken from the table itself; it bounds both look-ups and GetName, so it must stay equal to
// the enum's size.
const int kCount = (int)(sizeof kNames / sizeof kNames[0]);

} // anonymous namespace

InputDeviceConnectionState InputDeviceConnectionState::FromIntegerValue(int value)
{
    return InputDeviceConnectionState(value >= 0 && value < kCount ? (Value)value : kDisconnected);
}

InputDeviceConnectionState InputDeviceConnectionState::FromName(const char* name)
{
    for (int i = 0; name && i < kCount; ++i)
    {
        if (0 == strcmp(kNames[i], name))
        {
            return InputDeviceConnectionState((Value)i);
        }
    }
    return InputDeviceConnectionState();
}

const char* InputDeviceConnectionState::GetName() const
{
    return kNames[fValue];
}

} // namespace Kel
