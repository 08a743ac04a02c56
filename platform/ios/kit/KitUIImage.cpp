/*
 * Maps the UI layer's orientation numbering to EXIF's through a fixed table.
 */
#include "platform/ios/kit/KitUIImage.h"

namespace Kel {

int KitUIImage::ExifOrientationFor(int imageOrientation)
{
    static const int kExif[] = {1, 3, 8, 6, 2, 4, 5, 7};
    return imageOrientation >= 0 && imageOrientation < 8 ? kExif[imageOrientation] : 1;
}

} // namespace Kel
