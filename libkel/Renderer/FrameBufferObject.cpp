/*
 * Builds a render target over a borrowed texture, copies any option bytes given, and flags the
 * texture as a render target.
 */
#include "Renderer/FrameBufferObject.h"

#include "Renderer/Texture.h"

namespace Kel {

FrameBufferObject::FrameBufferObject(Kel_Allocator* allocator, Texture* texture,
                                     const ExtraOptions* options)
    : Super(allocator), fTexture(texture), fOptions{0, 0, 1}
{
    // Without options the initializer's defaults stay: 0, 0 and 1.
    if (options)
    {
        fOptions.option0 = options->option0;
        fOptions.option1 = options->option1;
        fOptions.option2 = options->option2 ? 1 : 0;
    }

    // A null texture gives a target with no texture to flag.
    if (texture)
    {
        texture->SetRenderTarget(true);
    }
}

CPUResource::ResourceType FrameBufferObject::GetType() const
{
    return kFrameBufferObject;
}

} // namespace Kel
