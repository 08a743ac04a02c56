#ifndef KEL_RENDERER_MCPURESOURCEOBSERVER_H
#define KEL_RENDERER_MCPURESOURCEOBSERVER_H

namespace Kel {

class CPUResource;

// Told when a CPU resource gets and loses its GPU half, so that the display
// can release every GPU half at once (context loss, teardown).
class MCPUResourceObserver
{
public:
    virtual ~MCPUResourceObserver() {}

public:
    virtual void ReleaseAllGPUResources() = 0;
    virtual void AttachResource(CPUResource& resource) = 0;
    virtual void DetachResource(CPUResource& resource) = 0;
};

} // namespace Kel

#endif // KEL_RENDERER_MCPURESOURCEOBSERVER_H
