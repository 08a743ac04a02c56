// Kel::WeakCount: the weak half of a weak pointer; one pointer to a
// Kel::UseCount, or null for an empty count. It keeps the use count, not
// the object, alive.
#ifndef KEL_CORE_WEAKCOUNT_H
#define KEL_CORE_WEAKCOUNT_H

#include "Core/UseCount.h"

namespace Kel {

class SharedCount;

class WeakCount
{
public:
    constexpr WeakCount() : fCount(nullptr) {}
    explicit WeakCount(UseCount* count); // takes one more weak reference
    WeakCount(const WeakCount& other);
    WeakCount(const SharedCount& other);
    WeakCount(WeakCount&& other) noexcept : fCount(other.fCount) { other.fCount = nullptr; }
    ~WeakCount();

    WeakCount& operator=(const WeakCount& other);
    WeakCount& operator=(const SharedCount& other);
    WeakCount& operator=(UseCount* count);

    bool IsValid() const { return fCount && fCount->GetStrongCount() > 0; }
    UseCount* GetUseCount() const { return fCount; }

    // Prints the counts to standard output, without a line end.
    void Log() const;

private:
    UseCount* fCount;
};

} // namespace Kel

#endif
