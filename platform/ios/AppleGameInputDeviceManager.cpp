/*
 * Creates game-controller devices and looks them up in the base manager's list. A caller sets a
 * pending driver kind before adding a device, and CreateUsing uses it up, so only that one device
 * becomes an AppleGameInputDevice. Lookups walk the list in index order, return the first hit, and
 * skip devices of the base type.
 */
#include "platform/ios/AppleGameInputDeviceManager.h"

#include "platform/ios/AppleGameInputDevice.h"
#include "platform/ios/kit/KitGameController.h"

namespace Kel {

AppleGameInputDeviceManager::AppleGameInputDeviceManager(Kel_Allocator* allocator)
:   PlatformInputDeviceManager(allocator),
    fPendingDriverKind(AppleGameInputDevice::kNoDriver),
    fLastPlayerIndex(-1)
{
}

AppleGameInputDeviceManager::~AppleGameInputDeviceManager()
{
    DestroyAll();
}

int AppleGameInputDeviceManager::NextPlayerIndex()
{
    // Once 0, 1, 2 and 3 have been handed out, fLastPlayerIndex is 3. Every later call then gives
    // -1 without raising the counter.
    if (fLastPlayerIndex > 2)
    {
        return -1;
    }
    return ++fLastPlayerIndex;
}

PlatformInputDevice* AppleGameInputDeviceManager::CreateUsing(const InputDeviceDescriptor& descriptor)
{
    if (AppleGameInputDevice::kNoDriver == fPendingDriverKind)
    {
        // With no kind pending, the base manager makes the device.
        return PlatformInputDeviceManager::CreateUsing(descriptor);
    }
    AppleGameInputDevice* device = new AppleGameInputDevice(descriptor, fPendingDriverKind);
    // Cleared so that one SetPendingDriverKind affects only one created device.
    fPendingDriverKind = AppleGameInputDevice::kNoDriver;
    return device;
}

void AppleGameInputDeviceManager::Destroy(PlatformInputDevice* device)
{
    // A plain delete serves devices of either type.
    delete device;
}

AppleGameInputDevice* AppleGameInputDeviceManager::DeviceAt(int index) const
{
    // Every device this manager makes while a driver is pending is an
    // AppleGameInputDevice; a plain one (none pending) is skipped.
    return dynamic_cast<AppleGameInputDevice*>(GetDevices().GetByIndex(index));
}

AppleGameInputDevice* AppleGameInputDeviceManager::FindByController(const KitGameController& controller) const
{
    const int count = GetDevices().GetCount();
    // No persistent identifier exists for a controller here, so the search
    // by identifier never matches and is left out.
    for (int i = 0; i < count; ++i)
    {
        AppleGameInputDevice* d = DeviceAt(i);
        // First pass: the device already bound to this very controller object.
        if (d && d->GetController() == &controller)
        {
            return d;
        }
    }
    for (int i = 0; i < count; ++i)
    {
        AppleGameInputDevice* d = DeviceAt(i);
        // Second pass: a disconnected, unbound MFi device whose stored profiles and name fit the
        // controller.
        if (d && AppleGameInputDevice::kMFiDriver == d->GetDriverKind() && !d->GetController() &&
            InputDeviceConnectionState::kDisconnected == d->GetConnectionState().GetIntegerValue() &&
            d->Matches(controller))
        {
            return d;
        }
    }
    // Last: an HID device whose name contains, or is contained in, the controller's name; an
    // unnamed controller gets none.
    if (!controller.GetName().empty())
    {
        return FindByName(controller.GetName(), AppleGameInputDevice::kHIDDriver);
    }
    return nullptr;
}

AppleGameInputDevice* AppleGameInputDeviceManager::FindByPermanentId(const std::string& id) const
{
    // An empty id finds nothing, so devices without an id never match one another.
    for (int i = 0; !id.empty() && i < GetDevices().GetCount(); ++i)
    {
        AppleGameInputDevice* d = DeviceAt(i);
        if (d && d->GetPermanentId() == id)
        {
            return d;
        }
    }
    return nullptr;
}

AppleGameInputDevice* AppleGameInputDeviceManager::FindByName(const std::string& name, int driverKind) const
{
    // An empty name finds nothing; otherwise the first device of that driver kind whose name
    // MatchesName is returned.
    for (int i = 0; !name.empty() && i < GetDevices().GetCount(); ++i)
    {
        AppleGameInputDevice* d = DeviceAt(i);
        if (d && d->GetDriverKind() == driverKind && d->MatchesName(name))
        {
            return d;
        }
    }
    return nullptr;
}

} // namespace Kel
