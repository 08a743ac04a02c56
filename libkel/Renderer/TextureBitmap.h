/*
 * Declares a texture that keeps its own pixels. Size, format and filter are fixed at construction.
 * The buffer is made and freed through Allocate and Deallocate and is readable through GetData.
 */
#ifndef KEL_RENDERER_TEXTUREBITMAP_H
#define KEL_RENDERER_TEXTUREBITMAP_H

#include "Renderer/Texture.h"

namespace Kel {

// A texture with its own pixel buffer, which stays after upload.
class TextureBitmap : public Texture
{
public:
    typedef Texture Super;

public:
    TextureBitmap(Kel_Allocator* allocator, uint32_t width, uint32_t height, Format format,
                  Filter filter);
    ~TextureBitmap() override;

public:
    void Allocate() override;
    void Deallocate() override;
    uint32_t GetWidth() const override;
    uint32_t GetHeight() const override;
    Format GetFormat() const override;
    Filter GetFilter() const override;
    const uint8_t* GetData() const override;

    // Returns the buffer for filling in place; it is null when the size was 0 or after Deallocate.
    uint8_t* WriteAccess() { return fData; }

private:
    uint32_t fWidth;
    uint32_t fHeight;
    Format fFormat;
    Filter fFilter;
    uint8_t* fData;
};

} // namespace Kel

#endif // KEL_RENDERER_TEXTUREBITMAP_H
