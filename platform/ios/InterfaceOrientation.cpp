/*
 * Maps interface orientation numbers, orientation mask bits and Info.plist names onto each other
 * and onto the engine's device orientation numbers, through fixed switch tables and exact string
 * comparisons.
 */
#include "platform/ios/InterfaceOrientation.h"

#include <cstring>

namespace Kel {

namespace {

const char kPortrait[] = "UIInterfaceOrientationPortrait";
const char kUpsideDown[] = "UIInterfaceOrientationPortraitUpsideDown";
const char kLandscapeRight[] = "UIInterfaceOrientationLandscapeRight";
const char kLandscapeLeft[] = "UIInterfaceOrientationLandscapeLeft";

bool Is(const char* name, const char* what)
{
    // A null name never matches.
    return name && 0 == strcmp(name, what);
}

} // anonymous namespace

const char* InterfaceOrientationToName(int orientation)
{
    switch (orientation)
    {
        case 1: return kPortrait;
        case 2: return kUpsideDown;
        case 3: return kLandscapeRight;
        case 4: return kLandscapeLeft;
        default: return nullptr;
    }
}

int NameToInterfaceOrientation(const char* name)
{
    // Null or unknown names give portrait (1).
    if (Is(name, kUpsideDown)) return 2;
    if (Is(name, kLandscapeLeft)) return 4;
    if (Is(name, kLandscapeRight)) return 3;
    return 1;
}

uint32_t NameToInterfaceOrientationMask(const char* name)
{
    // Each mask bit is 1 shifted left by the interface orientation number: portrait 1 gives 2,
    // upside down 2 gives 4, right 3 gives 8, left 4 gives 16; together 30.
    if (Is(name, kUpsideDown)) return 4;
    if (Is(name, kLandscapeLeft)) return 16;
    if (Is(name, kLandscapeRight)) return 8;
    return 2;
}

int NameToDeviceOrientation(const char* name)
{
    // Unlike the two functions above, an unknown name gives 0 here rather than portrait.
    if (Is(name, kPortrait)) return 1;
    if (Is(name, kUpsideDown)) return 3;
    if (Is(name, kLandscapeLeft)) return 4;
    if (Is(name, kLandscapeRight)) return 2;
    return 0;
}

int InterfaceOrientationToDeviceOrientation(int orientation)
{
    // Only upside down and landscape right change number: interface 2 becomes device 3, interface
    // 3 becomes device 2.
    switch (orientation)
    {
        case 1: return 1;
        case 2: return 3;
        case 3: return 2;
        case 4: return 4;
        default: return 0;
    }
}

} // namespace Kel
