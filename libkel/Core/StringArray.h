// Kel::StringArray: a fixed number of strings, sized once by Allocate.
#ifndef KEL_CORE_STRINGARRAY_H
#define KEL_CORE_STRINGARRAY_H

#include "Core/String.h"

#include <cstdint>

namespace Kel {

class StringArray
{
public:
    explicit StringArray(Kel_Allocator* allocator);
    ~StringArray();

    StringArray(const StringArray&) = delete;
    StringArray& operator=(const StringArray&) = delete;

    // Makes count unset strings, replacing any earlier ones. Returns false
    // (count 0) when the heap refuses.
    bool Allocate(std::int32_t count);

    // Out-of-range indices are ignored (set) or answer null (get).
    void SetString(std::int32_t index, const char* text);
    const char* GetString(std::int32_t index) const;

    std::int32_t GetCount() const { return fCount; }
    Kel_Allocator* GetAllocator() const { return fAllocator; }

private:
    void Release();

    std::int32_t fCount;
    String* fElements;
    Kel_Allocator* fAllocator;
};

} // namespace Kel

#endif
