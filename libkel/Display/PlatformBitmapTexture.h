// Kel::PlatformBitmapTexture: the renderer's view of a platform bitmap. Size,
// format, sampling and pixels all come from the bitmap, which the texture
// resource holding both owns (this texture does not delete it).
#ifndef KEL_DISPLAY_PLATFORMBITMAPTEXTURE_H
#define KEL_DISPLAY_PLATFORMBITMAPTEXTURE_H

#include "Renderer/Texture.h"

namespace Kel {

class PlatformBitmap;

class PlatformBitmapTexture : public Texture
{
public:
    typedef Texture Super;

public:
    PlatformBitmapTexture(Kel_Allocator* allocator, PlatformBitmap& bitmap);

public:
    void Allocate() override;
    void Deallocate() override;
    uint32_t GetWidth() const override;
    uint32_t GetHeight() const override;
    Format GetFormat() const override;
    Filter GetFilter() const override;
    Wrap GetWrapX() const override;
    Wrap GetWrapY() const override;
    uint32_t GetSizeInBytes() const override;
    uint32_t GetByteAlignment() const override;
    const uint8_t* GetData() const override;
    void ReleaseData() override;

public:
    PlatformBitmap& GetBitmap() const { return fBitmap; }

private:
    PlatformBitmap& fBitmap;
};

} // namespace Kel

#endif // KEL_DISPLAY_PLATFORMBITMAPTEXTURE_H
