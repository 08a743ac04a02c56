#ifndef KEL_RENDERER_CPURESOURCE_H
#define KEL_RENDERER_CPURESOURCE_H

// The CPU half of everything the renderer draws with. The display side owns
// it and keeps the data; the renderer makes the GPU half on first use, links
// it here and from then on hears about changes through Invalidate(). The CPU
// half never deletes its GPU half on destruction: it hands it to the renderer,
// which destroys it at the next swap, after the frame that may still use it.

#include <cstdint>

struct Kel_Allocator;

namespace Kel {

class GPUResource;
class MCPUResourceObserver;
class Renderer;

class CPUResource
{
public:
    typedef enum _ResourceType : int32_t
    {
        kFrameBufferObject = 0,
        kGeometry,
        kProgram,
        kTexture,
        kUniform,
        kVideoTexture,

        kNumResourceTypes
    } ResourceType;

    // Null for the video texture and anything past the uniform.
    static const char* StringForType(ResourceType type);

public:
    explicit CPUResource(Kel_Allocator* allocator);
    virtual ~CPUResource();

    CPUResource(const CPUResource&) = delete;
    CPUResource& operator=(const CPUResource&) = delete;

public:
    virtual ResourceType GetType() const = 0;
    virtual void Invalidate();
    virtual void Allocate();
    virtual void Deallocate();

public:
    Kel_Allocator* GetAllocator() const { return fAllocator; }

    GPUResource* GetGPUResource() const { return fGPUResource; }
    void SetGPUResource(GPUResource* resource) { fGPUResource = resource; }

    Renderer* GetRenderer() const { return fRenderer; }
    void SetRenderer(Renderer* renderer) { fRenderer = renderer; }

    MCPUResourceObserver* GetObserver() const { return fObserver; }
    void AttachObserver(MCPUResourceObserver* observer);
    void DetachObserver();

    // Destroys and deletes the GPU half at once, bypassing the renderer's
    // queues (context loss, teardown).
    void ReleaseGPUResource();

private:
    Kel_Allocator* fAllocator;
    Renderer* fRenderer;
    GPUResource* fGPUResource;
    MCPUResourceObserver* fObserver;
};

} // namespace Kel

#endif // KEL_RENDERER_CPURESOURCE_H
