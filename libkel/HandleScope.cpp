/*
 * Hands out handles to engine objects that resolve only while the scope that issued them is open.
 * Open scopes form a stack from sInnermost through fNext. A scope joins on its first Add with a
 * fresh nonzero key, and leaves in Close or its destructor. A handle is a slot's address XORed
 * with that key, and Resolve undoes the XOR scope by scope.
 */
#include "HandleScope.h"

#include "AbsoluteTime.h"

namespace Kel {

namespace {

HandleScope* sInnermost = nullptr;
uint64_t sKeyState = 0;

// wyrand: cheap, and good enough that a stale handle never matches by chance.
uint64_t NextKey()
{
    // A state of zero means unseeded, so the first call seeds it from the clock and retries while
    // the clock reads zero.
    while (0 == sKeyState)
    {
        sKeyState = Kel_GetAbsoluteTime();
    }
    uint64_t out = 0;
    do
    {
        sKeyState += 0xa0761d6478bd642fULL;
        __uint128_t product = (__uint128_t)(sKeyState ^ 0xe7037ed1a0b428dbULL) * sKeyState;
        out = (uint64_t)(product >> 64) ^ (uint64_t)product;
    } while (0 == out);
    return out;
}

// Walks the parent chain, so a slot of a derived type resolves when any ancestor is expected.
bool IsA(const HandleType* type, const HandleType& expected)
{
    for (; type; type = type->parent)
    {
        if (type == &expected)
        {
            return true;
        }
    }
    return false;
}

} // anonymous namespace

const HandleType& RendererHandleType()
{
    static const HandleType sType = {"Renderer", nullptr};
    return sType;
}

const HandleType& RenderDataHandleType()
{
    static const HandleType sType = {"RenderData", nullptr};
    return sType;
}

const HandleType& ShaderHandleType()
{
    static const HandleType sType = {"Shader", nullptr};
    return sType;
}

const HandleType& ShaderDataHandleType()
{
    static const HandleType sType = {"ShaderData", nullptr};
    return sType;
}

const HandleType& CommandBufferHandleType()
{
    static const HandleType sType = {"CommandBuffer", nullptr};
    return sType;
}

HandleScope::HandleScope() : fNext(nullptr), fSlots(), fKey(0), fCount(0)
{
}

HandleScope::~HandleScope()
{
    Close();
}

void HandleScope::Join()
{
    fKey = NextKey();
    fNext = sInnermost;
    sInnermost = this;
}

HandleScope::Handle HandleScope::Add(void* object, const HandleType& type)
{
    if (0 == fKey)
    {
        Join();
    }
    // A full scope returns 0, which Resolve rejects first.
    if (fCount >= kNumSlots)
    {
        return 0;
    }
    Slot& slot = fSlots[fCount++];
    slot.type = &type;
    slot.object = object;
    // Example: a slot at 0x1000 with key 0x5 gives handle 0x1005, and Resolve XORs 0x5 back to
    // 0x1000.
    return (Handle)(uintptr_t)&slot ^ (Handle)fKey;
}

void HandleScope::Close()
{
    if (0 != fKey)
    {
        // Scopes live in the frames of nested engine calls, so the closing
        // scope is the innermost one.
        sInnermost = fNext;
    }
    fNext = nullptr;
    fKey = 0;
    fCount = 0;
}

void* HandleScope::Resolve(Handle handle, const HandleType& expected)
{
    if (0 == handle)
    {
        return nullptr;
    }
    for (HandleScope* scope = sInnermost; scope; scope = scope->fNext)
    {
        uintptr_t address = (uintptr_t)(handle ^ (Handle)scope->fKey) & ~(uintptr_t)1;
        uintptr_t first = (uintptr_t)&scope->fSlots[0];
        uintptr_t end = (uintptr_t)&scope->fSlots[scope->fCount];
        // The modulo test rejects addresses between slot starts. The first open scope whose filled
        // range holds the address decides, even if the type check then fails.
        if (address >= first && address < end && 0 == (address - first) % sizeof(Slot))
        {
            const Slot& slot = *(const Slot*)address;
            return IsA(slot.type, expected) ? slot.object : nullptr;
        }
    }
    return nullptr;
}

} // namespace Kel
