// Kel::AppleGameInputDeviceManager: the manager of game-controller
// devices. It makes an AppleGameInputDevice while a driver kind is pending
// (set just before Add), hands out player indices 0 to 3 (then -1), and
// finds the device a controller belongs to.
#ifndef KEL_PLATFORM_IOS_APPLEGAMEINPUTDEVICEMANAGER_H
#define KEL_PLATFORM_IOS_APPLEGAMEINPUTDEVICEMANAGER_H

#include "Input/PlatformInputDeviceManager.h"

#include <string>

namespace Kel {

class AppleGameInputDevice;
class KitGameController;

class AppleGameInputDeviceManager : public PlatformInputDeviceManager
{
public:
    explicit AppleGameInputDeviceManager(Kel_Allocator* allocator);
    ~AppleGameInputDeviceManager() override;

    void SetPendingDriverKind(int kind) { fPendingDriverKind = kind; }
    // The next player index: 0 to 3, then -1 for every later controller.
    int NextPlayerIndex();

    // The device of a controller: the one bound to it, else a disconnected
    // MFi device it matches, else an HID device of its name.
    AppleGameInputDevice* FindByController(const KitGameController& controller) const;
    AppleGameInputDevice* FindByPermanentId(const std::string& id) const;
    AppleGameInputDevice* FindByName(const std::string& name, int driverKind) const;

protected:
    PlatformInputDevice* CreateUsing(const InputDeviceDescriptor& descriptor) override;
    void Destroy(PlatformInputDevice* device) override;

private:
    AppleGameInputDevice* DeviceAt(int index) const;

    int fPendingDriverKind;
    int fLastPlayerIndex;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_APPLEGAMEINPUTDEVICEMANAGER_H
