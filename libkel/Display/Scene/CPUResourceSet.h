// The display's registry of CPU resources that currently own a GPU half.
// The renderer tells it when a resource gains or loses its GPU half; when
// the GPU context goes away (or is about to be replaced) every registered
// resource drops its GPU half at once and makes a new one on next use.
#ifndef KEL_DISPLAY_CPU_RESOURCE_SET_H
#define KEL_DISPLAY_CPU_RESOURCE_SET_H

#include "Renderer/MCPUResourceObserver.h"

#include <cstddef>
#include <set>

namespace Kel
{

class CPUResourceSet : public MCPUResourceObserver
{
public:
    CPUResourceSet() = default;
    ~CPUResourceSet() override = default;

    void ReleaseAllGPUResources() override;
    void AttachResource(CPUResource& resource) override;
    void DetachResource(CPUResource& resource) override;

    size_t Size() const { return fResources.size(); }
    bool Contains(const CPUResource& resource) const;

private:
    std::set<CPUResource*> fResources; // address order
};

} // namespace Kel

#endif
