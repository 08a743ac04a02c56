/*
 * Holds one game controller's state as an input device and answers the base class's queries from
 * it. Bind records the controller and its profile mask. Matches and MatchesName let the manager
 * recognise a returning controller by its profiles and name. Lua field access gains an MFiProfile
 * field.
 */
#include "platform/ios/AppleGameInputDevice.h"

#include "platform/ios/AppleGameInputAxis.h"
#include "platform/ios/kit/KitGameController.h"

extern "C" {
#include "lua.h"
}

#include <cstring>

namespace Kel {

// Starts connected, with no player, no controller and never bound. The name stays "MFi Controller"
// until SetName.
AppleGameInputDevice::AppleGameInputDevice(const InputDeviceDescriptor& descriptor, int driverKind)
:   PlatformInputDevice(descriptor),
    fDriverKind(driverKind),
    fConnectionState(InputDeviceConnectionState::FromIntegerValue(InputDeviceConnectionState::kConnected)),
    fPlayerIndex(-1),
    fName("MFi Controller"),
    fProfileName(nullptr),
    fCanVibrate(false),
    fController(nullptr),
    fProfileMask(0),
    fWasBound(false)
{
}

int AppleGameInputDevice::ProfileMaskOf(const KitGameController& controller)
{
    // The bits record missing profiles. A controller with all three gives 0, and one with only the
    // plain gamepad gives kNoExtendedGamepad|kNoMotion = 5.
    int mask = 0;
    if (!controller.HasExtendedGamepad())
    {
        mask |= kNoExtendedGamepad;
    }
    if (!controller.HasGamepad())
    {
        mask |= kNoGamepad;
    }
    if (!controller.HasMotion())
    {
        mask |= kNoMotion;
    }
    return mask;
}

void AppleGameInputDevice::Bind(KitGameController* controller)
{
    fController = controller;
    // Unbinding with null keeps the old mask and fWasBound, so the disconnected device can still
    // be matched later.
    if (controller)
    {
        fProfileMask = ProfileMaskOf(*controller);
        fWasBound = true;
    }
}

bool AppleGameInputDevice::Matches(const KitGameController& controller) const
{
    // A controller with an empty name matches on its profiles alone.
    return fWasBound && ProfileMaskOf(controller) == fProfileMask &&
           (controller.GetName().empty() || controller.GetName() == fName);
}

bool AppleGameInputDevice::MatchesName(const std::string& name) const
{
    // Empty or "Unknown" names never match, since they would match too broadly.
    if (name.empty() || fName.empty() || "Unknown" == name || "Unknown" == fName)
    {
        return false;
    }
    // A substring either way counts, e.g. "Pad" matches "Pad Pro" and the reverse.
    return std::string::npos != name.find(fName) || std::string::npos != fName.find(name);
}

const char* AppleGameInputDevice::GetProductName() const
{
    return fName.c_str();
}

const char* AppleGameInputDevice::GetDisplayName() const
{
    return fName.c_str();
}

const char* AppleGameInputDevice::GetPermanentStringId() const
{
    // Null, not an empty string, when no id was set.
    return fPermanentId.empty() ? nullptr : fPermanentId.c_str();
}

const char* AppleGameInputDevice::GetDriverName() const
{
    switch (fDriverKind)
    {
        case kHIDDriver: return "HID";
        case kMFiDriver: return "MFi";
        default: return nullptr;
    }
}

int AppleGameInputDevice::GetPlayerNumber() const
{
    // A 1-based number only for MFi devices with an index, e.g. index 0 gives 1; every other case
    // gives 0.
    return (kMFiDriver == fDriverKind && fPlayerIndex >= 0) ? fPlayerIndex + 1 : 0;
}

PlatformInputAxis* AppleGameInputDevice::CreateAxisUsing(const InputAxisDescriptor& descriptor)
{
    // Every axis of this device uses the controller rule for normalisation.
    return new AppleGameInputAxis(descriptor);
}

int AppleGameInputDevice::OnAccessingField(lua_State* L, const char* key)
{
    if (0 == strcmp(key, "MFiProfile"))
    {
        if (!fProfileName)
        {
            // No profile name: the field yields no values and nothing is pushed.
            return 0;
        }
        lua_pushstring(L, fProfileName);
        return 1;
    }
    return PlatformInputDevice::OnAccessingField(L, key);
}

} // namespace Kel
