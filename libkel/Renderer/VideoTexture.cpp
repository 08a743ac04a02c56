/*
 * Reports a fixed 100 x 100 luminance texture with linear filtering and records which camera feeds
 * it, starting with the back one.
 */
#include "Renderer/VideoTexture.h"

namespace Kel {

VideoTexture::VideoTexture(Kel_Allocator* allocator) : Super(allocator), fSource(kCameraBack) {}

CPUResource::ResourceType VideoTexture::GetType() const
{
    return kVideoTexture;
}

uint32_t VideoTexture::GetWidth() const
{
    return 100;
}

uint32_t VideoTexture::GetHeight() const
{
    return 100;
}

Texture::Format VideoTexture::GetFormat() const
{
    return kLuminance;
}

Texture::Filter VideoTexture::GetFilter() const
{
    return kLinear;
}

Source VideoTexture::GetSource() const
{
    return fSource;
}

void VideoTexture::SetSource(Source source)
{
    fSource = source;
    // Invalidated on every call, even when the source is unchanged.
    Invalidate();
}

} // namespace Kel
