#include "Display/Scene/CPUResourceSet.h"

#include "Renderer/CPUResource.h"

namespace Kel
{

void CPUResourceSet::ReleaseAllGPUResources()
{
    // Each resource also lets go of this set, so that it registers again
    // when the renderer makes its next GPU half: walk a copy.
    const std::set<CPUResource*> resources(fResources);
    for (CPUResource* resource : resources)
    {
        resource->ReleaseGPUResource();
        resource->DetachObserver();
    }
}

void CPUResourceSet::AttachResource(CPUResource& resource)
{
    fResources.insert(&resource);
}

void CPUResourceSet::DetachResource(CPUResource& resource)
{
    fResources.erase(&resource);
}

bool CPUResourceSet::Contains(const CPUResource& resource) const
{
    return fResources.count(const_cast<CPUResource*>(&resource)) > 0;
}

} // namespace Kel
