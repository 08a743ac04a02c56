// Kel::InputDeviceDescriptor: names one input device by its type and its
// number among devices of that type (from 1): "gamepad 2". A 64-bit
// identifier packs the type value (low 32 bits) and the number (high 32
// bits).
#ifndef KEL_INPUT_INPUTDEVICEDESCRIPTOR_H
#define KEL_INPUT_INPUTDEVICEDESCRIPTOR_H

#include "Input/InputDeviceType.h"

#include <cstdint>

struct Kel_Allocator;

namespace Kel {

class InputDeviceDescriptor
{
public:
    InputDeviceDescriptor(Kel_Allocator* allocator, const InputDeviceType& type, int number);
    InputDeviceDescriptor(const InputDeviceDescriptor& other);
    InputDeviceDescriptor& operator=(const InputDeviceDescriptor& other);

    Kel_Allocator* GetAllocator() const { return fAllocator; }
    const InputDeviceType& GetDeviceType() const { return fType; }
    int GetDeviceNumber() const { return fNumber; }
    // "TYPE NUMBER", made on first request.
    const char* GetInvariantName() const;

    uint64_t GetIdentifier() const;
    // False when the identifier's type value is no known type.
    static bool FromIdentifier(Kel_Allocator* allocator, uint64_t identifier, InputDeviceDescriptor& out);

    bool operator==(const InputDeviceDescriptor& other) const;
    bool operator!=(const InputDeviceDescriptor& other) const { return !(*this == other); }

private:
    Kel_Allocator* fAllocator;
    mutable char fInvariantName[32];
    InputDeviceType fType;
    int fNumber;
};

} // namespace Kel

#endif // KEL_INPUT_INPUTDEVICEDESCRIPTOR_H
