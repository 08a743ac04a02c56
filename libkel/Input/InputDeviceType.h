// Kel::InputDeviceType: the kind of an input device (gamepad, keyboard...),
// one of fifteen fixed entries with an integer value, an invariant name
// (what descriptors and Lua use) and a display name. A default-constructed
// type is "unknown". Two types are equal when they are the same entry.
#ifndef KEL_INPUT_INPUTDEVICETYPE_H
#define KEL_INPUT_INPUTDEVICETYPE_H

namespace Kel {

class InputDeviceType
{
public:
    enum Value
    {
        kUnknown = 0,
        kKeyboard,
        kMouse,
        kStylus,
        kTrackball,
        kTouchpad,
        kTouchscreen,
        kJoystick,
        kGamepad,
        kDirectionalPad,
        kSteeringWheel,
        kFlightStick,
        kGuitar,
        kDrumSet,
        kDancePad,

        kCount
    };

    InputDeviceType();
    virtual ~InputDeviceType() = default;
    InputDeviceType(const InputDeviceType&) = default;
    InputDeviceType& operator=(const InputDeviceType&) = default;

    static const InputDeviceType kTypeUnknown, kTypeKeyboard, kTypeMouse, kTypeStylus, kTypeTrackball,
        kTypeTouchpad, kTypeTouchscreen, kTypeJoystick, kTypeGamepad, kTypeDirectionalPad, kTypeSteeringWheel,
        kTypeFlightStick, kTypeGuitar, kTypeDrumSet, kTypeDancePad;

    int GetIntegerValue() const { return fValue; }
    const char* GetInvariantName() const { return fInvariantName; }
    const char* GetDisplayName() const { return fDisplayName; }

    bool operator==(const InputDeviceType& other) const { return fInvariantName == other.fInvariantName; }
    bool operator!=(const InputDeviceType& other) const { return !(*this == other); }

    // Look-ups walk the table from its last entry to its first; false when
    // nothing matches (names compare exactly, case-sensitively).
    static bool FromIntegerValue(int value, InputDeviceType& out);
    static bool FromInvariantName(const char* name, InputDeviceType& out);
    static bool FromDisplayName(const char* name, InputDeviceType& out);

    // The entries in table order.
    static int GetCount() { return kCount; }
    static const InputDeviceType& GetByIndex(int index);

private:
    InputDeviceType(int value, const char* invariantName, const char* displayName);

    int fValue;
    const char* fInvariantName;
    const char* fDisplayName;
};

} // namespace Kel

#endif // KEL_INPUT_INPUTDEVICETYPE_H
