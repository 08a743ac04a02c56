// Kel::KitJpegDecoder: JPEG files through libjpeg(-turbo), for KitImage.
#ifndef KEL_PLATFORM_IOS_KIT_KITJPEGDECODER_H
#define KEL_PLATFORM_IOS_KIT_KITJPEGDECODER_H

#include "platform/ios/kit/KitImage.h"

namespace Kel {

class KitJpegDecoder
{
public:
    static bool Matches(const uint8_t* data, size_t size);
    // Size and the EXIF orientation of an APP1 marker.
    static bool ReadInfo(const uint8_t* data, size_t size, KitImage::Info& info);
    // Opaque RGBA (CMYK turned to RGB); a file cut short gives the rows
    // before the cut.
    static bool Decode(const uint8_t* data, size_t size, uint32_t width, uint32_t height, uint8_t* out);
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_KIT_KITJPEGDECODER_H
