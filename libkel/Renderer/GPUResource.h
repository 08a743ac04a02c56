#ifndef KEL_RENDERER_GPURESOURCE_H
#define KEL_RENDERER_GPURESOURCE_H

#include <cstdint>

namespace Kel {

class CPUResource;

// The GPU half of a CPU resource, made and driven only by the renderer:
// Create and Update run at the buffer swap, Destroy at the swap after the
// CPU half died (or at once on release).
class GPUResource
{
public:
    typedef void* Handle;

public:
    GPUResource();
    virtual ~GPUResource();

    GPUResource(const GPUResource&) = delete;
    GPUResource& operator=(const GPUResource&) = delete;

public:
    virtual void Create(CPUResource* resource) = 0;
    virtual void Update(CPUResource* resource) = 0;
    virtual void Destroy() = 0;

public:
    Handle GetHandle() const { return fHandle; }
    void SetHandle(Handle handle) { fHandle = handle; }

private:
    Handle fHandle;
};

// GL object names travel in GPU resources' handles.
inline uint32_t HandleToName(GPUResource::Handle handle)
{
    return (uint32_t)(uintptr_t)handle;
}

inline GPUResource::Handle NameToHandle(uint32_t name)
{
    return (GPUResource::Handle)(uintptr_t)name;
}

} // namespace Kel

#endif // KEL_RENDERER_GPURESOURCE_H
