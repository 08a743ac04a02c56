/*
 * Serves an owned string in chunks: Read returns a pointer into the string and advances the
 * position, and Seek moves that position within 0 and the string's length.
 */
#include "platform/ios/AppleDataStream.h"

namespace Kel {

AppleDataStream::AppleDataStream(std::string data)
:   fData(std::move(data)),
    fPosition(0)
{
}

const void* AppleDataStream::Read(unsigned maxBytes, size_t& length)
{
    // Signed, so a position at or past the end gives zero or less instead of wrapping.
    const int64_t left = (int64_t)fData.size() - fPosition;
    if (left <= 0)
    {
        length = 0;
        return nullptr;
    }
    // At most maxBytes: with 10 bytes left and maxBytes 4, calls give 4, 4, 2, then null.
    length = (size_t)(left < (int64_t)maxBytes ? left : (int64_t)maxBytes);
    const void* at = fData.data() + fPosition;
    fPosition += (int64_t)length;
    return at;
}

void AppleDataStream::Seek(int origin, int32_t offset)
{
    int64_t position = fPosition;
    switch (origin)
    {
    case 0: position = offset; break;
    case 1: position = fPosition + offset; break;
    case 2: position = (int64_t)fData.size(); break;
    default: return;
    }
    const int64_t length = (int64_t)fData.size();
    // Clamped, e.g. origin 1 with offset -50 at position 20 gives 0.
    fPosition = position < 0 ? 0 : (position > length ? length : position);
}

} // namespace Kel
