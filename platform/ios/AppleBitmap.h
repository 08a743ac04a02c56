// Kel::AppleBitmap: base of the platform's bitmaps, holding the pixels
// they decode or render on first request until FreeBits() or destruction.
#ifndef KEL_PLATFORM_IOS_APPLEBITMAP_H
#define KEL_PLATFORM_IOS_APPLEBITMAP_H

#include "Display/Textures/PlatformBitmap.h"

namespace Kel {

class AppleBitmap : public PlatformBitmap
{
public:
    typedef PlatformBitmap Super;

public:
    AppleBitmap();
    ~AppleBitmap() override;

public:
    void FreeBits() override;

protected:
    uint8_t* fBits; // calloc'd, null until asked for
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_APPLEBITMAP_H
