/*
 * Records how often each call ran on a null GPU half, plus a process-wide live count and creation
 * order.
 */
#include "Renderer/Null/NullGPUResource.h"

namespace Kel {

namespace {

int32_t sLiveCount = 0;
uint32_t sCreateSequence = 0;

} // anonymous namespace

NullGPUResource::NullGPUResource()
    : fCreateCount(0), fUpdateCount(0), fDestroyCount(0), fCreateSequence(0)
{
    ++sLiveCount;
}

NullGPUResource::~NullGPUResource()
{
    --sLiveCount;
}

int32_t NullGPUResource::GetLiveCount()
{
    return sLiveCount;
}

void NullGPUResource::Create(CPUResource*)
{
    ++fCreateCount;
    // The pre-increment numbers the first Create 1; creating again takes a newer number.
    fCreateSequence = ++sCreateSequence;
}

void NullGPUResource::Update(CPUResource*)
{
    ++fUpdateCount;
}

void NullGPUResource::Destroy()
{
    ++fDestroyCount;
}

} // namespace Kel
