/*
 * Sets up the null renderer's two command buffers and picks the GPU half for each CPU resource by
 * its type.
 */
#include "Renderer/Null/NullRenderer.h"

#include "Renderer/CPUResource.h"
#include "Renderer/Null/NullCommandBuffer.h"
#include "Renderer/Null/NullProgram.h"

namespace Kel {

NullRenderer::NullRenderer(Kel_Allocator* allocator) : Super(allocator)
{
    NullCommandBuffer* front = new NullCommandBuffer(allocator);
    NullCommandBuffer* back = new NullCommandBuffer(allocator);
    // The back buffer is tied to the front's uniform slots before both are handed to the renderer.
    back->ShareUniformSlots(*front);
    SetCommandBuffers(front, back);
}

GPUResource* NullRenderer::Create(const CPUResource* resource)
{
    switch (resource->GetType())
    {
        // Programs need a NullProgram for the stamp calls that the command buffer casts to.
        case CPUResource::kProgram: return new NullProgram();
        case CPUResource::kUniform: return nullptr;
        default: return new NullGPUResource();
    }
}

NullCommandBuffer& NullRenderer::GetBackBuffer() const
{
    return *static_cast<NullCommandBuffer*>(GetBackCommandBuffer());
}

NullCommandBuffer& NullRenderer::GetFrontBuffer() const
{
    return *static_cast<NullCommandBuffer*>(GetFrontCommandBuffer());
}

} // namespace Kel
