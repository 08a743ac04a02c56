// Kel::PtrArray<T>: an array of pointers that owns what they point to.
// Emptying, destroying and removing with deletion delete every non-null
// element. Each slot is cleared before its element is deleted, so an
// element whose destructor looks at the array sees no dangling pointer.
#ifndef KEL_CORE_PTRARRAY_H
#define KEL_CORE_PTRARRAY_H

#include "Core/Array.h"

namespace Kel {

template <typename T>
class PtrArray : public Array<T*>
{
    typedef Array<T*> Super;

public:
    explicit PtrArray(Kel_Allocator* allocator) : Super(allocator) {}

    virtual ~PtrArray() { DeleteRange(0, this->fLength); }

    virtual void Empty() { Remove(0, this->fLength, true); }

    // Removes count elements from index; with deleteElements, the removed
    // elements are deleted first.
    void Remove(std::int32_t index, std::int32_t count, bool deleteElements)
    {
        if (deleteElements && this->ClampRange(index, count))
        {
            DeleteRange(index, count);
        }
        Super::Remove(index, count);
    }

private:
    void DeleteRange(std::int32_t index, std::int32_t count)
    {
        T** data = this->WriteAccess();
        for (std::int32_t i = index; i < index + count; ++i)
        {
            T* element = data[i];
            data[i] = nullptr;
            delete element;
        }
    }
};

} // namespace Kel

#endif
