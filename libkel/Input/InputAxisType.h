// Kel::InputAxisType: what an axis of an input device measures ("leftX",
// "leftTrigger", "throttle"...), one of 49 fixed entries with an integer
// value and a name. A default-constructed type is "unknown".
#ifndef KEL_INPUT_INPUTAXISTYPE_H
#define KEL_INPUT_INPUTAXISTYPE_H

namespace Kel {

class InputAxisType
{
public:
    enum Value
    {
        kUnknown = 0,
        kX, kY, kZ, kRotationX, kRotationY, kRotationZ,
        kLeftX, kLeftY, kRightX, kRightY, kHatX, kHatY,
        kLeftTrigger, kRightTrigger, kGas, kBrake, kWheel, kRudder, kThrottle,
        kVerticalScroll, kHorizontalScroll, kOrientation,
        kHoverDistance, kHoverMajor, kHoverMinor, kTouchSize, kTouchMajor, kTouchMinor,
        kPressure, kTilt,
        kGeneric1, kGeneric16 = kGeneric1 + 15,
        kHatSwitch, kWhammyBar,

        kCount
    };

    InputAxisType() : fValue(kUnknown) {}
    virtual ~InputAxisType() = default;
    InputAxisType(const InputAxisType&) = default;
    InputAxisType& operator=(const InputAxisType&) = default;

    // The entry of a value (kUnknown .. kWhammyBar).
    static InputAxisType Of(Value value) { return InputAxisType(value); }

    int GetIntegerValue() const { return fValue; }
    const char* GetName() const;

    bool operator==(const InputAxisType& other) const { return fValue == other.fValue; }
    bool operator!=(const InputAxisType& other) const { return fValue != other.fValue; }

    // False when nothing matches (names compare exactly).
    static bool FromIntegerValue(int value, InputAxisType& out);
    static bool FromName(const char* name, InputAxisType& out);

private:
    explicit InputAxisType(Value value) : fValue(value) {}

    Value fValue;
};

} // namespace Kel

#endif // KEL_INPUT_INPUTAXISTYPE_H
