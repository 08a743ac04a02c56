// Kel::LightPtrArray<T>: a pointer array that does not own its elements.
// It is a PtrArray so that it can be passed where one is expected; its
// Empty and destructor leave the elements alone.
#ifndef KEL_CORE_LIGHTPTRARRAY_H
#define KEL_CORE_LIGHTPTRARRAY_H

#include "Core/PtrArray.h"

namespace Kel {

template <typename T>
class LightPtrArray : public PtrArray<T>
{
public:
    explicit LightPtrArray(Kel_Allocator* allocator) : PtrArray<T>(allocator) {}

    // Length 0 first, so the PtrArray destructor that runs next deletes
    // nothing; the buffer is freed as usual.
    ~LightPtrArray() override { this->fLength = 0; }

    void Empty() override { this->fLength = 0; }

    using PtrArray<T>::Remove;
    void Remove(std::int32_t index, std::int32_t count) { PtrArray<T>::Remove(index, count, false); }
};

} // namespace Kel

#endif
