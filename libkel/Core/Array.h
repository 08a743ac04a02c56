// Kel::Array<T>: the engine's growable array over Kel::ArrayStorage.
//
// Elements are moved and copied bitwise (memcpy/memmove) and never
// constructed or destroyed, so T must be trivially copyable: numbers,
// pointers and plain records. Nothing allocates except growth: Empty keeps
// the buffer, and a buffer grows only when it is full.
//
// Not thread-safe; an array belongs to the thread that uses it (the main
// thread for every display, renderer and runtime list).
#ifndef KEL_CORE_ARRAY_H
#define KEL_CORE_ARRAY_H

#include "Core/ArrayStorage.h"

#include <cassert>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace Kel {

template <typename T>
class Array : public ArrayStorage
{
    static_assert(std::is_trivially_copyable<T>::value,
                  "Kel::Array moves its elements bitwise");

public:
    explicit Array(Kel_Allocator* allocator) : ArrayStorage(allocator) {}

    T& operator[](std::int32_t index)
    {
        assert(index >= 0 && index < fLength);
        return WriteAccess()[index];
    }

    const T& operator[](std::int32_t index) const
    {
        assert(index >= 0 && index < fLength);
        return ReadAccess()[index];
    }

    T* WriteAccess() { return static_cast<T*>(fStorage); }
    const T* ReadAccess() const { return static_cast<const T*>(fStorage); }

    bool Append(const T& item) { return Insert(-1, item); }

    // Appends, growing the buffer geometrically: for lists whose length
    // follows the number of objects in a scene (children, release queues),
    // so that a million appends cost a flat amount each where the default
    // rule's 64 places at a time would copy the list a million / 64 times.
    bool AppendGrowing(const T& item)
    {
        if (fLength == fCapacity && !Reserve(fLength < 64 ? fLength + 1 : 2 * fLength))
        {
            return false;
        }
        return Insert(-1, item);
    }

    // Inserts item before index; a negative index, or one past the end,
    // appends. item may be an element of this array. Returns false, with
    // the array unchanged, only when the heap refuses to grow it.
    bool Insert(std::int32_t index, const T& item)
    {
        const T value = item; // item may live in the buffer that growth frees
        if (index < 0 || index > fLength)
        {
            index = fLength;
        }
        if (fLength == fCapacity)
        {
            std::int32_t before = fCapacity;
            T* old = static_cast<T*>(Expand(sizeof(T), 0));
            if (fCapacity == before)
            {
                return false;
            }
            if (old)
            {
                // Copy around the gap in one pass instead of copying and then
                // shifting.
                T* data = WriteAccess();
                memcpy(data, old, (size_t)index * sizeof(T));
                memcpy(data + index + 1, old + index, (size_t)(fLength - index) * sizeof(T));
                free(old);
            }
        }
        else if (index < fLength)
        {
            Shift(index, 1, sizeof(T));
        }
        WriteAccess()[index] = value;
        ++fLength;
        return true;
    }

    // Removes count elements from index (fewer when the end comes first).
    // An index outside 0..length - 1 or a count below 1 removes nothing.
    void Remove(std::int32_t index, std::int32_t count)
    {
        if (!ClampRange(index, count))
        {
            return;
        }
        if (index + count < fLength)
        {
            Shift(index + count, -count, sizeof(T));
        }
        fLength -= count;
    }

    // Grows the array to n elements, setting each added one to fill.
    // Returns false, with the array unchanged, when the heap refuses.
    bool PadToSize(std::int32_t n, const T& fill)
    {
        if (fLength >= n)
        {
            return true;
        }
        const T value = fill;
        if (fCapacity < n)
        {
            if (fLength > 0)
            {
                std::int32_t before = fCapacity;
                T* old = static_cast<T*>(Expand(sizeof(T), n));
                if (fCapacity == before)
                {
                    return false;
                }
                memcpy(WriteAccess(), old, (size_t)fLength * sizeof(T));
                free(old);
            }
            else if (!Preallocate(n, sizeof(T)))
            {
                return false;
            }
        }
        T* data = WriteAccess();
        for (std::int32_t i = fLength; i < n; ++i)
        {
            data[i] = value;
        }
        fLength = n;
        return true;
    }

    // Makes room for at least n elements without changing the length (an
    // array that grows one element at a time grows by the rule above, which
    // adds at most 64 places at a time: a list that may grow large reserves
    // geometrically instead). Returns false, with the array unchanged, when
    // the heap refuses.
    bool Reserve(std::int32_t n)
    {
        if (fCapacity >= n)
        {
            return true;
        }
        std::int32_t before = fCapacity;
        T* old = static_cast<T*>(Expand(sizeof(T), n));
        if (fCapacity == before)
        {
            return false;
        }
        if (old)
        {
            memcpy(WriteAccess(), old, (size_t)fLength * sizeof(T));
            free(old);
        }
        return true;
    }

    void Empty() { fLength = 0; }

protected:
    // Cuts [index, index + count) to the elements that exist; false when
    // nothing is left.
    bool ClampRange(std::int32_t& index, std::int32_t& count) const
    {
        if (count < 1 || index < 0 || index >= fLength)
        {
            return false;
        }
        if (count > fLength - index)
        {
            count = fLength - index;
        }
        return true;
    }
};

} // namespace Kel

#endif
