// Kel::UseCount: the strong and weak counts behind Kel::SharedPtr and
// Kel::WeakPtr, allocated once per shared object.
//
// strong counts the shared pointers; weak counts the weak pointers plus one
// held jointly by all strong references while strong > 0. The object is
// disposed of with the last strong reference; the use count itself goes
// with the last weak one, so weak pointers that outlive the object can
// still see strong == 0.
//
// The counts are atomic: copying and releasing shared pointers is safe on
// any thread (a shared message of an operation result may be handed across
// threads); the objects themselves are not made thread-safe by this.
#ifndef KEL_CORE_USECOUNT_H
#define KEL_CORE_USECOUNT_H

#include <atomic>
#include <cstdint>

namespace Kel {

class UseCount
{
public:
    UseCount() : fStrong(1), fWeak(1) {}
    virtual ~UseCount() = default;

    // Deletes the owned object.
    virtual void Dispose() = 0;

    std::int32_t GetStrongCount() const { return fStrong.load(std::memory_order_acquire); }
    std::int32_t GetWeakCount() const { return fWeak.load(std::memory_order_acquire); }

    void RetainStrong() { fStrong.fetch_add(1, std::memory_order_relaxed); }
    void RetainWeak() { fWeak.fetch_add(1, std::memory_order_relaxed); }

    // Takes a strong reference unless the object is already gone.
    bool RetainStrongIfAlive();

    // The last strong release disposes of the object and drops the weak
    // reference the strong ones held; the last weak release deletes this.
    void ReleaseStrong();
    void ReleaseWeak();

    UseCount(const UseCount&) = delete;
    UseCount& operator=(const UseCount&) = delete;

private:
    std::atomic<std::int32_t> fStrong;
    std::atomic<std::int32_t> fWeak;
};

// The use count made for each owned type.
template <typename T>
class UseCountFor : public UseCount
{
public:
    explicit UseCountFor(T* object) : fObject(object) {}

    void Dispose() override
    {
        T* object = fObject;
        fObject = nullptr;
        delete object;
    }

private:
    T* fObject;
};

} // namespace Kel

#endif
