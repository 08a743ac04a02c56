// The engine's intrusive reference count. A fresh object has count 0 and is
// deleted by its first Release; one retained once by the matching Release.
// Not thread-safe: counted objects live on the main thread.
#ifndef KEL_REF_COUNTED_H
#define KEL_REF_COUNTED_H

namespace Kel {

class RefCounted
{
public:
    RefCounted() : fCount(0) {}
    virtual ~RefCounted() = default;

    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;

    virtual void Release();
    void Retain() { ++fCount; }
    int GetRetainCount() const { return fCount; }

private:
    int fCount;
};

} // namespace Kel

#endif
