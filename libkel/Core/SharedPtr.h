// Kel::SharedPtr<T>: shared ownership of an object (texture and shader
// resources, vertex format descriptions, strings). The object is deleted
// with its last shared pointer; weak pointers (Kel::WeakPtr) observe it
// without keeping it alive.
#ifndef KEL_CORE_SHAREDPTR_H
#define KEL_CORE_SHAREDPTR_H

#include "Core/SharedCount.h"
#include "Core/WeakCount.h"

namespace Kel {

template <typename T> class WeakPtr;

template <typename T>
class SharedPtr
{
public:
    constexpr SharedPtr() : fObject(nullptr), fCount() {}

    // Takes ownership of a newly created object; null gives a null pointer.
    explicit SharedPtr(T* object) : fObject(object), fCount(MakeCount(object)) {}

    SharedPtr(const SharedPtr&) = default;
    SharedPtr(SharedPtr&&) noexcept = default;
    SharedPtr& operator=(const SharedPtr&) = default;
    SharedPtr& operator=(SharedPtr&&) noexcept = default;

    // From a pointer to a derived type.
    template <typename U>
    SharedPtr(const SharedPtr<U>& other) : fObject(other.fObject), fCount(other.fCount) {}

    // The object of a weak pointer while it is alive, else null.
    explicit SharedPtr(const WeakPtr<T>& weak) : fObject(nullptr)
    {
        fCount = weak.fCount;
        if (fCount.IsValid())
        {
            fObject = weak.fObject;
        }
    }

    bool IsNull() const { return !fCount.IsValid(); }
    bool NotNull() const { return fCount.IsValid(); }
    explicit operator bool() const { return NotNull(); }

    T* Get() const { return IsNull() ? nullptr : fObject; }
    T* operator->() const { return fObject; }
    T& operator*() const { return *fObject; }

    const SharedCount& GetCount() const { return fCount; }

    bool operator==(const SharedPtr& other) const { return Get() == other.Get(); }
    bool operator!=(const SharedPtr& other) const { return Get() != other.Get(); }

private:
    static SharedCount MakeCount(T* object)
    {
        if (!object)
        {
            return SharedCount();
        }
        try
        {
            return SharedCount::Adopt(new UseCountFor<T>(object));
        }
        catch (...)
        {
            delete object; // the pointer was handed over; don't leak it
            throw;
        }
    }

    template <typename U> friend class SharedPtr;
    template <typename U> friend class WeakPtr;

    T* fObject;
    SharedCount fCount;
};

} // namespace Kel

#include "Core/WeakPtr.h"

#endif
