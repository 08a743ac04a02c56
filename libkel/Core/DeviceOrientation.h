// How the device, the content or the drawing surface is turned. Values 1 to
// 4 are the upright turns in the order a quarter turn in one sense visits
// them; positive angles go from portrait towards landscapeRight.
#ifndef KEL_DEVICE_ORIENTATION_H
#define KEL_DEVICE_ORIENTATION_H

#include <cstdint>

namespace Kel
{

class DeviceOrientation
{
public:
    enum Type : uint8_t
    {
        kUnknown = 0,
        kPortrait = 1,
        kLandscapeRight = 2,
        kPortraitUpsideDown = 3,
        kLandscapeLeft = 4,
        kFaceUp = 5,
        kFaceDown = 6,
    };

    // "unknown" for 0 and for any value outside 1 to 6.
    static const char* StringForType(Type value);

    // Case-insensitive; "landscape" alone means landscapeRight; unknown or
    // null text gives kUnknown.
    static Type TypeForString(const char* text);

    // Degrees that turn from into to, the short way round (-180 to 180);
    // 0 when either is not an upright turn.
    static int CalculateRotation(Type from, Type to);

    // 90/-270 -> landscapeRight, 270/-90 -> landscapeLeft,
    // 180/-180 -> portraitUpsideDown, anything else portrait.
    static Type OrientationForAngle(int degrees);

    // Portrait when either is not an upright turn.
    static Type GetRelativeOrientation(Type from, Type to);

    static bool IsUprightTurn(Type value) { return value >= kPortrait && value <= kLandscapeLeft; }
};

} // namespace Kel

#endif
