// Image files made by ImageMagick, decoded by the platform's bitmaps and
// drawn through their textures on a real headless GL context, come out
// pixel for pixel as ImageMagick decodes them (premultiplied): no channel
// swap, no flip, no shifted rows, whatever the size, channels or EXIF
// orientation. Bitmaps in the other byte orders draw the same picture.
#include "tests/Support/BitmapTestSupport.h"
#include "tests/Renderer/GL/Replay/GLRenderFixture.h"

#include "Display/Textures/BufferBitmap.h"
#include "Display/Textures/PlatformBitmapTexture.h"
#include "Renderer/RenderTypes.h"
#include "platform/ios/AppleImageFileBitmap.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace Kel;
using namespace BitmapTest;
using KelTest::GLRenderTest;
using KelTest::RGBA8;

namespace {

const int kX = 5; // where images are drawn
const int kY = 3;

struct Image
{
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba; // premultiplied, top row first

    RGBA8 At(uint32_t x, uint32_t y) const
    {
        const uint8_t* p = &rgba[((size_t)y * width + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
};

// ImageMagick's own decode, premultiplied with rounding.
Image Reference(const std::string& file, const std::string& options = "")
{
    Image image;
    std::string size = Text(Output("convert '" + file + "' " + options + " -format '%w %h' info:"));
    if (2 != sscanf(size.c_str(), "%u %u", &image.width, &image.height))
    {
        ADD_FAILURE() << "convert could not read " << file;
        return image;
    }
    image.rgba = Output("convert '" + file + "' " + options + " -colorspace sRGB -depth 8 rgba:-");
    EXPECT_EQ((size_t)image.width * image.height * 4, image.rgba.size()) << file;
    for (size_t i = 0; i + 3 < image.rgba.size(); i += 4)
    {
        unsigned alpha = image.rgba[i + 3];
        for (int c = 0; c < 3; c++)
        {
            image.rgba[i + c] = (uint8_t)((image.rgba[i + c] * alpha * 2 + 255) / 510);
        }
    }
    return image;
}

// A JPEG with an EXIF orientation tag: ImageMagick only rewrites a tag that
// is already there, so a minimal EXIF block goes in first.
bool MakeExifJpeg(const ScratchFolder& folder, const std::string& orientation, const std::string& path)
{
    std::string plain = folder.File("exif-plain.jpg");
    if (!RunShell("convert -seed 11 -size 7x4 plasma: -fill red -draw 'point 0,0' -fill blue "
                  "-draw 'point 6,0' -quality 100 '" + plain + "'"))
    {
        return false;
    }
    std::vector<uint8_t> jpeg = ReadFile(plain);
    const uint8_t exif[] = {0xFF, 0xE1, 0x00, 0x22, 'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0,
                            1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
    jpeg.insert(jpeg.begin() + 2, exif, exif + sizeof(exif));
    std::string seed = folder.File("exif-seed.jpg");
    return WriteFile(seed, jpeg) &&
           RunShell("convert '" + seed + "' -orient " + orientation + " -quality 100 '" + path + "'");
}

} // anonymous namespace

class ImageDrawTest : public GLRenderTest
{
protected:
    void SetUp() override
    {
        GLRenderTest::SetUp();
        if (IsSkipped())
        {
            return;
        }
        ASSERT_TRUE(HaveConvert()) << "ImageMagick's convert is needed";
    }

    // A texture over the bitmap, sampled nearest; the texture owns the
    // bitmap and the fixture owns the texture.
    PlatformBitmapTexture* TextureOver(PlatformBitmap* bitmap)
    {
        const uint8_t nearest = (uint8_t)RenderTypes::Convert(Texture::kNearest);
        bitmap->SetMagFilter(nearest);
        bitmap->SetMinFilter(nearest);
        PlatformBitmapTexture* texture = Keep(new PlatformBitmapTexture(nullptr, *bitmap));
        texture->AdoptBitmap();
        return texture;
    }

    // Draws the texture 1:1 at (kX, kY) over transparent black and compares
    // every pixel, and a frame of one pixel around it, with the reference.
    void ExpectDrawnAs(Texture* texture, const Image& expected, int tolerance, const std::string& what)
    {
        ASSERT_EQ(expected.width, texture->GetWidth()) << what;
        ASSERT_EQ(expected.height, texture->GetHeight()) << what;
        BeginFrame();
        Draw(Data(Rect(kX, kY, kX + (float)expected.width, kY + (float)expected.height), texture));
        EndFrame();
        std::vector<uint8_t> image = fContext.ReadImage();
        int worst = 0;
        std::ostringstream where;
        for (int y = kY - 1; y <= kY + (int)expected.height; y++)
        {
            for (int x = kX - 1; x <= kX + (int)expected.width; x++)
            {
                bool inside = x >= kX && y >= kY && x < kX + (int)expected.width && y < kY + (int)expected.height;
                RGBA8 want = inside ? expected.At(x - kX, y - kY) : RGBA8{0, 0, 0, 0};
                RGBA8 got = PixelAt(image, x, y);
                int d = std::max(std::max(std::abs(want.r - got.r), std::abs(want.g - got.g)),
                                 std::max(std::abs(want.b - got.b), std::abs(want.a - got.a)));
                if (d > worst)
                {
                    worst = d;
                    where.str("");
                    where << " worst at (" << x - kX << ", " << y - kY << "): want " << want << " got " << got;
                }
            }
        }
        EXPECT_LE(worst, tolerance) << what << where.str();
    }

    ScratchFolder folder;
};

TEST_F(ImageDrawTest, ImageFilesDrawAsImageMagickDecodesThem)
{
    struct Case
    {
        const char* file;
        const char* arguments; // convert arguments before the file name
        int tolerance;
    } cases[] = {
        // Odd sizes (rows not a multiple of 4 bytes in RGB), partial and
        // zero alpha, every corner different.
        {"alpha.png", "-seed 3 -size 7x5 plasma: ( -size 7x5 gradient:white-black ) -alpha off "
                      "-compose copy_opacity -composite -fill 'rgba(0,0,255,0)' -draw 'point 6,4'", 1},
        {"rgb.png", "-seed 4 -size 9x3 plasma: -fill red -draw 'point 0,0' -fill lime -draw 'point 8,0' "
                    "-fill blue -draw 'point 0,2' -type TrueColor", 1},
        {"grey.png", "-seed 5 -size 5x6 plasma: -colorspace gray -type Grayscale", 1},
        {"palette.png", "-size 6x3 xc:red -fill lime -draw 'point 1,1' -fill 'rgba(0,0,255,0.5)' "
                        "-draw 'point 5,2' -type PaletteAlpha", 1},
        {"deep.png", "-seed 6 -size 3x7 plasma: -depth 16", 1},
        {"photo.jpg", "-seed 7 -size 11x7 plasma: -quality 95", 2},
        {"grey.jpg", "-seed 8 -size 6x5 plasma: -colorspace gray -quality 100", 2},
    };
    for (const Case& c : cases)
    {
        std::string path = folder.File(c.file);
        std::string command = std::string("convert ") + c.arguments + " '" + path + "'";
        // Parentheses of ImageMagick's syntax must reach it unquoted by the shell.
        for (size_t at = 0; (at = command.find("( ", at)) != std::string::npos; at += 3)
        {
            command.replace(at, 1, "\\(");
        }
        for (size_t at = 0; (at = command.find(" )", at)) != std::string::npos; at += 3)
        {
            command.replace(at + 1, 1, "\\)");
        }
        ASSERT_TRUE(RunShell(command)) << command;
        Image expected = Reference(path);
        AppleImageFileBitmap* bitmap = new AppleImageFileBitmap(path.c_str(), false);
        ExpectDrawnAs(TextureOver(bitmap), expected, c.tolerance, c.file);
    }
}

TEST_F(ImageDrawTest, ExifTurnedJpegsDrawUprightWhenDecodedUpright)
{
    const char* kNames[] = {"TopRight", "BottomRight", "LeftTop", "RightTop", "LeftBottom"};
    for (const char* name : kNames)
    {
        std::string path = folder.File(std::string("exif-") + name + ".jpg");
        ASSERT_TRUE(MakeExifJpeg(folder, name, path)) << name;
        Image upright = Reference(path, "-auto-orient");
        AppleImageFileBitmap* bitmap = new AppleImageFileBitmap(path.c_str(), false);
        bitmap->SetProperty(PlatformBitmap::kIsBitsUpright, true);
        ExpectDrawnAs(TextureOver(bitmap), upright, 2, name);
    }
}

// The engine's own bitmaps in every four-byte order hold the same picture
// and draw the same; one-byte masks draw their coverage in red.
TEST_F(ImageDrawTest, EveryByteOrderOfABitmapDrawsTheSamePicture)
{
    Image expected;
    expected.width = 5;
    expected.height = 3;
    for (uint32_t y = 0; y < expected.height; y++)
    {
        for (uint32_t x = 0; x < expected.width; x++)
        {
            uint8_t a = (uint8_t)(255 - 40 * x - 10 * y);
            // premultiplied: no channel above alpha
            uint8_t px[4] = {(uint8_t)(a * (x + 1) / 6), (uint8_t)(a * (y + 1) / 4), (uint8_t)(a / (x + 2)), a};
            expected.rgba.insert(expected.rgba.end(), px, px + 4);
        }
    }
    struct Order
    {
        PlatformBitmap::Format format;
        int r, g, b, a; // byte positions
    } orders[] = {
        {PlatformBitmap::kRGBA, 0, 1, 2, 3},
        {PlatformBitmap::kImageRGBA, 0, 1, 2, 3},
        {PlatformBitmap::kARGB, 1, 2, 3, 0},
        {PlatformBitmap::kBGRA, 2, 1, 0, 3},
    };
    for (const Order& o : orders)
    {
        BufferBitmap* bitmap = new BufferBitmap(nullptr, expected.width, expected.height, o.format,
                                                DeviceOrientation::kPortrait);
        uint8_t* out = bitmap->WriteAccess();
        for (size_t i = 0; i < expected.rgba.size(); i += 4)
        {
            out[i + o.r] = expected.rgba[i];
            out[i + o.g] = expected.rgba[i + 1];
            out[i + o.b] = expected.rgba[i + 2];
            out[i + o.a] = expected.rgba[i + 3];
        }
        ExpectDrawnAs(TextureOver(bitmap), expected, 0, "format " + std::to_string((int)o.format));
    }

    BufferBitmap* mask = new BufferBitmap(nullptr, 3, 2, PlatformBitmap::kMask, DeviceOrientation::kPortrait);
    const uint8_t coverage[6] = {0, 60, 120, 180, 240, 255};
    memcpy(mask->WriteAccess(), coverage, 6);
    Image red;
    red.width = 3;
    red.height = 2;
    for (uint8_t c : coverage)
    {
        // A one-channel texture samples as (c, 0, 0, 1), or as (c, c, c, 1)
        // where the GL has no red textures and luminance stands in.
        const uint8_t gb = GLCapabilities::Has(GLCapabilities::kTextureRG) ? 0 : c;
        const uint8_t px[4] = {c, gb, gb, 255};
        red.rgba.insert(red.rgba.end(), px, px + 4);
    }
    ExpectDrawnAs(TextureOver(mask), red, 0, "mask");
}
