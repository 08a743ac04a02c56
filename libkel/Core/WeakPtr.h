// Kel::WeakPtr<T>: observes an object owned by Kel::SharedPtr<T> without
// keeping it alive. Turn it into a SharedPtr<T> to use the object; that
// gives null once the last owner has gone.
#ifndef KEL_CORE_WEAKPTR_H
#define KEL_CORE_WEAKPTR_H

#include "Core/SharedPtr.h"

namespace Kel {

template <typename T>
class WeakPtr
{
public:
    constexpr WeakPtr() : fObject(nullptr), fCount() {}

    template <typename U>
    WeakPtr(const SharedPtr<U>& shared) : fObject(shared.fObject), fCount(shared.fCount) {}

    template <typename U>
    WeakPtr& operator=(const SharedPtr<U>& shared)
    {
        fCount = shared.fCount;
        fObject = shared.fObject;
        return *this;
    }

    bool IsNull() const { return !fCount.IsValid(); }
    bool NotNull() const { return fCount.IsValid(); }

    SharedPtr<T> Lock() const { return SharedPtr<T>(*this); }

    const WeakCount& GetCount() const { return fCount; }

private:
    friend class SharedPtr<T>;

    T* fObject;
    WeakCount fCount;
};

} // namespace Kel

#endif
