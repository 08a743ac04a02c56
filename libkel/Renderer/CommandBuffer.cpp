/*
 * Implements the byte-stream storage shared by every command buffer: a malloc'd buffer that grows
 * from the recorded length, reservation of room for commands and their payloads, a read cursor for
 * replay, and the choice of time transform made at each program bind. The binding stamp counter is
 * one static value shared by all instances. A frame calls ResetStream and PrepareTimeTransforms
 * before recording. When growth fails, the command is dropped and logged once until the next
 * reset.
 */
#include "Renderer/CommandBuffer.h"

#include "Renderer/ShaderResource.h"

#include "Core/Log.h"

#include <cstdlib>
#include <cstring>

namespace Kel {

namespace {

uint32_t sBindingCounter = 0;

} // anonymous namespace

uint32_t CommandBuffer::NextBindingStamp()
{
    ++sBindingCounter;
    // Both 0 and all bits set are skipped: after 0xFFFFFFFE the next stamp is 1, and it is also 1
    // after the counter is set to 0xFFFFFFFF.
    if (0 == sBindingCounter || 0xFFFFFFFFu == sBindingCounter)
    {
        sBindingCounter = 1;
    }
    return sBindingCounter;
}

uint32_t CommandBuffer::GetLastBindingStamp()
{
    return sBindingCounter;
}

void CommandBuffer::SetBindingCounter(uint32_t value)
{
    sBindingCounter = value;
}

CommandBuffer::CommandBuffer(Kel_Allocator* allocator)
    : fAllocator(allocator),
      fBuffer(nullptr),
      fReadPosition(nullptr),
      fCommandCount(0),
      fCapacity(0),
      fLength(0),
      fOwnTimeTransform(),
      fCurrentTimeTransform(nullptr),
      fPreviousTimeTransform(nullptr),
      fTimeDependent(0),
      fGrowthRefused(false),
      fRegistry(nullptr)
{
}

CommandBuffer::~CommandBuffer()
{
    free(fBuffer);
}

bool CommandBuffer::Grow(uint32_t needed)
{
    // Doubling keeps recording amortised; once a frame's size is reached the
    // buffer never grows again.
    uint64_t capacity = 0 == fLength ? 4 : 2 * (uint64_t)fLength;
    // Example: 100 bytes recorded and 120 needed give 200; an empty buffer asked for 40 gets 40,
    // not 4. The result is capped at the largest uint32 length.
    if (capacity < needed)
    {
        capacity = needed;
    }
    if (capacity > 0xFFFFFFFFu)
    {
        capacity = 0xFFFFFFFFu;
    }
    uint8_t* buffer = (uint8_t*)malloc((size_t)capacity);
    if (!buffer)
    {
        if (!fGrowthRefused)
        {
            Kel_Log("ERROR: Command buffer could not grow to %u bytes; commands are dropped\n",
                    (unsigned)capacity);
            fGrowthRefused = true;
        }
        // The old buffer and its contents stay in place, so the stream recorded so far is kept.
        return false;
    }
    if (fLength > 0)
    {
        memcpy(buffer, fBuffer, fLength);
    }
    // The read position is carried over as the same offset into the new buffer; a null position
    // lands at its start.
    fReadPosition = buffer + (fReadPosition ? fReadPosition - fBuffer : 0);
    free(fBuffer);
    fBuffer = buffer;
    fCapacity = (uint32_t)capacity;
    return true;
}

uint8_t* CommandBuffer::Reserve(uint32_t n)
{
    // Written as a subtraction so that fLength + n cannot wrap past 32 bits.
    if (n > 0xFFFFFFFFu - fLength)
    {
        if (!fGrowthRefused)
        {
            Kel_Log("ERROR: Command buffer is full; commands are dropped\n");
            fGrowthRefused = true;
        }
        return nullptr;
    }
    uint32_t needed = fLength + n;
    if (needed > fCapacity && !Grow(needed))
    {
        return nullptr;
    }
    // Pointers from earlier reservations may no longer be valid after a growth.
    uint8_t* result = fBuffer + fLength;
    fLength = needed;
    return result;
}

uint8_t* CommandBuffer::ReserveCommand(uint32_t n)
{
    uint8_t* result = Reserve(n);
    if (result)
    {
        ++fCommandCount;
    }
    return result;
}

bool CommandBuffer::WriteBytes(const void* source, uint32_t n)
{
    uint8_t* destination = Reserve(n);
    if (!destination)
    {
        return false;
    }
    if (n > 0)
    {
        memcpy(destination, source, n);
    }
    return true;
}

void CommandBuffer::ReadBytes(void* destination, uint32_t n)
{
    memcpy(destination, fReadPosition, n);
    fReadPosition += n;
}

void CommandBuffer::ResetStream()
{
    fLength = 0;
    fCommandCount = 0;
    fReadPosition = fBuffer;
    fGrowthRefused = false;
}

void CommandBuffer::PrepareTimeTransforms(const TimeTransform* defaultTransform)
{
    if (defaultTransform)
    {
        fOwnTimeTransform = *defaultTransform;
    }
    else
    {
        fOwnTimeTransform = TimeTransform();
    }
    fCurrentTimeTransform = nullptr;
    fPreviousTimeTransform = nullptr;
    fTimeDependent = 0;
}

void CommandBuffer::AcquireTimeTransform(const ShaderResource* resource)
{
    // A null resource, or a program that ignores time, leaves the current and previous transforms
    // as they were.
    fTimeDependent = resource && resource->UsesTime() ? 1 : 0;
    if (!fTimeDependent)
    {
        return;
    }
    fPreviousTimeTransform = fCurrentTimeTransform;
    if (TimeTransform* own = resource->GetTimeTransform())
    {
        fCurrentTimeTransform = own;
    }
    else
    {
        // Without a default transform the time reaches the kernel as it is;
        // keeping the last program's transform would apply another effect's.
        fCurrentTimeTransform = fOwnTimeTransform.func ? &fOwnTimeTransform : nullptr;
    }
}

} // namespace Kel
