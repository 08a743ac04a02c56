// Kel::KitGifDecoder: GIF files through giflib, for KitImage. The picture is
// the first frame on the file's logical screen: what the frame leaves
// uncovered, and its transparent colour index, are transparent.
#ifndef KEL_PLATFORM_IOS_KIT_KITGIFDECODER_H
#define KEL_PLATFORM_IOS_KIT_KITGIFDECODER_H

#include "platform/ios/kit/KitImage.h"

namespace Kel {

class KitGifDecoder
{
public:
    static bool Matches(const uint8_t* data, size_t size);
    // The screen's size (grown to hold the first frame); no orientation.
    static bool ReadInfo(const uint8_t* data, size_t size, KitImage::Info& info);
    // Straight RGBA; a file cut short gives the rows before the cut.
    static bool Decode(const uint8_t* data, size_t size, uint32_t width, uint32_t height, uint8_t* out);
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_KIT_KITGIFDECODER_H
