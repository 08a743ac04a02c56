/*
 * Holds a counted run of 32-bit integers in one malloc block, which is freed when the array is
 * reallocated or destroyed.
 */
#include "IntArray.h"

#include <cstdlib>

namespace Kel {

IntArray::IntArray(Kel_Allocator* allocator)
:   fCount(0),
    fValues(nullptr),
    fAllocator(allocator)
{
}

IntArray::~IntArray()
{
    free(fValues);
}

bool IntArray::Allocate(std::uint32_t count, std::int32_t fill)
{
    // The old values are dropped first, so a zero count or a failed malloc leaves the array empty,
    // not as it was before.
    free(fValues);
    fValues = nullptr;
    fCount = 0;
    if (0 == count)
    {
        return true;
    }
    // The count is widened to size_t before the multiply, so a large count does not wrap in 32-bit
    // arithmetic where size_t is wider.
    fValues = static_cast<std::int32_t*>(malloc((size_t)count * sizeof(std::int32_t)));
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

std::int32_t* IntArray::Get(std::int64_t index)
{
    // An index that IsValidIndex rejects gives null rather than a pointer outside the block.
    return IsValidIndex(index) ? fValues + index : nullptr;
}

const std::int32_t* IntArray::Get(std::int64_t index) const
{
    return IsValidIndex(index) ? fValues + index : nullptr;
}

} // namespace Kel
