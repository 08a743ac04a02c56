/*
 * Wraps an in-memory image as a bitmap. The constructor hands the image's pixels, a bitmap
 * orientation derived from the image's orientation, and the matching EXIF orientation to the
 * image-file bitmap base, and keeps the image as a member.
 */
#include "platform/ios/AppleUIImageBitmap.h"

namespace Kel {

// Each mirrored orientation maps as its unmirrored one does. Any value not listed gives portrait.
PlatformBitmap::Orientation AppleUIImageBitmap::OrientationForImageOrientation(int imageOrientation)
{
    switch (imageOrientation)
    {
    case KitUIImage::kDown:
    case KitUIImage::kDownMirrored:
        return DeviceOrientation::kPortraitUpsideDown;
    case KitUIImage::kLeft:
    case KitUIImage::kLeftMirrored:
        return DeviceOrientation::kLandscapeRight;
    case KitUIImage::kRight:
    case KitUIImage::kRightMirrored:
        return DeviceOrientation::kUnknown;
    default:
        return DeviceOrientation::kPortrait;
    }
}

AppleUIImageBitmap::AppleUIImageBitmap(const KitUIImage& image, bool isMask)
    : Super(image.image, OrientationForImageOrientation(image.imageOrientation),
            KitUIImage::ExifOrientationFor(image.imageOrientation), isMask),
      fUIImage(image)
{
}

} // namespace Kel
