// Kel::InputAxisDescriptor: names one axis of an input device by the
// device's descriptor and the axis number (from 1): "gamepad 1: Axis 3".
#ifndef KEL_INPUT_INPUTAXISDESCRIPTOR_H
#define KEL_INPUT_INPUTAXISDESCRIPTOR_H

#include "Input/InputDeviceDescriptor.h"

namespace Kel {

class InputAxisDescriptor
{
public:
    InputAxisDescriptor(const InputDeviceDescriptor& device, int number);
    InputAxisDescriptor(const InputAxisDescriptor& other);
    InputAxisDescriptor& operator=(const InputAxisDescriptor& other);

    const InputDeviceDescriptor& GetDeviceDescriptor() const { return fDevice; }
    int GetAxisNumber() const { return fNumber; }
    // "DEVICE: Axis NUMBER", made on first request.
    const char* GetInvariantName() const;

    bool operator==(const InputAxisDescriptor& other) const;
    bool operator!=(const InputAxisDescriptor& other) const { return !(*this == other); }

private:
    mutable char fName[32];
    InputDeviceDescriptor fDevice;
    int fNumber;
};

} // namespace Kel

#endif // KEL_INPUT_INPUTAXISDESCRIPTOR_H
