// Kel::AppleKeyServices: the engine's key names for hardware keyboard keys
// (by their USB HID usage on the keyboard page) and for the presses of a
// remote's buttons (by press type).
#ifndef KEL_PLATFORM_IOS_APPLEKEYSERVICES_H
#define KEL_PLATFORM_IOS_APPLEKEYSERVICES_H

#include <cstdint>

namespace Kel {

class AppleKeyServices
{
public:
    // "" for a usage outside the table.
    static const char* GetNameForKey(uint32_t usage);
    // 0 for every key.
    static uint32_t GetModifierMaskForKey(uint32_t usage);
    // "" for an unknown press type.
    static const char* GetNameForPressType(int type);
    // The usage of a key name, -1 when no key has it.
    static int GetKeyForName(const char* name);
    // Entries of the key table.
    static int GetKeyCount();
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_APPLEKEYSERVICES_H
