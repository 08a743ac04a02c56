/*
 * Converts orientations to and from names and to and from angles, computing a turn as the
 * difference of the upright values 1 to 4, times 90 degrees.
 */
#include "Core/DeviceOrientation.h"

#include <strings.h>

namespace Kel
{

const char* DeviceOrientation::StringForType(Type value)
{
    switch (value)
    {
        case kPortrait:       return "portrait";
        case kLandscapeRight: return "landscapeRight";
        case kPortraitUpsideDown:    return "portraitUpsideDown";
        case kLandscapeLeft:  return "landscapeLeft";
        case kFaceUp:        return "faceUp";
        case kFaceDown:      return "faceDown";
        default:             return "unknown";
    }
}

DeviceOrientation::Type DeviceOrientation::TypeForString(const char* text)
{
    if (!text)
    {
        return kUnknown;
    }
    // Searched in order; both "landscape" and "landscapeRight" map to kLandscapeRight.
    static const struct { const char* name; Type value; } kNames[] =
    {
        { "portrait", kPortrait },
        { "landscapeLeft", kLandscapeLeft },
        { "portraitUpsideDown", kPortraitUpsideDown },
        { "landscape", kLandscapeRight },
        { "landscapeRight", kLandscapeRight },
        { "faceUp", kFaceUp },
        { "faceDown", kFaceDown },
    };
    for (const auto& n : kNames)
    {
        if (0 == strcasecmp(text, n.name))
        {
            return n.value;
        }
    }
    return kUnknown;
}

int DeviceOrientation::CalculateRotation(Type from, Type to)
{
    if (!IsUprightTurn(from) || !IsUprightTurn(to))
    {
        return 0;
    }
    // Example: portrait (1) to landscapeLeft (4) gives d = 3, the long way, so -90; the reverse
    // gives -3 and 90.
    const int d = int8_t(to - from);
    switch (d)
    {
        case 3:  return -90;
        case -3: return 90;
        // Example: portrait to portraitUpsideDown gives d = 2, 180 degrees; the reverse gives
        // -180.
        default: return 90 * d; // -2 to 2
    }
}

DeviceOrientation::Type DeviceOrientation::OrientationForAngle(int degrees)
{
    switch (degrees)
    {
        case 90:
        case -270:
            return kLandscapeRight;
        case 270:
        case -90:
            return kLandscapeLeft;
        case 180:
        case -180:
            return kPortraitUpsideDown;
        // Zero and any angle not listed above fall here.
        default:
            return kPortrait;
    }
}

DeviceOrientation::Type DeviceOrientation::GetRelativeOrientation(Type from, Type to)
{
    if (!IsUprightTurn(from) || !IsUprightTurn(to))
    {
        return kPortrait;
    }
    // Example: landscapeRight (2) to landscapeLeft (4) is 180 degrees, which maps to
    // portraitUpsideDown.
    return OrientationForAngle(CalculateRotation(from, to));
}

} // namespace Kel
