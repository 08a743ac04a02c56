/*
 * Defines the fifteen fixed device types as static instances whose string pointers come from one
 * table, and lets callers walk or search them. GetByIndex hands out the static instances in table
 * order, and each From look-up walks them from the last index down, copying the matching instance
 * into out. Because equality compares the invariant-name pointer, two types are equal only when
 * both were copied from the same table entry.
 */
#include "Input/InputDeviceType.h"

#include <cstring>

namespace Kel {

namespace {

// Both strings of one device type; the invariant one is what descriptor names are built from.
struct Entry
{
    const char* invariantName;
    const char* displayName;
};

// The static instances point into this table: an entry's identity is its
// address, so equality needs no string comparison.
const Entry kEntries[InputDeviceType::kCount] = {
    { "unknown", "Unknown Device" },
    { "keyboard", "Keyboard" },
    { "mouse", "Mouse" },
    { "stylus", "Stylus" },
    { "trackball", "Trackball" },
    { "touchpad", "Touchpad" },
    { "touchscreen", "Touchscreen" },
    { "joystick", "Joystick" },
    { "gamepad", "Gamepad" },
    { "directionalPad", "Directional Pad" },
    { "steeringWheel", "Steering Wheel" },
    { "flightStick", "Flight Stick" },
    { "guitar", "Guitar" },
    { "drumSet", "Drum Set" },
    { "dancePad", "Dance Pad" },
};

} // anonymous namespace

// Each instance takes value n and the strings of row n, so value, index and table row agree for
// every entry.
#define KEL_INPUT_DEVICE_TYPE(n) InputDeviceType(n, kEntries[n].invariantName, kEntries[n].displayName)
const InputDeviceType InputDeviceType::kTypeUnknown = KEL_INPUT_DEVICE_TYPE(kUnknown);
const InputDeviceType InputDeviceType::kTypeKeyboard = KEL_INPUT_DEVICE_TYPE(kKeyboard);
const InputDeviceType InputDeviceType::kTypeMouse = KEL_INPUT_DEVICE_TYPE(kMouse);
const InputDeviceType InputDeviceType::kTypeStylus = KEL_INPUT_DEVICE_TYPE(kStylus);
const InputDeviceType InputDeviceType::kTypeTrackball = KEL_INPUT_DEVICE_TYPE(kTrackball);
const InputDeviceType InputDeviceType::kTypeTouchpad = KEL_INPUT_DEVICE_TYPE(kTouchpad);
const InputDeviceType InputDeviceType::kTypeTouchscreen = KEL_INPUT_DEVICE_TYPE(kTouchscreen);
const InputDeviceType InputDeviceType::kTypeJoystick = KEL_INPUT_DEVICE_TYPE(kJoystick);
const InputDeviceType InputDeviceType::kTypeGamepad = KEL_INPUT_DEVICE_TYPE(kGamepad);
const InputDeviceType InputDeviceType::kTypeDirectionalPad = KEL_INPUT_DEVICE_TYPE(kDirectionalPad);
const InputDeviceType InputDeviceType::kTypeSteeringWheel = KEL_INPUT_DEVICE_TYPE(kSteeringWheel);
const InputDeviceType InputDeviceType::kTypeFlightStick = KEL_INPUT_DEVICE_TYPE(kFlightStick);
const InputDeviceType InputDeviceType::kTypeGuitar = KEL_INPUT_DEVICE_TYPE(kGuitar);
const InputDeviceType InputDeviceType::kTypeDrumSet = KEL_INPUT_DEVICE_TYPE(kDrumSet);
const InputDeviceType InputDeviceType::kTypeDancePad = KEL_INPUT_DEVICE_TYPE(kDancePad);
#undef KEL_INPUT_DEVICE_TYPE

// Points at row 0, so a default type compares equal to kTypeUnknown.
InputDeviceType::InputDeviceType()
:   InputDeviceType(kUnknown, kEntries[kUnknown].invariantName, kEntries[kUnknown].displayName)
{
}

InputDeviceType::InputDeviceType(int value, const char* invariantName, const char* displayName)
:   fValue(value),
    fInvariantName(invariantName),
    fDisplayName(displayName)
{
}

const InputDeviceType& InputDeviceType::GetByIndex(int index)
{
    // Built on first use (thread-safe local static), in table order.
    static const InputDeviceType* const kList[kCount] = {
        &kTypeUnknown, &kTypeKeyboard, &kTypeMouse, &kTypeStylus, &kTypeTrackball, &kTypeTouchpad,
        &kTypeTouchscreen, &kTypeJoystick, &kTypeGamepad, &kTypeDirectionalPad, &kTypeSteeringWheel,
        &kTypeFlightStick, &kTypeGuitar, &kTypeDrumSet, &kTypeDancePad,
    };
    // An index outside 0 to 14 gives the unknown entry rather than failing.
    return (index >= 0 && index < kCount) ? *kList[index] : *kList[kUnknown];
}

bool InputDeviceType::FromIntegerValue(int value, InputDeviceType& out)
{
    // Values equal indices, so only 0 to 14 match; 0 succeeds and gives unknown, which callers
    // such as FromIdentifier must reject themselves.
    for (int i = kCount - 1; i >= 0; --i)
    {
        if (GetByIndex(i).fValue == value)
        {
            out = GetByIndex(i);
            return true;
        }
    }
    return false;
}

bool InputDeviceType::FromInvariantName(const char* name, InputDeviceType& out)
{
    // A null name skips the loop; "gamepad" stops at index 8 and copies kTypeGamepad.
    for (int i = kCount - 1; name && i >= 0; --i)
    {
        if (0 == strcmp(GetByIndex(i).fInvariantName, name))
        {
            out = GetByIndex(i);
            return true;
        }
    }
    return false;
}

bool InputDeviceType::FromDisplayName(const char* name, InputDeviceType& out)
{
    // Display names carry spaces and capitals: "Drum Set" matches here, while "drumSet" matches
    // only through FromInvariantName.
    for (int i = kCount - 1; name && i >= 0; --i)
    {
        if (0 == strcmp(GetByIndex(i).fDisplayName, name))
        {
            out = GetByIndex(i);
            return true;
        }
    }
    return false;
}

} // namespace Kel
