// The GPU half of the null backend: no GPU object, only a record of what
// the renderer asked of it, so headless runs and tests can follow the
// resource queues.
#ifndef KEL_RENDERER_NULLGPURESOURCE_H
#define KEL_RENDERER_NULLGPURESOURCE_H

#include "Renderer/GPUResource.h"

#include <cstdint>

namespace Kel {

class NullGPUResource : public GPUResource
{
public:
    NullGPUResource();
    ~NullGPUResource() override;

public:
    void Create(CPUResource* resource) override;
    void Update(CPUResource* resource) override;
    void Destroy() override;

public:
    uint32_t GetCreateCount() const { return fCreateCount; }
    uint32_t GetUpdateCount() const { return fUpdateCount; }
    uint32_t GetDestroyCount() const { return fDestroyCount; }
    // When Create ran, counted process-wide from 1 (0: not yet), so tests
    // can check the order of creation.
    uint32_t GetCreateSequence() const { return fCreateSequence; }

    // Process-wide count of null GPU halves alive, for leak checks.
    static int32_t GetLiveCount();

private:
    uint32_t fCreateCount;
    uint32_t fUpdateCount;
    uint32_t fDestroyCount;
    uint32_t fCreateSequence;
};

} // namespace Kel

#endif // KEL_RENDERER_NULLGPURESOURCE_H
