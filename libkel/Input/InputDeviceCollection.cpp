/*
 * Keeps an ordered list of device pointers with no duplicates and no nulls, since every insertion
 * goes through Add, which drops both. Look-ups scan from index 0 and compare descriptors by type
 * and number, by invariant name or by packed identifier. Removals by those keys erase every match.
 * Copies share the same devices and never duplicate them, and nothing here deletes a device.
 */
#include "Input/InputDeviceCollection.h"

#include "Input/InputDeviceDescriptor.h"
#include "Input/PlatformInputDevice.h"

#include <algorithm>
#include <cstring>

namespace Kel {

InputDeviceCollection::InputDeviceCollection(Kel_Allocator* allocator)
:   fAllocator(allocator)
{
}

// Copies the pointers, not the devices; AddFrom into an empty list keeps the other's order.
InputDeviceCollection::InputDeviceCollection(const InputDeviceCollection& other)
:   fAllocator(other.fAllocator)
{
    AddFrom(other);
}

// Keeps this collection's allocator; only the device list is replaced.
InputDeviceCollection& InputDeviceCollection::operator=(const InputDeviceCollection& other)
{
    if (this != &other)
    {
        fDevices.clear();
        AddFrom(other);
    }
    return *this;
}

PlatformInputDevice* InputDeviceCollection::GetByIndex(int index) const
{
    return (index >= 0 && index < GetCount()) ? fDevices[(size_t)index] : nullptr;
}

PlatformInputDevice* InputDeviceCollection::GetByDescriptor(const InputDeviceDescriptor& descriptor) const
{
    for (PlatformInputDevice* device : fDevices)
    {
        if (device->GetDescriptor() == descriptor)
        {
            return device;
        }
    }
    return nullptr;
}

// A null name never matches, so the result is null.
PlatformInputDevice* InputDeviceCollection::GetByDescriptorName(const char* name) const
{
    for (PlatformInputDevice* device : fDevices)
    {
        if (name && 0 == strcmp(device->GetDescriptor().GetInvariantName(), name))
        {
            return device;
        }
    }
    return nullptr;
}

// Packing is one-to-one over type and number, so this matches the same devices as GetByDescriptor
// with an equal type and number.
PlatformInputDevice* InputDeviceCollection::GetByDescriptorId(uint64_t identifier) const
{
    for (PlatformInputDevice* device : fDevices)
    {
        if (device->GetDescriptor().GetIdentifier() == identifier)
        {
            return device;
        }
    }
    return nullptr;
}

bool InputDeviceCollection::Contains(const PlatformInputDevice* device) const
{
    return device && std::find(fDevices.begin(), fDevices.end(), device) != fDevices.end();
}

// The duplicate check is linear, so adding n devices costs on the order of n squared comparisons.
void InputDeviceCollection::Add(PlatformInputDevice* device)
{
    if (device && !Contains(device))
    {
        fDevices.push_back(device);
    }
}

void InputDeviceCollection::AddFrom(const InputDeviceCollection& other)
{
    for (PlatformInputDevice* device : other.fDevices)
    {
        Add(device);
    }
}

// The Contains test makes the result true only for devices really appended; other.Add would skip
// held ones silently either way.
bool InputDeviceCollection::AddConnectedTo(InputDeviceCollection& other) const
{
    bool added = false;
    for (PlatformInputDevice* device : fDevices)
    {
        if (device->GetConnectionState().IsConnected() && !other.Contains(device))
        {
            other.Add(device);
            added = true;
        }
    }
    return added;
}

bool InputDeviceCollection::Remove(const PlatformInputDevice* device)
{
    auto it = std::find(fDevices.begin(), fDevices.end(), device);
    // Null is never held, so a null device always fails here.
    if (!device || it == fDevices.end())
    {
        return false;
    }
    fDevices.erase(it);
    return true;
}

bool InputDeviceCollection::RemoveAt(int index)
{
    if (index < 0 || index >= GetCount())
    {
        return false;
    }
    fDevices.erase(fDevices.begin() + index);
    return true;
}

template <typename Match>
bool InputDeviceCollection::RemoveWhere(Match match)
{
    bool removed = false;
    // Walks backwards so erasing index i shifts no entry still to be visited; with matches at 1
    // and 2 of 3, index 2 goes first, then 1.
    for (int i = GetCount() - 1; i >= 0; --i)
    {
        if (match(fDevices[(size_t)i]))
        {
            fDevices.erase(fDevices.begin() + i);
            removed = true;
        }
    }
    return removed;
}

bool InputDeviceCollection::RemoveByDescriptor(const InputDeviceDescriptor& descriptor)
{
    return RemoveWhere([&](PlatformInputDevice* d) { return d->GetDescriptor() == descriptor; });
}

bool InputDeviceCollection::RemoveByDescriptorName(const char* name)
{
    // A null name returns false without scanning.
    return name && RemoveWhere([&](PlatformInputDevice* d) {
        return 0 == strcmp(d->GetDescriptor().GetInvariantName(), name);
    });
}

bool InputDeviceCollection::RemoveByDescriptorId(uint64_t identifier)
{
    return RemoveWhere([&](PlatformInputDevice* d) { return d->GetDescriptor().GetIdentifier() == identifier; });
}

} // namespace Kel
