/*
 * Builds device descriptors, caches their "TYPE NUMBER" name lazily, and packs type and number
 * into a 64-bit identifier that FromIdentifier unpacks.
 */
#include "Input/InputDeviceDescriptor.h"

#include <cstdio>

namespace Kel {

InputDeviceDescriptor::InputDeviceDescriptor(Kel_Allocator* allocator, const InputDeviceType& type, int number)
:   fAllocator(allocator),
    fInvariantName{},
    fType(type),
    fNumber(number)
{
}

// The name cache is not copied: the copy rebuilds it from its own type and number on first
// request.
InputDeviceDescriptor::InputDeviceDescriptor(const InputDeviceDescriptor& other)
:   fAllocator(other.fAllocator),
    fInvariantName{},
    fType(other.fType),
    fNumber(other.fNumber)
{
}

InputDeviceDescriptor& InputDeviceDescriptor::operator=(const InputDeviceDescriptor& other)
{
    fAllocator = other.fAllocator;
    // Emptying the cache makes the next GetInvariantName rebuild it for the new type and number.
    fInvariantName[0] = '\0';
    fType = other.fType;
    fNumber = other.fNumber;
    return *this;
}

const char* InputDeviceDescriptor::GetInvariantName() const
{
    if ('\0' == fInvariantName[0])
    {
        // The longest type name has 14 characters, so even "directionalPad -2147483648" (26) fits
        // the 32 bytes.
        snprintf(fInvariantName, sizeof fInvariantName, "%s %d", fType.GetInvariantName(), fNumber);
    }
    return fInvariantName;
}

uint64_t InputDeviceDescriptor::GetIdentifier() const
{
    // Casting through uint32_t keeps a negative number from sign-extending into the type bits;
    // gamepad 2 packs to 0x0000000200000008.
    return ((uint64_t)(uint32_t)fNumber << 32) | (uint32_t)fType.GetIntegerValue();
}

bool InputDeviceDescriptor::FromIdentifier(Kel_Allocator* allocator, uint64_t identifier, InputDeviceDescriptor& out)
{
    InputDeviceType type;
    // Value 0 converts but names no device, so it is refused as well.
    if (!InputDeviceType::FromIntegerValue((int)(uint32_t)(identifier & 0xffffffffu), type) ||
        InputDeviceType::kTypeUnknown == type)
    {
        return false;
    }
    out = InputDeviceDescriptor(allocator, type, (int)(uint32_t)(identifier >> 32));
    return true;
}

bool InputDeviceDescriptor::operator==(const InputDeviceDescriptor& other) const
{
    // The allocator and the name cache take no part in equality.
    return fType == other.fType && fNumber == other.fNumber;
}

} // namespace Kel
