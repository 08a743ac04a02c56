// Kel::AppleUIImageBitmap: the pixels of an in-memory image (the photo
// picker's result, a plugin's image), decoded like an image file.
#ifndef KEL_PLATFORM_IOS_APPLEUIIMAGEBITMAP_H
#define KEL_PLATFORM_IOS_APPLEUIIMAGEBITMAP_H

#include "platform/ios/AppleImageFileBitmap.h"
#include "platform/ios/kit/KitUIImage.h"

namespace Kel {

class AppleUIImageBitmap : public AppleImageFileBitmap
{
public:
    typedef AppleImageFileBitmap Super;

public:
    // The bitmap's orientation for the UI layer's image orientation.
    static Orientation OrientationForImageOrientation(int imageOrientation);

public:
    AppleUIImageBitmap(const KitUIImage& image, bool isMask);

    const KitUIImage& GetImage() const { return fUIImage; }

private:
    KitUIImage fUIImage;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_APPLEUIIMAGEBITMAP_H
