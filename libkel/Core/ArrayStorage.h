// Untyped storage under every engine array: a malloc'd element buffer with a
// length and a capacity, both counted in elements. The element size is not
// stored; every operation is told it, which keeps the record four words and
// lets one compiled body serve every element type.
//
// Growth: c = max(capacity, minLength, 4); the new capacity is
// c + min(c, 64), so small arrays double and large ones grow by 64 elements.
#ifndef KEL_CORE_ARRAYSTORAGE_H
#define KEL_CORE_ARRAYSTORAGE_H

#include <cstddef>
#include <cstdint>

struct Kel_Allocator;

namespace Kel {

class ArrayStorage
{
public:
    explicit ArrayStorage(Kel_Allocator* allocator);
    ~ArrayStorage();

    ArrayStorage(const ArrayStorage&) = delete;
    ArrayStorage& operator=(const ArrayStorage&) = delete;

    // Replaces the buffer by a fresh one of n elements (the old contents go);
    // length 0, capacity n. Returns false, with an empty storage, when the
    // heap refuses.
    bool Preallocate(std::int32_t n, size_t size);

    // Makes room for other's elements: capacity = length = other.length.
    // Returns the byte count the caller must copy, or 0 when there is nothing
    // to copy or the heap refused (then this storage is left as it was).
    size_t CopyAllocate(const ArrayStorage& other, size_t size);

    // Installs a larger buffer by the growth rule and returns the old one,
    // which the caller copies (length elements) and frees. Returns null and
    // changes nothing when the heap refuses; check Capacity() to tell that
    // from growing an array that had no buffer yet.
    void* Expand(size_t size, std::int32_t minLength);

    // Moves the elements from index to the end by delta places: positive
    // opens a gap (capacity must allow it), negative closes one.
    void Shift(std::int32_t index, std::int32_t delta, size_t size);

    // Grows to hold at least n elements, then length = max(length, n).
    // Returns whether a new buffer was made. When the heap refuses, nothing
    // changes and false is returned (Capacity() < n tells the caller).
    bool PadToLength(size_t size, std::int32_t n);

    std::int32_t Length() const { return fLength; }
    std::int32_t Capacity() const { return fCapacity; }
    Kel_Allocator* GetAllocator() const { return fAllocator; }

    // The largest capacity the growth rule may reach for elements of size.
    static std::int32_t MaxCapacity(size_t size);

protected:
    // New capacity for at least minLength elements, or -1 when it cannot be
    // represented.
    std::int32_t GrownCapacity(std::int32_t c, size_t size) const;

    void* fStorage;
    std::int32_t fLength;
    std::int32_t fCapacity;
    Kel_Allocator* fAllocator;
};

} // namespace Kel

#endif
