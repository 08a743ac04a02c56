// Checked handles for calls into native plugins. Plugins never receive
// engine pointers: the engine function that calls a plugin keeps a
// HandleScope on its stack, adds the objects the callback needs and passes
// the handles it gets back. A handle resolves, with a type check, only while
// its scope is alive; a handle kept past its call, a forged value or a
// handle of another type resolves to null.
//
// A scope joins a process-wide chain of live scopes when it hands out its
// first handle, under a fresh random key, and leaves it when it closes. A
// handle is its slot's address XOR the key, so a dead scope's handle does not
// resolve even when a later scope lies at the same stack address.
//
// Main thread only (where the engine calls plugins); nothing is allocated.
#ifndef KEL_CORE_HANDLESCOPE_H
#define KEL_CORE_HANDLESCOPE_H

#include <cstdint>

namespace Kel {

struct HandleType
{
    const char* name;
    const HandleType* parent; // a handle of this type also passes for its ancestors
    // When set, the type a particular object is stored under (a display
    // object that is a group becomes a group handle).
    const HandleType* (*refine)(void* object);
};

const HandleType& RendererHandleType();
const HandleType& RenderDataHandleType();
const HandleType& ShaderHandleType();
const HandleType& ShaderDataHandleType();
const HandleType& CommandBufferHandleType();

class HandleScope
{
public:
    typedef uintptr_t Handle;

    enum
    {
        kNumSlots = 8
    };

public:
    HandleScope();
    ~HandleScope();

    HandleScope(const HandleScope&) = delete;
    HandleScope& operator=(const HandleScope&) = delete;

public:
    // The handle of the object; 0 when all slots are used.
    Handle Add(void* object, const HandleType& type);

    // Reserves an empty slot for FillSlot and answers its handle (marked
    // in bit 0); it resolves to null until filled. 0 when all slots are used.
    Handle OpenSlot();
    // Fills (or fills again) an open slot of this scope; false for any other
    // handle.
    bool FillSlot(Handle handle, void* object, const HandleType& type);

    // The innermost live scope, or null.
    static HandleScope* Innermost();

    // Every handle of the scope stops resolving; the scope may hand out
    // handles again, under a new key.
    void Close();

    // The object behind a live handle of the expected type (or of a type
    // descending from it); null otherwise.
    static void* Resolve(Handle handle, const HandleType& expected);

    template <typename T>
    static T* Resolve(Handle handle, const HandleType& expected)
    {
        return static_cast<T*>(Resolve(handle, expected));
    }

private:
    struct Slot
    {
        const HandleType* type;
        void* object;
    };

    void Join();

private:
    HandleScope* fNext;
    Slot fSlots[kNumSlots];
    uint64_t fKey;
    uint32_t fCount;
};

} // namespace Kel

#endif // KEL_CORE_HANDLESCOPE_H
