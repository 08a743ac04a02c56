// Pictures in every format the platform reads, made by ImageMagick (and
// libheif's encoder, for HEIC with alpha) at test time, decode to the
// pixels of the picture they were made from, or to ImageMagick's own decode
// of a lossy file. Every file is named as something else, so the format is
// always found from its first bytes.
#include "tests/Display/Textures/ImageFilePixels.h"

#include "platform/ios/AppleImageFileBitmap.h"
#include "platform/ios/HostStandIn.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace Kel;
using namespace BitmapTest;
using namespace ImageFilePixels;

namespace {

typedef DeviceOrientation D;

// An odd-sized picture with opaque, half-transparent and fully transparent
// columns over a plasma, so that a swapped channel, a row read from the
// wrong end or a lost alpha all show.
const char* const kPattern = "-seed 7 -size 13x7 plasma: -alpha set -channel A -fx 'i<5?1:(i<9?0.5:0)' +channel";
const char* const kOpaquePattern = "-seed 7 -size 13x7 plasma: -alpha off";
// Flat blocks of 8 x 8 pixels, which lossy coders keep within a few levels.
const char* const kBlocks = "-size 8x8 xc:'rgb(230,40,30)' xc:'rgb(20,180,60)' xc:'rgb(40,60,220)' +append "
                            "\\( -size 8x8 xc:'rgb(250,230,40)' xc:white xc:'rgb(10,10,10)' +append \\) -append "
                            "-alpha off";

class ImageFormatsTest : public ImageFileFixture
{
protected:
    // Runs command with the file's path after it (convert's output, or a
    // FORMAT: prefix ending the command), then names the file decoy: what
    // it is must come from its bytes.
    std::string Make(const std::string& name, const std::string& command, const std::string& decoy = ".png")
    {
        std::string path = folder.File(name);
        const bool prefixed = !command.empty() && ':' == command.back();
        EXPECT_TRUE(RunShell(command + (prefixed ? "'" : " '") + path + "'")) << command;
        std::string named = path + decoy;
        EXPECT_EQ(0, rename(path.c_str(), named.c_str())) << name;
        return named;
    }

    // A PNG of the picture made by arguments (the reference of the lossless
    // cases and the source of the HEIC encoder).
    std::string Source(const std::string& name, const std::string& arguments)
    {
        std::string path = folder.File(name + ".source.png");
        EXPECT_TRUE(RunShell("convert " + arguments + " -depth 8 PNG:'" + path + "'"));
        return path;
    }
};

struct FormatCase
{
    const char* name;
    const char* picture;  // convert's arguments for the picture
    const char* encoding; // convert's arguments that write it, or a heif-enc command
    bool lossless;        // compared with the picture itself, else with ImageMagick's decode of the file
    int tolerance;
};

TEST_F(ImageFormatsTest, EveryFormatDecodesToItsPicture)
{
    const FormatCase cases[] = {
        {"png named as something else", kPattern, "PNG32:", true, 0},
        {"jpeg named as something else", kOpaquePattern, "-quality 95 JPEG:", false, 2},
        {"gif", "-seed 7 -size 13x7 plasma: -colors 32 -alpha set -channel A -fx 'i<5?1:0' +channel", "GIF:", true, 0},
        {"gif interlaced", "-seed 3 -size 11x9 plasma: -colors 16", "-interlace GIF GIF:", true, 0},
        {"gif87a without transparency", "-seed 4 -size 9x4 plasma: -colors 8", "GIF87:", true, 0},
        {"bmp 32-bit with an alpha mask", kPattern, "BMP:", true, 0},
        {"bmp 32-bit, alpha in the fourth byte", kPattern, "-define bmp3:alpha=true BMP3:", true, 0},
        {"bmp 24-bit", kOpaquePattern, "BMP3:", true, 0},
        {"bmp 16-bit 565", "-size 13x7 gradient:'rgb(0,0,0)-rgb(248,252,248)' -alpha off",
         "-define bmp:subtype=RGB565 BMP:", false, 1},
        {"bmp 8-bit table", "-seed 2 -size 13x7 plasma: -colors 100 -alpha off", "-type Palette BMP3:", true, 0},
        {"bmp 8-bit run lengths", "-size 13x7 xc:red -fill blue -draw 'rectangle 3,1 8,4' -alpha off",
         "-type Palette -compress RLE BMP3:", true, 0},
        {"bmp 4-bit table", "-seed 2 -size 13x7 plasma: -colors 12 -alpha off", "-type Palette BMP3:", true, 0},
        {"bmp 1-bit", "-size 13x7 pattern:checkerboard -monochrome", "BMP3:", true, 0},
        {"tiff with unassociated alpha", kPattern, "-define tiff:alpha=unassociated TIFF:", true, 1},
        {"tiff with associated alpha", kPattern, "-define tiff:alpha=associated TIFF:", true, 1},
        {"tiff lzw, tiled", kPattern, "-compress LZW -define tiff:tile-geometry=16x16 TIFF:", true, 1},
        {"tiff deflate, planes apart", kOpaquePattern, "-compress Zip -interlace Plane TIFF:", true, 0},
        {"tiff table", "-seed 2 -size 13x7 plasma: -colors 20 -alpha off", "-type Palette TIFF:", true, 0},
        {"tiff grey", "-size 13x7 gradient: -colorspace Gray -alpha off", "TIFF:", true, 0},
        {"tiff 16-bit", kPattern, "-depth 16 TIFF:", true, 1},
        {"tiff cmyk", kOpaquePattern, "-colorspace CMYK TIFF:", false, 1},
        // ImageMagick misreads JPEG in TIFF: the picture itself is the reference,
        // within JPEG's own loss.
        {"tiff jpeg", kOpaquePattern, "-compress JPEG -quality 95 TIFF:", true, 8},
        {"webp lossless with alpha", kPattern, "-define webp:lossless=true WEBP:", true, 0},
        {"webp lossy", kOpaquePattern, "-quality 90 WEBP:", false, 2},
        {"webp lossy with alpha", kPattern, "-quality 90 -define webp:alpha-quality=100 WEBP:", false, 2},
        {"heic lossless with alpha", kPattern, "heif-enc -L -p chroma=444 --matrix_coefficients=0", true, 1},
        {"heic lossy", kBlocks, "-quality 90 HEIC:", false, 2},
        {"avif lossy", kBlocks, "-quality 90 AVIF:", false, 2},
    };
    for (const FormatCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string name = std::string("case") + std::to_string(&c - cases);
        std::string source = Source(name, c.picture);
        std::string path;
        if (0 == strncmp(c.encoding, "heif-enc", 8))
        {
            // The encoder takes the alpha of 8-bit RGBA PNGs only.
            std::string rgba = folder.File(name + ".rgba.png");
            EXPECT_TRUE(RunShell("convert '" + source + "' PNG32:'" + rgba + "'"));
            path = Make(name, std::string(c.encoding) + " '" + rgba + "' -o", ".jpg");
        }
        else
        {
            path = Make(name, "convert '" + source + "' " + c.encoding);
        }
        AppleImageFileBitmap bitmap(path.c_str(), false);
        ASSERT_TRUE(bitmap.HasImage());
        EXPECT_EQ(PlatformBitmap::kImageRGBA, bitmap.GetFormat());
        EXPECT_EQ(D::kPortrait, bitmap.GetOrientation());
        Image expected = Premultiplied(c.lossless ? Reference(source) : Reference(path, "-colorspace sRGB"));
        Image actual = Decoded(bitmap);
        int difference = MaxDifference(expected, actual);
        EXPECT_GE(difference, 0) << "size " << actual.width << "x" << actual.height;
        EXPECT_LE(difference, c.tolerance);
    }
}

TEST_F(ImageFormatsTest, AnimationsShowTheirFirstFrame)
{
    // A first frame smaller than the screen, placed on it at (2, 1), with a
    // transparent pixel of its own; the second frame covers everything.
    std::string gif = Make("animated", "convert \\( -size 3x2 xc:red -alpha set -fill none -draw 'color 1,1 point' "
                                       "-repage 6x4+2+1 \\) \\( -size 6x4 xc:blue -repage 6x4+0+0 \\) -loop 0 GIF:",
                           ".webp");
    std::string webp = Make("animated", "convert \\( -size 6x4 xc:none -fill red -draw 'rectangle 2,1 4,2' "
                                        "-fill none -draw 'color 3,2 point' \\) -size 6x4 xc:blue -loop 0 "
                                        "-define webp:lossless=true WEBP:",
                            ".gif");
    for (const std::string& path : {gif, webp})
    {
        SCOPED_TRACE(path);
        AppleImageFileBitmap bitmap(path.c_str(), false);
        ASSERT_TRUE(bitmap.HasImage());
        Image frame = Decoded(bitmap);
        ASSERT_EQ(6u, frame.width);
        ASSERT_EQ(4u, frame.height);
        for (uint32_t y = 0; y < 4; y++)
        {
            for (uint32_t x = 0; x < 6; x++)
            {
                const bool red = x >= 2 && x <= 4 && y >= 1 && y <= 2 && !(x == 3 && y == 2);
                const uint8_t* p = frame.At(x, y);
                EXPECT_EQ(red ? 255 : 0, p[0]) << x << "," << y;
                EXPECT_EQ(0, p[2]) << x << "," << y;
                EXPECT_EQ(red ? 255 : 0, p[3]) << x << "," << y;
            }
        }
    }
}

TEST_F(ImageFormatsTest, OrientationTagsTurnTiffAndWebPAsJpegs)
{
    const char* kNames[9] = {"", "TopLeft", "TopRight", "BottomRight", "BottomLeft",
                             "LeftTop", "RightTop", "RightBottom", "LeftBottom"};
    const PlatformBitmap::Orientation kReported[9] = {
        D::kPortrait, D::kPortrait, D::kPortrait, D::kPortraitUpsideDown, D::kPortraitUpsideDown,
        D::kUnknown, D::kUnknown, D::kLandscapeRight, D::kLandscapeRight};

    std::string seed = MakeExifSeed(folder);
    std::string lossless = folder.File("seed.png");
    ASSERT_TRUE(RunShell("convert '" + seed + "' '" + lossless + "'"));
    for (int exif = 1; exif <= 8; exif++)
    {
        // TIFF's own tag; a WebP's EXIF chunk, which ImageMagick copies from
        // the JPEG it converts (but does not read back: the picture shown
        // upright is the JPEG's).
        std::string orient = std::string(" -orient ") + kNames[exif];
        const std::pair<std::string, std::string> files[] = {
            {Make("tiff" + std::to_string(exif), "convert '" + lossless + "'" + orient + " TIFF:"), lossless},
            {Make("webp" + std::to_string(exif), "convert '" + seed + "'" + orient +
                                                     " -define webp:lossless=true WEBP:"),
             seed},
        };
        for (const auto& file : files)
        {
            const std::string& path = file.first;
            SCOPED_TRACE(path + ", orientation " + std::to_string(exif));
            Image upright = Reference(file.second, (orient + " -auto-orient").c_str());

            AppleImageFileBitmap turned(path.c_str(), false);
            EXPECT_EQ(kReported[exif], turned.GetOrientation());
            turned.SetProperty(PlatformBitmap::kIsBitsUpright, true);
            int difference = MaxDifference(upright, Decoded(turned));
            EXPECT_GE(difference, 0);
            EXPECT_LE(difference, 1);

            AppleImageFileBitmap stored(path.c_str(), false);
            Image pixels = Decoded(stored);
            EXPECT_EQ(7u, pixels.width);
            difference = MaxDifference(upright, Turned(pixels, stored.GetUprightRotation()));
            EXPECT_GE(difference, 0);
            EXPECT_LE(difference, 1);
        }
    }
}

TEST_F(ImageFormatsTest, LargePicturesOfEveryFormatShrinkAlike)
{
    // A 64 x 64 screen: a 200 x 100 picture is drawn at 0.32, as a PNG is.
    HostStandIn::SetMainScreenPixelSize(64, 64);
    const std::pair<const char*, int> cases[] = {
        {"PNG24:", 0}, {"GIF:", 0}, {"BMP3:", 0}, {"TIFF:", 0}, {"WEBP:", 3}, {"HEIC:", 3},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.first);
        std::string path = Make(std::string("large") + std::to_string(&c - cases),
                                std::string("convert -size 200x100 xc:'rgb(10,200,30)' -quality 95 ") + c.first);
        AppleImageFileBitmap bitmap(path.c_str(), false);
        EXPECT_TRUE(bitmap.WasScaled());
        EXPECT_FLOAT_EQ(0.32f, bitmap.GetScale());
        Image pixels = Decoded(bitmap);
        ASSERT_EQ(64u, pixels.width);
        ASSERT_EQ(32u, pixels.height);
        int worst = 0;
        const int expected[4] = {10, 200, 30, 255};
        for (size_t i = 0; i < pixels.pixels.size(); i++)
        {
            worst = std::max(worst, std::abs(pixels.pixels[i] - expected[i % 4]));
        }
        EXPECT_LE(worst, c.second);
    }
}

TEST_F(ImageFormatsTest, MasksOfEveryFormatAreGrey)
{
    const char* const formats[] = {"GIF:", "BMP3:", "TIFF:", "-define webp:lossless=true WEBP:"};
    for (const char* format : formats)
    {
        SCOPED_TRACE(format);
        std::string path = Make("mask", std::string("convert -size 8x4 gradient:white-black -colors 4 ") + format);
        AppleImageFileBitmap mask(path.c_str(), true);
        EXPECT_EQ(PlatformBitmap::kMask, mask.GetFormat());
        EXPECT_EQ(0, MaxDifference(Reference(path, "", true), Decoded(mask)));
    }
}

} // namespace
