#include "Renderer/Renderer.h"

#include "Renderer/CPUResource.h"
#include "Renderer/GPUResource.h"
#include "Renderer/MCPUResourceObserver.h"

namespace Kel {

Renderer::Renderer(Kel_Allocator* allocator)
    : fAllocator(allocator),
      fObserver(nullptr),
      fCreateQueue(allocator),
      fUpdateQueue(allocator),
      fDestroyQueue(allocator)
{
}

Renderer::~Renderer()
{
    ProcessDestroyQueue();
    delete fObserver;
}

void Renderer::SetCPUResourceObserver(MCPUResourceObserver* observer)
{
    if (observer != fObserver)
    {
        delete fObserver;
        fObserver = observer;
    }
}

void Renderer::QueueCreate(CPUResource* resource)
{
    GPUResource* gpuResource = Create(resource);
    if (!gpuResource)
    {
        return;
    }
    resource->SetGPUResource(gpuResource);
    resource->SetRenderer(this);
    resource->AttachObserver(fObserver);
    fCreateQueue.Append(resource);
}

void Renderer::QueueUpdate(CPUResource* resource)
{
    fUpdateQueue.Append(resource);
}

void Renderer::QueueDestroy(GPUResource* resource)
{
    fDestroyQueue.Append(resource);
}

void Renderer::ProcessCreateQueue()
{
    for (int32_t i = 0; i < fCreateQueue.Length(); i++)
    {
        // A release (context loss) between queueing and the swap leaves
        // nothing to create.
        CPUResource* resource = fCreateQueue[i];
        if (GPUResource* gpuResource = resource->GetGPUResource())
        {
            gpuResource->Create(resource);
        }
    }
    fCreateQueue.Empty();
}

void Renderer::ProcessUpdateQueue()
{
    for (int32_t i = 0; i < fUpdateQueue.Length(); i++)
    {
        CPUResource* resource = fUpdateQueue[i];
        if (GPUResource* gpuResource = resource->GetGPUResource())
        {
            gpuResource->Update(resource);
        }
    }
    fUpdateQueue.Empty();
}

void Renderer::ProcessDestroyQueue()
{
    for (int32_t i = 0; i < fDestroyQueue.Length(); i++)
    {
        GPUResource* resource = fDestroyQueue[i];
        resource->Destroy();
        delete resource;
    }
    fDestroyQueue.Empty();
}

void Renderer::ProcessResourceQueues()
{
    ProcessCreateQueue();
    ProcessUpdateQueue();
    ProcessDestroyQueue();
}

void Renderer::ReleaseGPUResources()
{
    if (fObserver)
    {
        fObserver->ReleaseAllGPUResources();
    }
    ProcessDestroyQueue();
}

} // namespace Kel
