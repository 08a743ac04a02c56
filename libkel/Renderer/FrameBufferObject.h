#ifndef KEL_RENDERER_FRAMEBUFFEROBJECT_H
#define KEL_RENDERER_FRAMEBUFFEROBJECT_H

#include "Renderer/CPUResource.h"

#include <cstdint>

namespace Kel {

class Texture;

// An off-screen render target over one texture. The texture is borrowed: its
// owner keeps it alive longer than the target.
class FrameBufferObject : public CPUResource
{
public:
    typedef CPUResource Super;

    // Three option bytes kept for backends that attach more than a colour
    // texture; the OpenGL ES backend stores them without reading them.
    struct ExtraOptions
    {
        uint8_t option0;
        uint8_t option1;
        uint8_t option2; // stored as 0 or 1
    };

public:
    FrameBufferObject(Kel_Allocator* allocator, Texture* texture,
                      const ExtraOptions* options = nullptr);

public:
    ResourceType GetType() const override;

    Texture* GetTexture() const { return fTexture; }
    const ExtraOptions& GetExtraOptions() const { return fOptions; }

private:
    Texture* fTexture;
    ExtraOptions fOptions;
};

} // namespace Kel

#endif // KEL_RENDERER_FRAMEBUFFEROBJECT_H
