// Kel::ReadOnlyInputDeviceCollection: a view of one device collection (or
// of none: every query then answers 0 or null).
#ifndef KEL_INPUT_READONLYINPUTDEVICECOLLECTION_H
#define KEL_INPUT_READONLYINPUTDEVICECOLLECTION_H

#include "Input/InputDeviceCollection.h"

namespace Kel {

// Forwards each query to the device collection it was given, without owning it, so that collection
// must outlive the view.
class ReadOnlyInputDeviceCollection
{
public:
    // PlatformInputDeviceManager passes the address of its own collection, so this view sees every
    // device added or removed there later.
    explicit ReadOnlyInputDeviceCollection(const InputDeviceCollection* collection) : fCollection(collection) {}

    int GetCount() const { return fCollection ? fCollection->GetCount() : 0; }
    PlatformInputDevice* GetByIndex(int index) const { return fCollection ? fCollection->GetByIndex(index) : nullptr; }
    PlatformInputDevice* GetByDescriptor(const InputDeviceDescriptor& d) const
    {
        return fCollection ? fCollection->GetByDescriptor(d) : nullptr;
    }
    PlatformInputDevice* GetByDescriptorName(const char* name) const
    {
        return fCollection ? fCollection->GetByDescriptorName(name) : nullptr;
    }
    PlatformInputDevice* GetByDescriptorId(uint64_t id) const
    {
        return fCollection ? fCollection->GetByDescriptorId(id) : nullptr;
    }
    bool Contains(const PlatformInputDevice* device) const { return fCollection && fCollection->Contains(device); }
    // Writes into other, never into the viewed collection; a view with no collection returns false
    // and leaves other untouched.
    bool AddConnectedTo(InputDeviceCollection& other) const { return fCollection && fCollection->AddConnectedTo(other); }

private:
    // A pointer to const means the view cannot change the collection, though the devices it
    // returns are not const.
    const InputDeviceCollection* fCollection;
};

} // namespace Kel

#endif // KEL_INPUT_READONLYINPUTDEVICECOLLECTION_H
