// Kel::KitHeifDecoder: HEIF files through libheif, for KitImage: the primary
// image of an HEIC or AVIF file, with its alpha plane. The file's rotation
// and mirror are applied while decoding, so the picture comes upright and
// reports no orientation of its own.
#ifndef KEL_PLATFORM_IOS_KIT_KITHEIFDECODER_H
#define KEL_PLATFORM_IOS_KIT_KITHEIFDECODER_H

#include "platform/ios/kit/KitImage.h"

namespace Kel {

class KitHeifDecoder
{
public:
    // An ISO media file whose brands name a HEIF image.
    static bool Matches(const uint8_t* data, size_t size);
    // The upright size of the primary image.
    static bool ReadInfo(const uint8_t* data, size_t size, KitImage::Info& info);
    // Straight RGBA, or nothing when the image cannot be decoded whole.
    static bool Decode(const uint8_t* data, size_t size, uint32_t width, uint32_t height, uint8_t* out);
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_KIT_KITHEIFDECODER_H
