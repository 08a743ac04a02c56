/*
 * Builds the camera texture's fallback picture in CPU memory. The constructor fills a 64 by 32
 * RGBA buffer pixel by pixel through BlockColor. The getters report that fixed size, the RGBA
 * format and nearest filtering, so the block edges stay sharp when scaled.
 */
#include "Display/Textures/VideoTestPatternTexture.h"

#include <cstdlib>

namespace Kel {

void VideoTestPatternTexture::BlockColor(int column, int row, uint8_t rgba[4])
{
    static const uint8_t kColors[kRows][kColumns][3] = {
        {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}},
        {{0, 255, 255}, {255, 0, 255}, {255, 255, 0}, {0, 0, 0}},
    };
    // Masking keeps any index inside the table: column 5, row 3 reads kColors[1][1], which is
    // magenta.
    const uint8_t* c = kColors[row & 1][column & 3];
    rgba[0] = c[0];
    rgba[1] = c[1];
    rgba[2] = c[2];
    rgba[3] = 255;
}

VideoTestPatternTexture::VideoTestPatternTexture(Kel_Allocator* allocator)
    : Super(allocator), fPixels(nullptr)
{
    const uint32_t w = kColumns * kBlockSize;
    const uint32_t h = kRows * kBlockSize;
    // This is 64 * 32 * 4 = 8192 bytes.
    fPixels = (uint8_t*)malloc((size_t)w * h * 4);
    if (!fPixels)
    {
        // If the allocation fails, fPixels stays null and GetData returns null while the sizes are
        // still reported.
        return;
    }
    for (uint32_t y = 0; y < h; y++)
    {
        for (uint32_t x = 0; x < w; x++)
        {
            // Pixel (40, 20) lies in block (2, 1) and gets yellow; its four bytes start at (20 *
            // 64 + 40) * 4 = 5280.
            BlockColor((int)(x / kBlockSize), (int)(y / kBlockSize), fPixels + ((size_t)y * w + x) * 4);
        }
    }
}

VideoTestPatternTexture::~VideoTestPatternTexture()
{
    free(fPixels);
}

uint32_t VideoTestPatternTexture::GetWidth() const
{
    return kColumns * kBlockSize;
}

uint32_t VideoTestPatternTexture::GetHeight() const
{
    return kRows * kBlockSize;
}

Texture::Format VideoTestPatternTexture::GetFormat() const
{
    return kRGBA;
}

Texture::Filter VideoTestPatternTexture::GetFilter() const
{
    return kNearest;
}

const uint8_t* VideoTestPatternTexture::GetData() const
{
    return fPixels;
}

} // namespace Kel
