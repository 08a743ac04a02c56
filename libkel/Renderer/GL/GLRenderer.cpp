/*
 * Makes the GL backend's renderer and the GL half of each CPU resource. The constructor makes two
 * command buffers and has the back buffer share the front buffer's uniform slots. Create chooses
 * the GPU class by resource type; for video textures it uses a maker that the host can install
 * through a file-level pointer. Other calls forward to both command buffers or to a frame buffer's
 * GL half.
 */
#include "Renderer/GL/GLRenderer.h"

#include "Renderer/CPUResource.h"
#include "Renderer/GL/GLCommandBuffer.h"
#include "Renderer/GL/GLFrameBufferObject.h"
#include "Renderer/FrameBufferObject.h"
#include "Renderer/GL/GLGeometry.h"
#include "Renderer/GL/GLProgram.h"
#include "Renderer/GL/GLTexture.h"

namespace Kel {

namespace {
// Null until the host installs a maker; while it is null, video textures fall back to plain
// GLTextures.
GLRenderer::VideoTextureMaker sVideoTextureMaker = nullptr;
}

void GLRenderer::SetVideoTextureMaker(VideoTextureMaker maker)
{
    sVideoTextureMaker = maker;
}

GLRenderer::GLRenderer(Kel_Allocator* allocator) : Super(allocator)
{
    GLCommandBuffer* front = new GLCommandBuffer(allocator);
    GLCommandBuffer* back = new GLCommandBuffer(allocator);
    // Sharing the slot bindings means uniforms recorded in either buffer use the same slot
    // numbering.
    back->ShareUniformSlots(*front);
    SetCommandBuffers(front, back);
}

GLRenderer::~GLRenderer()
{
}

GPUResource* GLRenderer::Create(const CPUResource* resource)
{
    switch (resource->GetType())
    {
        case CPUResource::kFrameBufferObject: return new GLFrameBufferObject();
        case CPUResource::kGeometry: return new GLGeometry();
        case CPUResource::kProgram: return new GLProgram();
        case CPUResource::kTexture: return new GLTexture();
        case CPUResource::kVideoTexture: return sVideoTextureMaker ? sVideoTextureMaker() : new GLTexture();
        // Uniforms and any other type have no GPU half.
        default: return nullptr;
    }
}

GLCommandBuffer& GLRenderer::GetBackBuffer() const
{
    return *static_cast<GLCommandBuffer*>(GetBackCommandBuffer());
}

GLCommandBuffer& GLRenderer::GetFrontBuffer() const
{
    return *static_cast<GLCommandBuffer*>(GetFrontCommandBuffer());
}

void GLRenderer::SetValidateOnExecute(bool value)
{
    GetBackBuffer().SetValidateOnExecute(value);
    GetFrontBuffer().SetValidateOnExecute(value);
}

bool GLRenderer::BindForReadBack(const FrameBufferObject* fbo)
{
    // Fails when there is no frame buffer, when it has no GL half yet, or when that half is
    // incomplete.
    GLFrameBufferObject* target = fbo ? static_cast<GLFrameBufferObject*>(fbo->GetGPUResource()) : nullptr;
    if (!target || !target->IsComplete())
    {
        return false;
    }
    target->Bind(false);
    return true;
}

} // namespace Kel
