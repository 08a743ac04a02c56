// Kel::PlatformBitmapTexture: the renderer's view of a platform bitmap. Size,
// format, sampling and pixels all come from the bitmap, which the texture
// resource holding both owns.
//
// The texture outlives its resource: the resource hands it to the scene's
// release queue, and an upload queued before that still reads the bitmap at
// the next swap. So a dying resource gives the bitmap to its texture
// (AdoptBitmap), and the bitmap goes when the texture goes, after the
// renderer has dropped every queued upload of it.
#ifndef KEL_DISPLAY_TEXTURES_PLATFORMBITMAPTEXTURE_H
#define KEL_DISPLAY_TEXTURES_PLATFORMBITMAPTEXTURE_H

#include "Renderer/Texture.h"

namespace Kel {

class PlatformBitmap;

class PlatformBitmapTexture : public Texture
{
public:
    typedef Texture Super;

public:
    PlatformBitmapTexture(Kel_Allocator* allocator, PlatformBitmap& bitmap);
    ~PlatformBitmapTexture() override;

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

    // From now on the texture owns the bitmap and deletes it.
    void AdoptBitmap() { fOwnsBitmap = true; }
    bool OwnsBitmap() const { return fOwnsBitmap; }

private:
    PlatformBitmap& fBitmap;
    bool fOwnsBitmap;
};

} // namespace Kel

#endif // KEL_DISPLAY_TEXTURES_PLATFORMBITMAPTEXTURE_H
