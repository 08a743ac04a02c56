/*
 * Maps keyboard usages to engine key names through one table built on first use, and remote press
 * types to names through a fixed array. Lookups by usage are map searches; lookups by name scan
 * the whole table in usage order.
 */
#include "platform/ios/AppleKeyServices.h"

#include <cstring>
#include <map>
#include <string>

namespace Kel {

namespace {

// Ranges fill in order: usage 4 is "a" through 29 "z", 30 is "1" through 38 "9", and 39 is "0"; 58
// to 69 give "f1" to "f12", and 104 to 111 give "f13" to "f20" (104 - 91 = 13).
const std::map<uint32_t, std::string>& KeyTable()
{
    // Built once, kept for the process.
    static const std::map<uint32_t, std::string>* sTable = []() {
        auto* t = new std::map<uint32_t, std::string>();
        for (uint32_t u = 4; u <= 29; ++u)
        {
            (*t)[u] = std::string(1, (char)('a' + (u - 4)));
        }
        for (uint32_t u = 30; u <= 38; ++u)
        {
            (*t)[u] = std::string(1, (char)('1' + (u - 30)));
        }
        (*t)[39] = "0";
        const char* const names40[] = { "enter", "escape", "deleteBack", "tab", "space", "-", "=", "[", "]", "\\" };
        for (uint32_t i = 0; i < 10; ++i)
        {
            (*t)[40 + i] = names40[i];
        }
        const char* const names51[] = { ";", "'", "`", ",", ".", "/" };
        for (uint32_t i = 0; i < 6; ++i)
        {
            (*t)[51 + i] = names51[i];
        }
        (*t)[57] = "capsLock";
        for (uint32_t u = 58; u <= 69; ++u)
        {
            (*t)[u] = "f" + std::to_string(u - 57);
        }
        const char* const names73[] = { "insert", "home", "pageUp", "deleteForward", "end", "pageDown",
                                        "right", "left", "down", "up", "numLock",
                                        "numPad/", "numPad*", "numPad-", "numPad+", "numPadEnter" };
        for (uint32_t i = 0; i < 16; ++i)
        {
            (*t)[73 + i] = names73[i];
        }
        // 89 to 97 give "numPad1" to "numPad9" (89 - 88 = 1); "numPad0" is set at 98.
        for (uint32_t u = 89; u <= 97; ++u)
        {
            (*t)[u] = "numPad" + std::to_string(u - 88);
        }
        (*t)[98] = "numPad0";
        (*t)[99] = "numPad.";
        (*t)[103] = "numPad=";
        (*t)[133] = "numPad,";
        for (uint32_t u = 104; u <= 111; ++u)
        {
            (*t)[u] = "f" + std::to_string(u - 91);
        }
        (*t)[118] = "menu";
        (*t)[127] = "volumeMute";
        (*t)[128] = "volumeUp";
        (*t)[129] = "volumeDown";
        (*t)[158] = "back";
        const char* const names224[] = { "leftControl", "leftShift", "leftAlt", "leftCommand",
                                         "rightControl", "rightShift", "rightAlt", "rightCommand" };
        for (uint32_t i = 0; i < 8; ++i)
        {
            (*t)[224 + i] = names224[i];
        }
        (*t)[669] = "function";
        return t;
    }();
    return *sTable;
}

} // anonymous namespace

const char* AppleKeyServices::GetNameForKey(uint32_t usage)
{
    const auto& table = KeyTable();
    auto it = table.find(usage);
    // The strings live in a table that is never freed, so the returned pointer stays valid for the
    // process.
    return it == table.end() ? "" : it->second.c_str();
}

uint32_t AppleKeyServices::GetModifierMaskForKey(uint32_t)
{
    return 0;
}

const char* AppleKeyServices::GetNameForPressType(int type)
{
    static const char* const kNames[] = { "up", "down", "left", "right", "buttonA", "menu", "buttonX" };
    // Types 0 to 6 index kNames; negative or larger types give "".
    return type >= 0 && type < 7 ? kNames[type] : "";
}

int AppleKeyServices::GetKeyForName(const char* name)
{
    if (!name || !*name)
    {
        return -1;
    }
    // The map iterates in ascending usage order, so a name is found at its lowest usage; as built,
    // each name appears once.
    for (const auto& entry : KeyTable())
    {
        if (entry.second == name)
        {
            return (int)entry.first;
        }
    }
    return -1;
}

int AppleKeyServices::GetKeyCount()
{
    // As the table is built, this is 116.
    return (int)KeyTable().size();
}

} // namespace Kel
