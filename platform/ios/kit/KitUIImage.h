// Kel::KitUIImage: an in-memory image as the host's UI layer hands it over
// (from the photo picker or a plugin): the image and the way it is to be
// shown, in the UI layer's orientation numbering.
#ifndef KEL_PLATFORM_IOS_KIT_KITUIIMAGE_H
#define KEL_PLATFORM_IOS_KIT_KITUIIMAGE_H

#include "platform/ios/kit/KitImage.h"

#include <memory>

namespace Kel {

struct KitUIImage
{
    typedef enum _Orientation
    {
        kUp = 0,
        kDown,
        kLeft,  // shown after a quarter turn counter-clockwise
        kRight, // shown after a quarter turn clockwise
        kUpMirrored,
        kDownMirrored,
        kLeftMirrored,
        kRightMirrored,
    } Orientation;

    std::shared_ptr<KitImage> image;
    int imageOrientation;

    // The same turn as an EXIF orientation (1 to 8); 1 for unknown values.
    static int ExifOrientationFor(int imageOrientation);
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_KIT_KITUIIMAGE_H
