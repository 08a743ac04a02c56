// Kel::PlatformInputDeviceManager: owns the input devices the host
// reports. Devices are numbered per type from 1 in the order they are
// added; the host keeps a device that went away and reports that through
// its connection state, so numbers are never reused. Devices are deleted
// only with the manager.
#ifndef KEL_INPUT_PLATFORMINPUTDEVICEMANAGER_H
#define KEL_INPUT_PLATFORMINPUTDEVICEMANAGER_H

#include "Input/InputDeviceCollection.h"
#include "Input/ReadOnlyInputDeviceCollection.h"

struct Kel_Allocator;

namespace Kel {

class InputDeviceDescriptor;
class InputDeviceType;
class PlatformInputDevice;

class PlatformInputDeviceManager
{
public:
    explicit PlatformInputDeviceManager(Kel_Allocator* allocator);
    virtual ~PlatformInputDeviceManager();
    PlatformInputDeviceManager(const PlatformInputDeviceManager&) = delete;
    PlatformInputDeviceManager& operator=(const PlatformInputDeviceManager&) = delete;

    Kel_Allocator* GetAllocator() const { return fDevices.GetAllocator(); }
    // A new device of the type, numbered one above the devices of that
    // type already held.
    PlatformInputDevice* Add(const InputDeviceType& type);
    const ReadOnlyInputDeviceCollection& GetDevices() const { return fReadOnlyDevices; }

protected:
    virtual PlatformInputDevice* CreateUsing(const InputDeviceDescriptor& descriptor);
    virtual void Destroy(PlatformInputDevice* device);
    // Derived destructors call this, so that their Destroy deletes.
    void DestroyAll();

private:
    InputDeviceCollection fDevices;
    ReadOnlyInputDeviceCollection fReadOnlyDevices;
};

} // namespace Kel

#endif // KEL_INPUT_PLATFORMINPUTDEVICEMANAGER_H
