// Kel::SharedCount: the strong half of a shared pointer; one pointer to a
// Kel::UseCount, or null for an empty count.
#ifndef KEL_CORE_SHAREDCOUNT_H
#define KEL_CORE_SHAREDCOUNT_H

#include "Core/UseCount.h"

namespace Kel {

class WeakCount;

class SharedCount
{
public:
    constexpr SharedCount() : fCount(nullptr) {}
    explicit SharedCount(UseCount* count); // takes one more strong reference
    SharedCount(const SharedCount& other);
    SharedCount(SharedCount&& other) noexcept : fCount(other.fCount) { other.fCount = nullptr; }
    ~SharedCount();

    // Takes over the reference a newly made use count starts with.
    static SharedCount Adopt(UseCount* count);

    SharedCount& operator=(const SharedCount& other);
    SharedCount& operator=(SharedCount&& other) noexcept;
    SharedCount& operator=(UseCount* count);

    // Shares the weak count's object while it is alive; once it is gone,
    // this count becomes empty rather than reviving a disposed object.
    SharedCount& operator=(const WeakCount& other);

    bool IsValid() const { return fCount && fCount->GetStrongCount() > 0; }
    UseCount* GetUseCount() const { return fCount; }

    // Prints the counts to standard output, without a line end.
    void Log() const;

private:
    void Replace(UseCount* retained); // releases the old count, then takes retained

    UseCount* fCount;
};

} // namespace Kel

#endif
