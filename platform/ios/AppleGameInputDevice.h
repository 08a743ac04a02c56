// Kel::AppleGameInputDevice: a game controller as an input device. It keeps
// its driver kind (MFi here; HID devices are never made on this system),
// connection state, player index (-1: none; else 0 to 3), name and profile,
// and the controller bound to it (none while disconnected). A controller
// that returns is matched to its disconnected device again, which keeps its
// number and player.
//
// Whether a device was ever bound is its own flag: a controller with every
// profile has the profile mask 0, which cannot also mean "never bound".
#ifndef KEL_PLATFORM_IOS_APPLEGAMEINPUTDEVICE_H
#define KEL_PLATFORM_IOS_APPLEGAMEINPUTDEVICE_H

#include "Input/PlatformInputDevice.h"

#include <string>

namespace Kel {

class KitGameController;

class AppleGameInputDevice : public PlatformInputDevice
{
public:
    enum DriverKind
    {
        kNoDriver = 0,
        kHIDDriver = 1,
        kMFiDriver = 2,
    };
    // Profile mask bits: what the controller lacks.
    enum
    {
        kNoExtendedGamepad = 1 << 0,
        kNoGamepad = 1 << 1,
        kNoMotion = 1 << 2,
    };

    AppleGameInputDevice(const InputDeviceDescriptor& descriptor, int driverKind);

    static int ProfileMaskOf(const KitGameController& controller);

    int GetDriverKind() const { return fDriverKind; }
    void SetDriverKind(int kind) { fDriverKind = kind; }
    void SetConnectionState(InputDeviceConnectionState state) { fConnectionState = state; }
    int GetPlayerIndex() const { return fPlayerIndex; }
    void SetPlayerIndex(int index) { fPlayerIndex = index; }
    const std::string& GetName() const { return fName; }
    void SetName(const std::string& name) { fName = name; }
    const std::string& GetPermanentId() const { return fPermanentId; }
    void SetPermanentId(const std::string& id) { fPermanentId = id; }
    const char* GetProfileName() const { return fProfileName; }
    void SetProfileName(const char* name) { fProfileName = name; }
    KitGameController* GetController() const { return fController; }
    // Binds (or, with null, unbinds) a controller; binding stores its mask.
    void Bind(KitGameController* controller);
    bool WasBound() const { return fWasBound; }
    int GetProfileMask() const { return fProfileMask; }

    // The controller matches this device: bound before, the same profiles,
    // and no vendor name or this device's.
    bool Matches(const KitGameController& controller) const;
    // Both names are non-empty, neither is "Unknown", one contains the
    // other.
    bool MatchesName(const std::string& name) const;

    const char* GetProductName() const override;
    const char* GetDisplayName() const override;
    const char* GetPermanentStringId() const override;
    const char* GetDriverName() const override;
    int GetPlayerNumber() const override;
    InputDeviceConnectionState GetConnectionState() const override { return fConnectionState; }
    bool CanVibrate() const override { return fCanVibrate; }
    void Vibrate() override {}

protected:
    PlatformInputAxis* CreateAxisUsing(const InputAxisDescriptor& descriptor) override;
    int OnAccessingField(lua_State* L, const char* key) override;

private:
    int fDriverKind;
    InputDeviceConnectionState fConnectionState;
    int fPlayerIndex;
    std::string fPermanentId;
    std::string fName;
    const char* fProfileName;
    bool fCanVibrate;
    KitGameController* fController;
    int fProfileMask;
    bool fWasBound;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_APPLEGAMEINPUTDEVICE_H
