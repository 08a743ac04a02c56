// Kel::GLFrameBufferObject: the GPU half of a Kel::FrameBufferObject, a GL
// frame buffer object whose one attachment is the colour texture of the
// object (no depth or stencil), its name kept in the resource's handle.
// The renderer creates the texture's GPU half before this one.
#ifndef KEL_GLFRAMEBUFFEROBJECT_H
#define KEL_GLFRAMEBUFFEROBJECT_H

#include "Renderer/GPUResource.h"

#include <cstdint>

namespace Kel {

class GLFrameBufferObject : public GPUResource
{
public:
    typedef GPUResource Super;

    // This backend cannot blit between frame buffers; canScale, when
    // given, is set to false too.
    static bool HasFramebufferBlit(bool* canScale);

public:
    GLFrameBufferObject();
    ~GLFrameBufferObject() override;

public:
    void Create(CPUResource* resource) override;
    void Update(CPUResource* resource) override;
    void Destroy() override;

    // Makes this the frame buffer drawn into. Without blits there is no
    // separate read target, so both forms bind the same way.
    virtual void Bind(bool asDrawBuffer);
    virtual uint32_t GetName() const;

    // The colour attachment of the frame buffer bound now (GL's answer).
    virtual uint32_t GetTextureName() const;

public:
    // Whether the last attachment left the frame buffer complete.
    bool IsComplete() const { return fComplete; }

private:
    bool fComplete;
};

} // namespace Kel

#endif // KEL_GLFRAMEBUFFEROBJECT_H
