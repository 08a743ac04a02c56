// Kel::KitBmpDecoder: BMP files through SDL's BMP reader, for KitImage: 1, 4
// and 8 bits with a colour table (run-length coded too), 16, 24 and 32 bits,
// alpha from a header's alpha mask or, in 32-bit files without masks, from
// the fourth byte unless it is zero throughout.
#ifndef KEL_PLATFORM_IOS_KIT_KITBMPDECODER_H
#define KEL_PLATFORM_IOS_KIT_KITBMPDECODER_H

#include "platform/ios/kit/KitImage.h"

namespace Kel {

class KitBmpDecoder
{
public:
    static bool Matches(const uint8_t* data, size_t size);
    // The size from the headers, which must name a kind the reader knows;
    // no orientation.
    static bool ReadInfo(const uint8_t* data, size_t size, KitImage::Info& info);
    // Straight RGBA. An uncompressed file cut short gives the rows it holds
    // (the bottom ones, in a bottom-up file).
    static bool Decode(const uint8_t* data, size_t size, uint32_t width, uint32_t height, uint8_t* out);
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_KIT_KITBMPDECODER_H
