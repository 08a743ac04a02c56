/*
 * Creates, numbers and deletes the manager's devices. Add counts the held devices of the same type
 * to pick the next number, creates the device through the virtual CreateUsing and stores it, while
 * DestroyAll takes each device out of the collection before passing it to the virtual Destroy.
 */
#include "Input/PlatformInputDeviceManager.h"

#include "Input/InputDeviceDescriptor.h"
#include "Input/PlatformInputDevice.h"

namespace Kel {

PlatformInputDeviceManager::PlatformInputDeviceManager(Kel_Allocator* allocator)
:   fDevices(allocator),
    fReadOnlyDevices(&fDevices)
{
}

PlatformInputDeviceManager::~PlatformInputDeviceManager()
{
    // Run from the base destructor, this reaches only the base Destroy, since virtual calls made
    // there do not reach a derived class.
    DestroyAll();
}

void PlatformInputDeviceManager::DestroyAll()
{
    // Walking from the last index down means RemoveAt never shifts an entry that is still to be
    // visited.
    for (int i = fDevices.GetCount() - 1; i >= 0; --i)
    {
        PlatformInputDevice* device = fDevices.GetByIndex(i);
        // The device leaves the collection before it is destroyed, so the collection never holds a
        // deleted pointer.
        fDevices.RemoveAt(i);
        Destroy(device);
    }
}

PlatformInputDevice* PlatformInputDeviceManager::Add(const InputDeviceType& type)
{
    // Example: with two keyboards already held, the next keyboard added gets number 3.
    int number = 1;
    for (int i = 0; i < fDevices.GetCount(); ++i)
    {
        if (fDevices.GetByIndex(i)->GetDescriptor().GetDeviceType() == type)
        {
            ++number;
        }
    }
    PlatformInputDevice* device = CreateUsing(InputDeviceDescriptor(GetAllocator(), type, number));
    fDevices.Add(device);
    return device;
}

PlatformInputDevice* PlatformInputDeviceManager::CreateUsing(const InputDeviceDescriptor& descriptor)
{
    return new PlatformInputDevice(descriptor);
}

void PlatformInputDeviceManager::Destroy(PlatformInputDevice* device)
{
    delete device;
}

} // namespace Kel
