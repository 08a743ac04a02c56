/*
 * Keeps a fixed-size block of Strings, all built with the array's allocator. Allocate replaces any
 * earlier block, and Release destroys the strings one by one before freeing the block. Access by
 * index is range-checked.
 */
#include "Core/StringArray.h"

#include <cstdlib>
#include <new>

namespace Kel {

StringArray::StringArray(Kel_Allocator* allocator)
:   fCount(0),
    fElements(nullptr),
    fAllocator(allocator)
{
}

StringArray::~StringArray()
{
    Release();
}

void StringArray::Release()
{
    for (std::int32_t i = 0; i < fCount; ++i)
    {
        // The strings were built with placement new into malloc'd memory, so each destructor is
        // called explicitly before the block is freed.
        fElements[i].~String();
    }
    free(fElements);
    fElements = nullptr;
    fCount = 0;
}

bool StringArray::Allocate(std::int32_t count)
{
    Release();
    if (count <= 0)
    {
        // A count of 0 succeeds with no elements; a negative count fails.
        return 0 == count;
    }
    fElements = static_cast<String*>(calloc((size_t)count, sizeof(String)));
    if (!fElements)
    {
        return false;
    }
    for (std::int32_t i = 0; i < count; ++i)
    {
        new (&fElements[i]) String(fAllocator);
    }
    fCount = count;
    return true;
}

void StringArray::SetString(std::int32_t index, const char* text)
{
    if (index >= 0 && index < fCount)
    {
        fElements[index].Set(text);
    }
}

const char* StringArray::GetString(std::int32_t index) const
{
    return index >= 0 && index < fCount ? fElements[index].GetString() : nullptr;
}

} // namespace Kel
