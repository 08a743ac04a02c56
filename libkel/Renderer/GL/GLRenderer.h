// Kel::GLRenderer: the renderer over OpenGL ES 2. It records and batches as
// every renderer does (Kel::Renderer) into two Kel::GLCommandBuffers, which
// share their uniform slot bindings, and makes the GL halves of CPU
// resources: frame buffer objects, geometry, programs and textures. Uniforms
// travel inside the command stream and get no GPU half.
//
// The GL context must be current whenever the renderer is initialized,
// swapped, rendered or destroyed. Main thread only.
#ifndef KEL_GLRENDERER_H
#define KEL_GLRENDERER_H

#include "Renderer/Renderer.h"

namespace Kel {

class GLCommandBuffer;
class GLTexture;

class GLRenderer : public Renderer
{
public:
    typedef Renderer Super;

public:
    explicit GLRenderer(Kel_Allocator* allocator);
    ~GLRenderer() override;

public:
    // Makes the GPU half of the video texture; the host that has a camera
    // installs one (a texture fed by the capture), before any renderer
    // makes resources.
    typedef GLTexture* (*VideoTextureMaker)();
    static void SetVideoTextureMaker(VideoTextureMaker maker);

    // GLFrameBufferObject, GLGeometry, GLProgram or GLTexture by the
    // resource's type (a video texture gets what the installed maker makes,
    // else a plain GLTexture showing the CPU picture); null for uniforms.
    GPUResource* Create(const CPUResource* resource) override;
    bool BindForReadBack(const FrameBufferObject* fbo) override;

public:
    GLCommandBuffer& GetBackBuffer() const;
    GLCommandBuffer& GetFrontBuffer() const;

    // Stream checks against the live GPU objects before every replay, on
    // both buffers (on by default in debug builds).
    void SetValidateOnExecute(bool value);
};

} // namespace Kel

#endif // KEL_GLRENDERER_H
