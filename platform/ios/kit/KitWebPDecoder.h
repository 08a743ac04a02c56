// Kel::KitWebPDecoder: WebP files through libwebp, for KitImage: lossy and
// lossless, with or without alpha; of an animation, its first frame on the
// canvas.
#ifndef KEL_PLATFORM_IOS_KIT_KITWEBPDECODER_H
#define KEL_PLATFORM_IOS_KIT_KITWEBPDECODER_H

#include "platform/ios/kit/KitImage.h"

namespace Kel {

class KitWebPDecoder
{
public:
    static bool Matches(const uint8_t* data, size_t size);
    // The canvas size and the orientation of an EXIF chunk.
    static bool ReadInfo(const uint8_t* data, size_t size, KitImage::Info& info);
    // Straight RGBA; a still picture cut short gives the rows before the cut.
    static bool Decode(const uint8_t* data, size_t size, uint32_t width, uint32_t height, uint8_t* out);
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_KIT_KITWEBPDECODER_H
