// Kel::NullRenderer: the renderer over the null backend. It records and
// batches exactly as the GL renderer does; its GPU halves hold no GPU
// objects and its command buffers replay only plugin commands. Used for
// headless runs, tests and benchmarks.
#ifndef KEL_RENDERER_NULLRENDERER_H
#define KEL_RENDERER_NULLRENDERER_H

#include "Renderer/Renderer.h"

namespace Kel {

class NullCommandBuffer;

class NullRenderer : public Renderer
{
public:
    typedef Renderer Super;

public:
    explicit NullRenderer(Kel_Allocator* allocator);

public:
    // A NullProgram for programs, none for uniforms, a NullGPUResource for
    // every other kind.
    GPUResource* Create(const CPUResource* resource) override;

    NullCommandBuffer& GetBackBuffer() const;
    NullCommandBuffer& GetFrontBuffer() const;
};

} // namespace Kel

#endif // KEL_RENDERER_NULLRENDERER_H
