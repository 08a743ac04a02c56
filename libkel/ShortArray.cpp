/*
 * Holds one malloc'd block of 16-bit values. Allocate frees any earlier block and then fills a new
 * one. Get checks the index against the count and answers null outside it.
 */
#include "ShortArray.h"

#include <cstdlib>

namespace Kel {

ShortArray::ShortArray(Kel_Allocator* allocator)
:   fCount(0),
    fValues(nullptr),
    fAllocator(allocator)
{
}

ShortArray::~ShortArray()
{
    free(fValues);
}

bool ShortArray::Allocate(std::uint32_t count, std::int16_t fill)
{
    free(fValues);
    fValues = nullptr;
    fCount = 0;
    // A zero count leaves no block and still succeeds.
    if (0 == count)
    {
        return true;
    }
    // The size_t cast keeps count times two from wrapping in 32 bits.
    fValues = static_cast<std::int16_t*>(malloc((size_t)count * sizeof(std::int16_t)));
    if (!fValues)
    {
        return false;
    }
    for (std::uint32_t i = 0; i < count; ++i)
    {
        fValues[i] = fill;
    }
    fCount = count;
    return true;
}

std::int16_t* ShortArray::Get(std::int64_t index)
{
    return IsValidIndex(index) ? fValues + index : nullptr;
}

const std::int16_t* ShortArray::Get(std::int64_t index) const
{
    return IsValidIndex(index) ? fValues + index : nullptr;
}

} // namespace Kel
