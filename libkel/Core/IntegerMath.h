// Power-of-two and alignment helpers for texture sizes and buffer layouts.
#ifndef KEL_INTEGER_MATH_H
#define KEL_INTEGER_MATH_H

#include <cstdint>

namespace Kel
{

// 0 maps to 0; values above 2^31 wrap to 0 as well.
inline uint32_t NextPowerOf2(uint32_t n)
{
    n -= 1;
    n |= n >> 1;
    n |= n >> 2;
    n |= n >> 4;
    n |= n >> 8;
    n |= n >> 16;
    return n + 1;
}

inline bool IsPowerOf2(uint32_t n)
{
    return (n ^ (n - 1)) > (n - 1);
}

// alignment must be a power of two.
inline bool IsAligned(uint32_t n, uint32_t alignment)
{
    return 0 == (n & (alignment - 1));
}

inline uint32_t AlignUp(uint32_t n, uint32_t alignment)
{
    return (n + alignment - 1) & ~(alignment - 1);
}

} // namespace Kel

#endif
