#ifndef KEL_RENDERER_RENDERER_H
#define KEL_RENDERER_RENDERER_H

// The renderer's resource queues: how CPU resources get, refresh and lose
// their GPU halves. A CPU resource met for the first time in a frame is
// queued for creation; Invalidate() queues an update; a dying CPU resource
// queues its GPU half for destruction. The queues run at the buffer swap,
// creations first, then updates, then destructions, so every GPU object a
// recorded frame uses exists before that frame executes and outlives it.
//
// The queues hold plain pointers until they run: owners keep released CPU
// resources alive for a few frames (the scene's collection does).
//
// Frame recording, batching and the command buffers build on this class.

#include "Array.h"

struct Kel_Allocator;

namespace Kel {

class CPUResource;
class GPUResource;
class MCPUResourceObserver;

class Renderer
{
public:
    explicit Renderer(Kel_Allocator* allocator);

    // Destroys the GPU halves still queued for destruction and deletes the
    // observer. CPU resources still queued for creation or update are not
    // touched.
    virtual ~Renderer();

    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

public:
    // The GPU half for a CPU resource, made by the backend; null for kinds
    // that have none (uniforms).
    virtual GPUResource* Create(const CPUResource* resource) = 0;

public:
    Kel_Allocator* GetAllocator() const { return fAllocator; }

    // Takes ownership; attached to every resource that gets a GPU half.
    void SetCPUResourceObserver(MCPUResourceObserver* observer);
    MCPUResourceObserver* GetCPUResourceObserver() const { return fObserver; }

    void QueueCreate(CPUResource* resource);
    void QueueUpdate(CPUResource* resource);
    void QueueDestroy(GPUResource* resource);

    // Runs the queued GPU work of a swap: every creation, then every update,
    // then every destruction, each in queue order; the queues end empty.
    void ProcessResourceQueues();

    // Context loss or teardown: the observer releases the GPU half of every
    // resource it watches, then the queued destructions run at once.
    void ReleaseGPUResources();

    int32_t GetCreateQueueLength() const { return fCreateQueue.Length(); }
    int32_t GetUpdateQueueLength() const { return fUpdateQueue.Length(); }
    int32_t GetDestroyQueueLength() const { return fDestroyQueue.Length(); }

protected:
    void ProcessCreateQueue();
    void ProcessUpdateQueue();
    void ProcessDestroyQueue();

private:
    Kel_Allocator* fAllocator;
    MCPUResourceObserver* fObserver;
    Array<CPUResource*> fCreateQueue;
    Array<CPUResource*> fUpdateQueue;
    Array<GPUResource*> fDestroyQueue;
};

} // namespace Kel

#endif // KEL_RENDERER_RENDERER_H
