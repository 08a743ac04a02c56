/*
 * Identifies an axis by device descriptor and number. It builds the display name lazily into a
 * 32-byte buffer, which snprintf cuts short beyond 31 characters.
 */
#include "Input/InputAxisDescriptor.h"

#include <cstdio>

namespace Kel {

InputAxisDescriptor::InputAxisDescriptor(const InputDeviceDescriptor& device, int number)
:   fName{},
    fDevice(device),
    fNumber(number)
{
}

// The cached name is cleared rather than copied, so it is rebuilt from the copied device and
// number on first request; equality likewise ignores it.
InputAxisDescriptor::InputAxisDescriptor(const InputAxisDescriptor& other)
:   fName{},
    fDevice(other.fDevice),
    fNumber(other.fNumber)
{
}

InputAxisDescriptor& InputAxisDescriptor::operator=(const InputAxisDescriptor& other)
{
    fName[0] = '\0';
    fDevice = other.fDevice;
    fNumber = other.fNumber;
    return *this;
}

const char* InputAxisDescriptor::GetInvariantName() const
{
    if ('\0' == fName[0])
    {
        snprintf(fName, sizeof fName, "%s: Axis %d", fDevice.GetInvariantName(), fNumber);
    }
    return fName;
}

bool InputAxisDescriptor::operator==(const InputAxisDescriptor& other) const
{
    return fDevice == other.fDevice && fNumber == other.fNumber;
}

} // namespace Kel
