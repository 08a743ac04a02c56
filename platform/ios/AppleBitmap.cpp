/*
 * The pixel buffer is freed by FreeBits, which nulls it, or by destruction.
 */
#include "platform/ios/AppleBitmap.h"

#include <cstdlib>

namespace Kel {

AppleBitmap::AppleBitmap() : Super(), fBits(nullptr) {}

AppleBitmap::~AppleBitmap()
{
    free(fBits);
}

void AppleBitmap::FreeBits()
{
    free(fBits);
    fBits = nullptr;
}

} // namespace Kel
