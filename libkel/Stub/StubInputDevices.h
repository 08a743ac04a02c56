// Stand-in for the platform's input devices as events carry them: a device
// with a descriptor (whose invariant name prefixes key descriptors) that
// pushes itself as the event's `device` value, and an axis that pushes its
// description table and normalizes raw values. The device's Lua value is a
// plain table {descriptor = name} here; the device's manager manages none.
// Replaced by the platform services' PlatformInputDevice,
// InputDeviceDescriptor, PlatformInputDeviceManager and PlatformInputAxis:
// delete this file pair and include theirs in its place.
#ifndef KEL_STUB_INPUT_DEVICES_H
#define KEL_STUB_INPUT_DEVICES_H

struct Kel_Allocator;
struct lua_State;

namespace Kel {

class InputDeviceDescriptor
{
public:
    explicit InputDeviceDescriptor(const char* invariantName) : fInvariantName(invariantName) {}
    const char* GetInvariantName() const { return fInvariantName; }

private:
    const char* fInvariantName;
};

class PlatformInputDevice
{
public:
    explicit PlatformInputDevice(const char* invariantName) : fDescriptor(invariantName) {}
    const InputDeviceDescriptor& GetDescriptor() const { return fDescriptor; }
    void PushTo(lua_State* L) const;

private:
    InputDeviceDescriptor fDescriptor;
};

// The device's manager of input devices; the stand-in manages none.
class PlatformInputDeviceManager
{
public:
    explicit PlatformInputDeviceManager(Kel_Allocator* allocator) : fAllocator(allocator) {}
    Kel_Allocator* GetAllocator() const { return fAllocator; }

private:
    Kel_Allocator* fAllocator;
};

class PlatformInputAxis
{
public:
    PlatformInputAxis(const char* descriptor, int number, const char* type, float minValue, float maxValue, float accuracy);
    void Push(lua_State* L) const;
    // Maps [minValue, maxValue] onto [-1, 1].
    float GetNormalizedValue(float rawValue) const;

private:
    const char* fDescriptor;
    int fNumber;
    const char* fType;
    float fMinValue;
    float fMaxValue;
    float fAccuracy;
};

} // namespace Kel

#endif
