// Kel::KitPngDecoder: PNG files through libpng, for KitImage.
#ifndef KEL_PLATFORM_IOS_KIT_KITPNGDECODER_H
#define KEL_PLATFORM_IOS_KIT_KITPNGDECODER_H

#include "platform/ios/kit/KitImage.h"

namespace Kel {

class KitPngDecoder
{
public:
    static bool Matches(const uint8_t* data, size_t size);
    // Size and the orientation of an eXIf chunk before the image data.
    static bool ReadInfo(const uint8_t* data, size_t size, KitImage::Info& info);
    // Straight RGBA; a file cut short gives the rows before the cut.
    static bool Decode(const uint8_t* data, size_t size, uint32_t width, uint32_t height, uint8_t* out);
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_KIT_KITPNGDECODER_H
