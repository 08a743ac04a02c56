/*
 * Implements the scope chain: sInnermost heads a list of joined scopes linked through fNext. Add
 * and OpenSlot join a scope on its first handle under a key from NextKey and return the slot's
 * address XOR that key, with bit 0 set for open slots. Resolve walks the chain from the innermost
 * scope outward, unmasks the handle with each scope's key and, on landing exactly on one of that
 * scope's used slots, checks the slot's type through IsA. Close unlinks the scope and zeroes its
 * key and count.
 */
#include "Core/HandleScope.h"

#include "Core/AbsoluteTime.h"

namespace Kel {

namespace {

HandleScope* sInnermost = nullptr;
// Seeded lazily from the clock; 0 means unseeded, so the loop below retries a reading of 0.
uint64_t sKeyState = 0;

// wyrand: cheap, and good enough that a stale handle never matches by chance.
uint64_t NextKey()
{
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

// True when expected is the type itself or one of its ancestors, followed through parent links.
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
    static const HandleType sType = {"Renderer", nullptr, nullptr};
    return sType;
}

const HandleType& RenderDataHandleType()
{
    static const HandleType sType = {"RenderData", nullptr, nullptr};
    return sType;
}

const HandleType& ShaderHandleType()
{
    static const HandleType sType = {"Shader", nullptr, nullptr};
    return sType;
}

const HandleType& ShaderDataHandleType()
{
    static const HandleType sType = {"ShaderData", nullptr, nullptr};
    return sType;
}

const HandleType& CommandBufferHandleType()
{
    static const HandleType sType = {"CommandBuffer", nullptr, nullptr};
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
    if (fCount >= kNumSlots)
    {
        return 0;
    }
    Slot& slot = fSlots[fCount++];
    slot.type = type.refine ? type.refine(object) : &type;
    slot.object = object;
    // Slot addresses are pointer-aligned, so bit 0 stays clear here and FillSlot rejects this
    // handle.
    return (Handle)(uintptr_t)&slot ^ (Handle)fKey;
}

HandleScope::Handle HandleScope::OpenSlot()
{
    if (0 == fKey)
    {
        Join();
    }
    if (fCount >= kNumSlots)
    {
        return 0;
    }
    Slot& slot = fSlots[fCount++];
    slot.type = nullptr;
    slot.object = nullptr;
    return ((Handle)(uintptr_t)&slot | 1) ^ (Handle)fKey;
}

bool HandleScope::FillSlot(Handle handle, void* object, const HandleType& type)
{
    if (0 == fKey || 0 == handle)
    {
        return false;
    }
    uintptr_t address = (uintptr_t)(handle ^ (Handle)fKey);
    if (0 == (address & 1))
    {
        return false;
    }
    address &= ~(uintptr_t)1;
    const uintptr_t first = (uintptr_t)&fSlots[0];
    const uintptr_t end = (uintptr_t)&fSlots[fCount];
    // Range and stride check: with 16-byte slots, an address of first + 24 fails the modulo test.
    if (address < first || address >= end || 0 != (address - first) % sizeof(Slot))
    {
        return false;
    }
    Slot& slot = *(Slot*)address;
    slot.type = type.refine ? type.refine(object) : &type;
    slot.object = object;
    return true;
}

HandleScope* HandleScope::Innermost()
{
    return sInnermost;
}

void HandleScope::Close()
{
    // Only a joined scope is in the chain; an unused scope leaves it untouched.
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
        // Bit 0 is cleared so open-slot handles land on their slot too; the first scope whose used
        // slots hold the address answers, and the search stops there.
        uintptr_t address = (uintptr_t)(handle ^ (Handle)scope->fKey) & ~(uintptr_t)1;
        uintptr_t first = (uintptr_t)&scope->fSlots[0];
        uintptr_t end = (uintptr_t)&scope->fSlots[scope->fCount];
        if (address >= first && address < end && 0 == (address - first) % sizeof(Slot))
        {
            const Slot& slot = *(const Slot*)address;
            if (!slot.type)
            {
                return nullptr; // an open slot not yet filled
            }
            return IsA(slot.type, expected) ? slot.object : nullptr;
        }
    }
    return nullptr;
}

} // namespace Kel
