// Conversions between the host's interface orientations (portrait 1,
// upside down 2, landscape right 3, landscape left 4), the engine's device
// orientations (portrait 1, landscape right 2, upside down 3, landscape
// left 4) and the orientation names of the Info.plist. Name comparisons
// are exact.
#ifndef KEL_PLATFORM_IOS_INTERFACEORIENTATION_H
#define KEL_PLATFORM_IOS_INTERFACEORIENTATION_H

#include <cstdint>

namespace Kel {

// Mask of all four orientations.
const uint32_t kAllInterfaceOrientationsMask = 30;

// Null for any value but 1 to 4.
const char* InterfaceOrientationToName(int orientation);
// Unknown names give portrait (1).
int NameToInterfaceOrientation(const char* name);
// Unknown names give the portrait bit (2).
uint32_t NameToInterfaceOrientationMask(const char* name);
// Unknown names give 0.
int NameToDeviceOrientation(const char* name);
// Values other than 1 to 4 give 0.
int InterfaceOrientationToDeviceOrientation(int orientation);

} // namespace Kel

#endif // KEL_PLATFORM_IOS_INTERFACEORIENTATION_H
