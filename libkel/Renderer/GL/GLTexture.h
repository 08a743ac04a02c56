// Kel::GLTexture: the GPU half of a Kel::Texture, one GL texture object
// whose name travels in the resource's handle.
//
// Uploads read exactly the bytes the texture holds, in the layout it holds:
//   format 0 (alpha)      GL_ALPHA, 1 byte a pixel
//   format 1 (mask)       GL_RED_EXT where GL_EXT_texture_rg is present,
//                         else GL_LUMINANCE (shaders read mask coverage
//                         from red, which both provide)
//   format 2 (RGB)        GL_RGB
//   format 3 (RGBA)       GL_RGBA
//   formats 4, 5, 6       four bytes a pixel in another channel order
//                         (A,R,G,B / B,G,R,A / A,B,G,R in memory), turned
//                         into RGBA on the way up: ES 2 has no upload
//                         format that reads them as they are
// A texture whose pixels are missing, or fewer than its size and format
// need, gets storage without contents (as a render target does) instead of
// a read past its buffer; a format outside the table is uploaded as empty
// alpha storage, with a warning.
//
// Filter and wraps are applied when the GL texture is made; an update
// re-sends the pixels only: with the same format and size as the last full
// upload it is a sub-image upload, otherwise the storage is made again.
#ifndef KEL_GLTEXTURE_H
#define KEL_GLTEXTURE_H

#include "Renderer/GPUResource.h"
#include "Renderer/Texture.h"

#include <cstdint>

namespace Kel {

// The unpack alignment for rows of width pixels of the GL format: the
// largest of 8, 4, 2 and 1 that the row length allows, so rows are never
// repacked.
int32_t CalculateOptimalAlignment(uint32_t width, uint32_t glFormat);

class GLTexture : public GPUResource
{
public:
    typedef GPUResource Super;

    // How a texture format goes up.
    struct UploadFormat
    {
        uint32_t glFormat;      // internal format and format of the upload
        uint32_t bytesPerPixel; // of the CPU pixels
        int8_t swizzle[4];      // source byte of R, G, B, A; -1 for none
        bool known;             // the format is one of the table
    };

    // Format 1 follows the GL_EXT_texture_rg probe (GLCapabilities).
    static UploadFormat GetUploadFormat(Texture::Format format);

public:
    GLTexture();
    ~GLTexture() override;

public:
    void Create(CPUResource* resource) override;
    void Update(CPUResource* resource) override;
    void Destroy() override;

    // Binds to texture unit `unit` (leaving it the active unit).
    virtual void Bind(uint32_t unit);
    virtual uint32_t GetName() const;

public:
    uint32_t GetFormat() const { return fFormat; }

    // What the last upload's pixels were: every texel's alpha 1.0 (opaque),
    // and every channel 1.0 as well (opaque white, the texture of plain
    // colour fills). Both are false for a texture GL draws or copies into
    // (MarkDrawnInto), whose pixels the CPU never saw.
    bool IsOpaque() const { return fOpaque; }
    bool IsOpaqueWhite() const { return fOpaqueWhite; }
    void MarkDrawnInto() const;
    uint32_t GetWidth() const { return fWidth; }
    uint32_t GetHeight() const { return fHeight; }

private:
    void Upload(const Texture& texture, bool allowSubImage);
    void ReadOpacity(const uint8_t* pixels, uint64_t bytes, uint32_t glFormat);

private:
    mutable bool fOpaque;
    mutable bool fOpaqueWhite;
    uint32_t fFormat; // GL format of the last full upload
    uint32_t fWidth;
    uint32_t fHeight;
};

} // namespace Kel

#endif // KEL_GLTEXTURE_H
