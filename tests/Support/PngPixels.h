// Kel::Test::PngPixels: a PNG file (a screenshot the player wrote) read back
// as 8-bit RGB, for tests that check what was drawn.
#ifndef KEL_TEST_PNG_PIXELS_H
#define KEL_TEST_PNG_PIXELS_H

#include <png.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace Kel {
namespace Test {

struct PngPixels
{
    std::vector<uint8_t> rgb;
    int width = 0;
    int height = 0;

    // False (and no pixels) when the file cannot be read as a PNG.
    bool Read(const std::string& path)
    {
        png_image image;
        memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        rgb.clear();
        width = height = 0;
        if (!png_image_begin_read_from_file(&image, path.c_str()))
        {
            return false;
        }
        image.format = PNG_FORMAT_RGB;
        rgb.resize(PNG_IMAGE_SIZE(image));
        if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr))
        {
            rgb.clear();
            return false;
        }
        width = (int)image.width;
        height = (int)image.height;
        return true;
    }

    // The pixel at (x, y) as 0xRRGGBB; 0xdeadbeef outside the picture.
    uint32_t At(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= width || y >= height)
        {
            return 0xdeadbeef;
        }
        const uint8_t* p = &rgb[((size_t)y * width + x) * 3];
        return ((uint32_t)p[0] << 16) | ((uint32_t)p[1] << 8) | p[2];
    }
};

// The pixel (0xRRGGBB) at (x, y) of a PNG file; 0xdeadbeef when the file
// cannot be read or the point is outside it.
inline uint32_t PngPixel(const std::string& path, int x, int y)
{
    PngPixels png;
    return png.Read(path) ? png.At(x, y) : 0xdeadbeef;
}

} // namespace Test
} // namespace Kel

#endif
