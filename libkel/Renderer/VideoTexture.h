#ifndef KEL_RENDERER_VIDEOTEXTURE_H
#define KEL_RENDERER_VIDEOTEXTURE_H

#include "Renderer/Texture.h"

#include <cstdint>

namespace Kel {

// Which camera feeds the video texture: 1 the front one, anything else the back.
typedef enum _Source : int32_t
{
    kCameraBack = 0,
    kCameraFront = 1
} Source;

// A texture filled by the platform's camera capture when it is bound; its
// reported size is a placeholder, the capture decides the real one.
class VideoTexture : public Texture
{
public:
    typedef Texture Super;

public:
    explicit VideoTexture(Kel_Allocator* allocator);

public:
    ResourceType GetType() const override;
    uint32_t GetWidth() const override;
    uint32_t GetHeight() const override;
    Format GetFormat() const override;
    Filter GetFilter() const override;

    virtual Source GetSource() const;
    virtual void SetSource(Source source);

private:
    Source fSource;
};

} // namespace Kel

#endif // KEL_RENDERER_VIDEOTEXTURE_H
