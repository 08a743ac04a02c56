#include "Renderer/CPUResource.h"

#include "Renderer/GPUResource.h"
#include "Renderer/MCPUResourceObserver.h"
#include "Renderer/Renderer.h"

namespace Kel {

const char* CPUResource::StringForType(ResourceType type)
{
    switch (type)
    {
    case kFrameBufferObject:
        return "fbo";
    case kGeometry:
        return "geometry";
    case kProgram:
        return "program";
    case kTexture:
        return "texture";
    case kUniform:
        return "uniform";
    default:
        return nullptr;
    }
}

CPUResource::CPUResource(Kel_Allocator* allocator)
    : fAllocator(allocator), fRenderer(nullptr), fGPUResource(nullptr), fObserver(nullptr)
{
}

CPUResource::~CPUResource()
{
    DetachObserver();

    // The frame being executed may still draw with the GPU half: the renderer
    // destroys it at the next swap.
    if (fGPUResource && fRenderer)
    {
        fRenderer->QueueDestroy(fGPUResource);
        fGPUResource = nullptr;
    }
}

void CPUResource::Invalidate()
{
    // Without a GPU half there is nothing to refresh: creation uploads it whole.
    if (fGPUResource && fRenderer)
    {
        fRenderer->QueueUpdate(this);
    }
}

void CPUResource::Allocate() {}

void CPUResource::Deallocate() {}

void CPUResource::AttachObserver(MCPUResourceObserver* observer)
{
    if (observer && !fObserver)
    {
        fObserver = observer;
        observer->AttachResource(*this);
    }
}

void CPUResource::DetachObserver()
{
    if (fObserver)
    {
        MCPUResourceObserver* observer = fObserver;
        fObserver = nullptr;
        observer->DetachResource(*this);
    }
}

void CPUResource::ReleaseGPUResource()
{
    if (fGPUResource)
    {
        GPUResource* resource = fGPUResource;
        fGPUResource = nullptr;
        if (fRenderer)
        {
            fRenderer->ForgetGPUResource(resource); // no longer a live GPU object for streams
        }
        resource->Destroy();
        delete resource;
    }
}

} // namespace Kel
