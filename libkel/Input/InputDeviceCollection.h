// Kel::InputDeviceCollection: an ordered set of input devices it does not
// own. Searches return the first match from index 0; removals by
// descriptor remove every match. Null is never held.
#ifndef KEL_INPUT_INPUTDEVICECOLLECTION_H
#define KEL_INPUT_INPUTDEVICECOLLECTION_H

#include <cstdint>
#include <vector>

struct Kel_Allocator;

namespace Kel {

class InputDeviceDescriptor;
class PlatformInputDevice;

class InputDeviceCollection
{
public:
    explicit InputDeviceCollection(Kel_Allocator* allocator);
    InputDeviceCollection(const InputDeviceCollection& other);
    virtual ~InputDeviceCollection() = default;
    InputDeviceCollection& operator=(const InputDeviceCollection& other);

    Kel_Allocator* GetAllocator() const { return fAllocator; }
    int GetCount() const { return (int)fDevices.size(); }
    PlatformInputDevice* GetByIndex(int index) const;
    PlatformInputDevice* GetByDescriptor(const InputDeviceDescriptor& descriptor) const;
    PlatformInputDevice* GetByDescriptorName(const char* name) const;
    PlatformInputDevice* GetByDescriptorId(uint64_t identifier) const;
    bool Contains(const PlatformInputDevice* device) const;

    // Null and a device already held are ignored.
    void Add(PlatformInputDevice* device);
    // Adds every device of the other collection, in order.
    void AddFrom(const InputDeviceCollection& other);
    // Appends to the other collection this one's connected devices that it
    // does not hold yet; true when any was added.
    bool AddConnectedTo(InputDeviceCollection& other) const;

    bool Remove(const PlatformInputDevice* device);
    bool RemoveAt(int index);
    bool RemoveByDescriptor(const InputDeviceDescriptor& descriptor);
    bool RemoveByDescriptorName(const char* name);
    bool RemoveByDescriptorId(uint64_t identifier);
    void Clear() { fDevices.clear(); }

private:
    template <typename Match>
    bool RemoveWhere(Match match);

    Kel_Allocator* fAllocator;
    std::vector<PlatformInputDevice*> fDevices;
};

} // namespace Kel

#endif // KEL_INPUT_INPUTDEVICECOLLECTION_H
