// Kel::ShortArray: a fixed number of signed 16-bit values, sized once by Allocate.
#ifndef KEL_SHORTARRAY_H
#define KEL_SHORTARRAY_H

#include <cstdint>

struct Kel_Allocator;

namespace Kel {

class ShortArray
{
public:
    explicit ShortArray(Kel_Allocator* allocator);
    ~ShortArray();

    ShortArray(const ShortArray&) = delete;
    ShortArray& operator=(const ShortArray&) = delete;

    // Makes count values equal to fill, replacing any earlier ones. Returns
    // false (count 0) when the heap refuses.
    bool Allocate(std::uint32_t count, std::int16_t fill);

    // Address of the value at index; null for an invalid index.
    std::int16_t* Get(std::int64_t index);
    const std::int16_t* Get(std::int64_t index) const;

    std::uint32_t GetCount() const { return fCount; }
    Kel_Allocator* GetAllocator() const { return fAllocator; }
    bool IsValidIndex(std::int64_t index) const { return index >= 0 && index < (std::int64_t)fCount; }

private:
    std::uint32_t fCount;
    std::int16_t* fValues;
    Kel_Allocator* fAllocator;
};

} // namespace Kel

#endif
