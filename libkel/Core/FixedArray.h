// Kel::FixedArray<T>: a fixed number of plain values, sized once by Allocate.
// Kel::IntArray and Kel::ShortArray are its 32-bit and 16-bit forms.
#ifndef KEL_CORE_FIXEDARRAY_H
#define KEL_CORE_FIXEDARRAY_H

#include <cstdint>
#include <cstdlib>
#include <type_traits>

struct Kel_Allocator;

namespace Kel {

template <typename T>
class FixedArray
{
    static_assert(std::is_trivially_copyable<T>::value, "FixedArray holds plain values");

public:
    explicit FixedArray(Kel_Allocator* allocator)
    :   fCount(0),
        fValues(nullptr),
        fAllocator(allocator)
    {
    }

    ~FixedArray() { free(fValues); }

    FixedArray(const FixedArray&) = delete;
    FixedArray& operator=(const FixedArray&) = delete;

    // Makes count values equal to fill, replacing any earlier ones. Returns
    // false (count 0) when the heap refuses.
    bool Allocate(std::uint32_t count, T fill)
    {
        free(fValues);
        fValues = nullptr;
        fCount = 0;
        if (0 == count)
        {
            return true;
        }
        fValues = static_cast<T*>(malloc((size_t)count * sizeof(T)));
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

    // Address of the value at index; null for an invalid index.
    T* Get(std::int64_t index) { return IsValidIndex(index) ? fValues + index : nullptr; }
    const T* Get(std::int64_t index) const { return IsValidIndex(index) ? fValues + index : nullptr; }

    std::uint32_t GetCount() const { return fCount; }
    Kel_Allocator* GetAllocator() const { return fAllocator; }
    bool IsValidIndex(std::int64_t index) const { return index >= 0 && index < (std::int64_t)fCount; }

private:
    std::uint32_t fCount;
    T* fValues;
    Kel_Allocator* fAllocator;
};

} // namespace Kel

#endif
