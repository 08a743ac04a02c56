// What the image-file tests compare: a bitmap's decoded pixels and
// ImageMagick's own decode of the same file, premultiplied as the platform's
// bitmaps hold them.
#ifndef KEL_TESTS_DISPLAY_TEXTURES_IMAGEFILEPIXELS_H
#define KEL_TESTS_DISPLAY_TEXTURES_IMAGEFILEPIXELS_H

#include "tests/Support/BitmapTestSupport.h"

#include "Display/Textures/PlatformBitmap.h"
#include "platform/ios/HostStandIn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace ImageFilePixels {

using namespace BitmapTest;

struct Image
{
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t channels = 4;
    std::vector<uint8_t> pixels;

    const uint8_t* At(uint32_t x, uint32_t y) const { return &pixels[((size_t)y * width + x) * channels]; }
};

// The image-file tests' fixture: a scratch folder, and a host with no
// screen size and the usual texture limit, as every test leaves it.
class ImageFileFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(HaveConvert()) << "ImageMagick's convert is needed (tools/setup.sh installs it)";
        ASSERT_FALSE(folder.Path().empty());
        Reset();
    }
    void TearDown() override { Reset(); }

    ScratchFolder folder;

private:
    static void Reset()
    {
        Kel::HostStandIn::SetMaxTextureSize(4096);
        Kel::HostStandIn::SetMainScreenPixelSize(0, 0);
    }
};

// ImageMagick's own decode: size, then 8-bit RGBA (or grey).
inline Image Reference(const std::string& file, const char* options = "", bool grey = false)
{
    Image image;
    std::string size = Text(Output("convert '" + file + "' " + options + " -format '%w %h' info:"));
    if (2 != sscanf(size.c_str(), "%u %u", &image.width, &image.height))
    {
        ADD_FAILURE() << "convert could not read " << file;
        return image;
    }
    image.channels = grey ? 1 : 4;
    image.pixels = Output("convert '" + file + "' " + options + " -depth 8 " + (grey ? "gray:-" : "rgba:-"));
    EXPECT_EQ((size_t)image.width * image.height * image.channels, image.pixels.size()) << file;
    return image;
}

inline Image Premultiplied(Image image)
{
    for (size_t i = 0; i + 3 < image.pixels.size(); i += 4)
    {
        unsigned alpha = image.pixels[i + 3];
        for (int c = 0; c < 3; c++)
        {
            image.pixels[i + c] = (uint8_t)((image.pixels[i + c] * alpha * 2 + 255) / 510); // rounded
        }
    }
    return image;
}

inline Image Decoded(Kel::PlatformBitmap& bitmap)
{
    Image image;
    image.width = bitmap.Width();
    image.height = bitmap.Height();
    image.channels = Kel::PlatformBitmap::BytesPerPixel(bitmap.GetFormat());
    bitmap.Lock();
    const uint8_t* bits = bitmap.GetBits(nullptr);
    if (bits)
    {
        image.pixels.assign(bits, bits + (size_t)image.width * image.height * image.channels);
    }
    bitmap.Unlock();
    return image;
}

// Largest difference of any byte; -1 when the sizes differ.
inline int MaxDifference(const Image& a, const Image& b)
{
    if (a.width != b.width || a.height != b.height || a.channels != b.channels || a.pixels.size() != b.pixels.size())
    {
        return -1;
    }
    int worst = 0;
    for (size_t i = 0; i < a.pixels.size(); i++)
    {
        worst = std::max(worst, std::abs((int)a.pixels[i] - (int)b.pixels[i]));
    }
    return worst;
}

// Turns an image clockwise by degrees (a multiple of 90).
inline Image Turned(const Image& in, int degrees)
{
    int quarters = ((degrees / 90) % 4 + 4) % 4;
    Image out = in;
    for (int q = 0; q < quarters; q++)
    {
        Image next;
        next.width = out.height;
        next.height = out.width;
        next.channels = out.channels;
        next.pixels.resize(out.pixels.size());
        for (uint32_t y = 0; y < next.height; y++)
        {
            for (uint32_t x = 0; x < next.width; x++)
            {
                // Clockwise: the source's left column, bottom up, becomes the top row.
                memcpy(&next.pixels[((size_t)y * next.width + x) * next.channels], out.At(y, out.height - 1 - x),
                       next.channels);
            }
        }
        out = next;
    }
    return out;
}

// A JPEG whose EXIF orientation ImageMagick sets. ImageMagick only updates
// an orientation tag that is already there, so the seed gets a minimal EXIF
// block first.
inline std::string MakeExifSeed(const ScratchFolder& folder)
{
    std::string plain = folder.File("plain.jpg");
    // Distinct corners and an odd size so every turn and mirror shows.
    EXPECT_TRUE(RunShell("convert -seed 11 -size 7x4 plasma: -fill red -draw 'point 0,0' -fill blue "
                    "-draw 'point 6,0' -quality 100 '" + plain + "'"));
    std::vector<uint8_t> jpeg = ReadFile(plain);
    const uint8_t exif[] = {0xFF, 0xE1, 0x00, 0x22, 'E', 'x', 'i', 'f', 0, 0,
                            'I', 'I', 42, 0, 8, 0, 0, 0,           // TIFF header, directory at 8
                            1, 0,                                 // one entry
                            0x12, 0x01, 3, 0, 1, 0, 0, 0, 1, 0, 0, 0, // orientation SHORT 1
                            0, 0, 0, 0};                          // no next directory
    jpeg.insert(jpeg.begin() + 2, exif, exif + sizeof(exif));
    std::string seed = folder.File("seed.jpg");
    EXPECT_TRUE(WriteFile(seed, jpeg));
    return seed;
}

} // namespace ImageFilePixels

#endif // KEL_TESTS_DISPLAY_TEXTURES_IMAGEFILEPIXELS_H
