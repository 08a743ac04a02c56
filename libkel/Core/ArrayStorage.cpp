/*
 * Manages a raw malloc buffer for the typed arrays: growth hands the old buffer back to the
 * caller, who copies the elements since only it knows how, while Shift moves elements within the
 * buffer for inserts and removals.
 */
#include "Core/ArrayStorage.h"

#include <cassert>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace Kel {

ArrayStorage::ArrayStorage(Kel_Allocator* allocator)
:   fStorage(nullptr),
    fLength(0),
    fCapacity(0),
    fAllocator(allocator)
{
}

ArrayStorage::~ArrayStorage()
{
    free(fStorage);
}

std::int32_t ArrayStorage::MaxCapacity(size_t size)
{
    assert(size > 0);
    // Caps the element count so that count times size stays within PTRDIFF_MAX and the count
    // itself within int32.
    size_t byBytes = (size_t)PTRDIFF_MAX / size;
    return byBytes < (size_t)INT32_MAX ? (std::int32_t)byBytes : INT32_MAX;
}

std::int32_t ArrayStorage::GrownCapacity(std::int32_t c, size_t size) const
{
    if (c < 4)
    {
        c = 4;
    }
    std::int32_t limit = MaxCapacity(size);
    if (c > limit)
    {
        return -1;
    }
    // c + min(c, 64), held within what a buffer of this element size can
    // address so that the byte count never wraps.
    std::int32_t step = c < 64 ? c : 64;
    // Example: c = 10 gives 20 and c = 100 gives 164; when adding the step would pass limit, the
    // result is limit itself.
    return c > limit - step ? limit : c + step;
}

bool ArrayStorage::Preallocate(std::int32_t n, size_t size)
{
    free(fStorage);
    fStorage = nullptr;
    fLength = 0;
    fCapacity = 0;
    if (n <= 0 || n > MaxCapacity(size))
    {
        // The old buffer is already gone, so n == 0 succeeds with no buffer, while a negative or
        // oversized n fails.
        return n == 0;
    }
    fStorage = malloc((size_t)n * size);
    if (!fStorage)
    {
        return false;
    }
    fCapacity = n;
    return true;
}

size_t ArrayStorage::CopyAllocate(const ArrayStorage& other, size_t size)
{
    std::int32_t n = other.fLength;
    // Empty source: the length drops to 0 but the existing buffer is kept.
    if (n <= 0)
    {
        fLength = 0;
        return 0;
    }
    void* buffer = malloc((size_t)n * size);
    if (!buffer)
    {
        return 0;
    }
    free(fStorage);
    fStorage = buffer;
    fLength = n;
    fCapacity = n;
    return (size_t)n * size;
}

void* ArrayStorage::Expand(size_t size, std::int32_t minLength)
{
    std::int32_t c = fCapacity > minLength ? fCapacity : minLength;
    std::int32_t capacity = GrownCapacity(c, size);
    // Also covers -1 and a capacity already at the limit, where GrownCapacity returns the current
    // capacity.
    if (capacity <= fCapacity)
    {
        return nullptr;
    }
    void* buffer = malloc((size_t)capacity * size);
    if (!buffer)
    {
        return nullptr;
    }
    void* old = fStorage;
    fStorage = buffer;
    fCapacity = capacity;
    return old;
}

void ArrayStorage::Shift(std::int32_t index, std::int32_t delta, size_t size)
{
    assert(index >= 0 && index <= fLength);
    assert(index + delta >= 0 && fLength + delta <= fCapacity);
    std::int32_t count = fLength - index;
    if (count > 0 && delta != 0)
    {
        char* base = static_cast<char*>(fStorage);
        // memmove because source and destination overlap.
        memmove(base + (size_t)(index + delta) * size,
                base + (size_t)index * size,
                (size_t)count * size);
    }
}

bool ArrayStorage::PadToLength(size_t size, std::int32_t n)
{
    bool grown = false;
    if (fCapacity < n)
    {
        std::int32_t capacity = GrownCapacity(n, size);
        // n = 10 with capacity 4 yields capacity 20; elements past the old length are left
        // uninitialised when the length is raised.
        void* buffer = capacity >= n ? malloc((size_t)capacity * size) : nullptr;
        if (!buffer)
        {
            return false;
        }
        if (fLength > 0)
        {
            memcpy(buffer, fStorage, (size_t)fLength * size);
        }
        free(fStorage);
        fStorage = buffer;
        fCapacity = capacity;
        grown = true;
    }
    if (fLength < n)
    {
        fLength = n;
    }
    return grown;
}

} // namespace Kel
