// Kel::KitTiffDecoder: TIFF files through libtiff, for KitImage: the first
// page, in any of the photometric kinds, compressions and layouts that
// libtiff turns into RGBA.
#ifndef KEL_PLATFORM_IOS_KIT_KITTIFFDECODER_H
#define KEL_PLATFORM_IOS_KIT_KITTIFFDECODER_H

#include "platform/ios/kit/KitImage.h"

namespace Kel {

class KitTiffDecoder
{
public:
    static bool Matches(const uint8_t* data, size_t size);
    // Size and the Orientation tag, which numbers as EXIF's does.
    static bool ReadInfo(const uint8_t* data, size_t size, KitImage::Info& info);
    // Straight RGBA in the order the rows and columns are stored; strips or
    // tiles that cannot be read stay transparent.
    static bool Decode(const uint8_t* data, size_t size, uint32_t width, uint32_t height, uint8_t* out);
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_KIT_KITTIFFDECODER_H
