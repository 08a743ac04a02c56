// Kel::KitPress: a key of a hardware keyboard (or a remote's button) going
// down or up, the counterpart of a press with its key.
//
// keyCode is the key's USB HID usage on the keyboard page; modifierFlags
// uses the bit values of the host's key modifier flags (caps lock 0x10000,
// shift 0x20000, control 0x40000, alternate 0x80000, command 0x100000);
// characters is the UTF-8 text the key typed (empty for none).
#ifndef KEL_PLATFORM_IOS_KIT_KITPRESS_H
#define KEL_PLATFORM_IOS_KIT_KITPRESS_H

#include <cstdint>
#include <string>

namespace Kel {

struct KitPress
{
    enum Modifier : uint32_t
    {
        kAlphaShift = 0x10000,
        kShift = 0x20000,
        kControl = 0x40000,
        kAlternate = 0x80000,
        kCommand = 0x100000,
    };

    bool hasKey = true;     // false for a remote's button (type below)
    uint32_t keyCode = 0;
    uint32_t modifierFlags = 0;
    std::string characters;
    int type = -1;          // press type of a keyless press
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_KIT_KITPRESS_H
