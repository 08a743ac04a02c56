// Image files made by ImageMagick decode to the pixels ImageMagick itself
// decodes from them (premultiplied, as the platform's bitmaps hold them).
#include "tests/Display/Textures/ImageFilePixels.h"

#include "Core/Log.h"
#include "tests/Support/CaptureStdout.h"
#include "platform/ios/AppleImageFileBitmap.h"
#include "platform/ios/AppleUIImageBitmap.h"
#include "platform/ios/HostStandIn.h"
#include "platform/ios/kit/KitImage.h"
#include "platform/ios/kit/KitPixelOps.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace Kel;
using namespace BitmapTest;
using namespace ImageFilePixels;

namespace {

// Short alias for DeviceOrientation, used in the tables of expected orientations below.
typedef DeviceOrientation D;

// Adds one helper to the shared fixture: writing a test image with convert into the scratch
// folder, which SetUp has checked exists and TearDown resets the host around.
class ImageFileBitmapTest : public ImageFileFixture
{
protected:
    // Runs "convert <arguments> '<path>'" and returns the path even when convert fails. That
    // failure is only a non-fatal expectation, so a caller goes on and fails later, at HasImage or
    // the size check.
    std::string Make(const std::string& name, const std::string& arguments)
    {
        std::string path = folder.File(name);
        // A trailing "FORMAT:" prefixes the output file name.
        size_t word = arguments.rfind(' ');
        // Prefixed only when the last word starts with "PNG" and the arguments end in ':'. For
        // example, "... plasma: PNG24:" writes PNG24:'path' with no space, so the shell hands
        // convert "PNG24:/…/rgb.png". An ending like "gradient:" alone is not a prefix.
        bool prefixed = !arguments.empty() && ':' == arguments.back()
                        && 0 == arguments.compare(word == std::string::npos ? 0 : word + 1, 3, "PNG");
        EXPECT_TRUE(RunShell("convert " + arguments + (prefixed ? "'" : " '") + path + "'")) << arguments;
        return path;
    }
};

// Each PNG colour type, depth and interlacing must decode to ImageMagick's pixels, premultiplied
// to match the bitmap.
TEST_F(ImageFileBitmapTest, PngKindsDecodeToImageMagicksPixels)
{
    struct Case
    {
        const char* name;
        const char* arguments; // the output file name follows
        int tolerance;
    };
    // Odd sizes throughout; an alpha ramp where the kind has alpha.
    const Case cases[] = {
        {"rgba.png", "-seed 7 -size 13x7 plasma: -alpha set -channel A -fx '(i+2*j)/(w+2*h)' +channel PNG32:", 0},
        {"rgb.png", "-seed 3 -size 17x9 plasma: PNG24:", 0},
        {"palette.png", "-seed 4 -size 11x5 plasma: -alpha set -channel A -fx 'i<3?0:1' +channel PNG8:", 0},
        {"grey.png", "-size 5x11 gradient: -define png:color-type=0 -define png:bit-depth=8 ", 0},
        {"greyalpha.png",
         "-size 9x3 gradient: -alpha set -channel A -fx 'i/w' +channel -depth 8 -define png:color-type=4 ", 0},
        {"bilevel.png", "-size 7x7 pattern:checkerboard -monochrome -define png:bit-depth=1 "
                        "-define png:color-type=0 ",
         0},
        {"deep.png", "-seed 9 -size 15x3 plasma: -alpha set -channel A -fx 'j/h' +channel -depth 16 PNG64:", 1},
        {"interlaced.png", "-seed 2 -size 19x13 plasma: -interlace PNG PNG32:", 0},
    };
    for (const Case& c : cases)
    {
        std::string path = Make(c.name, c.arguments);
        // The second argument false asks for a colour bitmap; the mask test below passes true and
        // gets kMask.
        AppleImageFileBitmap bitmap(path.c_str(), false);
        ASSERT_TRUE(bitmap.HasImage()) << c.name;
        // Small files under the fixture's reset host (no screen size, limit 4096) must come back
        // as RGBA, premultiplied, upright and unscaled.
        EXPECT_EQ(PlatformBitmap::kImageRGBA, bitmap.GetFormat());
        EXPECT_TRUE(bitmap.IsProperty(PlatformBitmap::kIsPremultiplied));
        EXPECT_EQ(D::kPortrait, bitmap.GetOrientation());
        EXPECT_FALSE(bitmap.WasScaled());
        // Premultiplying rounds to nearest. For example, c = 255 and a = 128 gives (65280 + 255) /
        // 510 = 128.
        Image expected = Premultiplied(Reference(path));
        Image actual = Decoded(bitmap);
        int difference = MaxDifference(expected, actual);
        // MaxDifference gives -1 on any size mismatch, so this check reports a wrong size
        // separately, with the decoded size in the message.
        EXPECT_GE(difference, 0) << c.name << " size " << actual.width << "x" << actual.height;
        // Only the 16-bit file may differ, by 1, where reduction to 8 bits can round either way.
        EXPECT_LE(difference, c.tolerance) << c.name;
    }
}

// The JPEGs have no alpha, so the reference needs no premultiplying. Up to 2 per byte is allowed
// between the two decoders.
TEST_F(ImageFileBitmapTest, JpegKindsDecodeWithinASmallTolerance)
{
    const std::pair<const char*, const char*> cases[] = {
        {"colour.jpg", "-seed 5 -size 21x13 plasma: -quality 92"},
        {"subsampled.jpg", "-seed 6 -size 33x17 plasma: -quality 75 -sampling-factor 2x2"},
        {"grey.jpg", "-seed 8 -size 9x9 plasma: -colorspace Gray"},
        {"cmyk.jpg", "-seed 1 -size 10x6 plasma: -colorspace CMYK -quality 95"},
    };
    for (const auto& c : cases)
    {
        std::string path = Make(c.first, c.second);
        AppleImageFileBitmap bitmap(path.c_str(), false);
        ASSERT_TRUE(bitmap.HasImage()) << c.first;
        // The sRGB conversion makes the grey and CMYK files compare as RGB, like the bitmap's
        // pixels.
        Image expected = Reference(path, "-colorspace sRGB");
        Image actual = Decoded(bitmap);
        int difference = MaxDifference(expected, actual);
        EXPECT_GE(difference, 0) << c.first;
        EXPECT_LE(difference, 2) << c.first;
    }
}

TEST_F(ImageFileBitmapTest, ExifOrientationsShowAsImageMagickShowsThem)
{
    // Index 0 is unused, so each array is indexed by the EXIF value itself, 1 to 8.
    const char* kNames[9] = {"", "TopLeft", "TopRight", "BottomRight", "BottomLeft",
                             "LeftTop", "RightTop", "RightBottom", "LeftBottom"};
    const PlatformBitmap::Orientation kReported[9] = {
        D::kPortrait, D::kPortrait, D::kPortrait, D::kPortraitUpsideDown, D::kPortraitUpsideDown,
        D::kUnknown, D::kUnknown, D::kLandscapeRight, D::kLandscapeRight};

    // The seed already carries an orientation tag, which convert's -orient can then rewrite.
    std::string seed = MakeExifSeed(folder);
    for (int exif = 1; exif <= 8; exif++)
    {
        std::string path = folder.File(std::string("exif") + std::to_string(exif) + ".jpg");
        ASSERT_TRUE(RunShell("convert '" + seed + "' -orient " + kNames[exif] + " -quality 100 '" + path + "'"));
        std::vector<uint8_t> bytes = ReadFile(path);
        // Confirms the tag was really written before any decode is judged.
        EXPECT_EQ(exif, KitImage::ParseJpegOrientation(bytes.data(), bytes.size()));
        Image upright = Reference(path, "-auto-orient");

        // Turned upright while decoding.
        AppleImageFileBitmap turned(path.c_str(), false);
        EXPECT_EQ(kReported[exif], turned.GetOrientation()) << exif;
        // For values 5 to 8 the upright size is the stored 7 x 4 turned to 4 x 7.
        EXPECT_EQ(upright.width, turned.UprightWidth()) << exif;
        EXPECT_EQ(upright.height, turned.UprightHeight()) << exif;
        // With kIsBitsUpright set, decoding itself turns the pixels, so no rotation is left for
        // the texture layer.
        turned.SetProperty(PlatformBitmap::kIsBitsUpright, true);
        EXPECT_EQ(0, turned.GetUprightRotation());
        int difference = MaxDifference(upright, Decoded(turned));
        EXPECT_GE(difference, 0) << "EXIF " << exif;
        EXPECT_LE(difference, 2) << "EXIF " << exif;

        // Kept as stored, for the texture layer to turn.
        AppleImageFileBitmap stored(path.c_str(), false);
        Image pixels = Decoded(stored);
        EXPECT_EQ(7u, pixels.width) << exif;
        EXPECT_EQ(4u, pixels.height) << exif;
        difference = MaxDifference(upright, Turned(pixels, stored.GetUprightRotation()));
        EXPECT_GE(difference, 0) << "EXIF " << exif << " stored";
        EXPECT_LE(difference, 2) << "EXIF " << exif << " stored";
    }
}

TEST_F(ImageFileBitmapTest, ExifParsingRefusesDamagedData)
{
    // A well-formed big-endian block, for which the parser must report 6.
    const uint8_t bigEndian[] = {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, 6, 0, 0};
    EXPECT_EQ(6, KitImage::ParseTiffOrientation(bigEndian, sizeof(bigEndian)));
    // Dropping the last four bytes cuts the entry short, and the parser returns 0 rather than
    // reading past the end.
    EXPECT_EQ(0, KitImage::ParseTiffOrientation(bigEndian, sizeof(bigEndian) - 4)); // entry cut short
    const uint8_t outOfRange[] = {'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0, 9, 0, 0, 0};
    // A stored value of 9 is not an orientation, so it yields 0.
    EXPECT_EQ(0, KitImage::ParseTiffOrientation(outOfRange, sizeof(outOfRange)));
    const uint8_t badOffset[] = {'I', 'I', 42, 0, 0xFF, 0xFF, 0, 0};
    // The directory offset points past the data.
    EXPECT_EQ(0, KitImage::ParseTiffOrientation(badOffset, sizeof(badOffset)));
    // A null pointer with a nonzero size must give 0, not a crash.
    EXPECT_EQ(0, KitImage::ParseTiffOrientation(nullptr, 100));

    // A marker length that runs past the end of the file.
    const uint8_t jpeg[] = {0xFF, 0xD8, 0xFF, 0xE1, 0x40, 0x00, 'E', 'x', 'i', 'f', 0, 0};
    // The APP1 length bytes claim far more than the 12 bytes given.
    EXPECT_EQ(0, KitImage::ParseJpegOrientation(jpeg, sizeof(jpeg)));
}

// For all 64 pairs of EXIF values, applying one turn and then another must equal applying their
// composition once.
TEST_F(ImageFileBitmapTest, TurnsComposeAsAppliedOneAfterTheOther)
{
    const uint32_t w = 3, h = 2;
    // Six distinct one-byte pixels, so any misplaced pixel changes the bytes compared.
    const uint8_t source[w * h] = {1, 2, 3, 4, 5, 6};
    for (int a = 1; a <= 8; a++)
    {
        for (int b = 1; b <= 8; b++)
        {
            KitPixelOps::Turn first = KitPixelOps::TurnForExifOrientation(a);
            KitPixelOps::Turn second = KitPixelOps::TurnForExifOrientation(b);
            uint8_t middle[w * h], twice[w * h], once[w * h];
            KitPixelOps::Apply(first, source, w, h, 1, middle);
            // A turn with swap exchanges width and height, so the second turn reads the middle
            // image as 2 x 3.
            KitPixelOps::Apply(second, middle, first.swap ? h : w, first.swap ? w : h, 1, twice);
            KitPixelOps::Apply(KitPixelOps::Compose(first, second), source, w, h, 1, once);
            EXPECT_EQ(0, memcmp(twice, once, sizeof(once))) << a << " then " << b;
        }
    }
}

TEST_F(ImageFileBitmapTest, MasksDecodeToOneGreyByte)
{
    // A plain grey PNG, white at the top row and black at the bottom.
    std::string path = Make("mask.png", "-size 6x5 gradient:white-black -depth 8 -define png:color-type=0");
    // Passing true asks for a mask: one grey byte per pixel, compared with ImageMagick's grey
    // output.
    AppleImageFileBitmap bitmap(path.c_str(), true);
    EXPECT_EQ(PlatformBitmap::kMask, bitmap.GetFormat());
    EXPECT_EQ(0, MaxDifference(Reference(path, "", true), Decoded(bitmap)));
    // With threshold 128 the white top row hits and the black row 4 of 5 does not.
    EXPECT_TRUE(bitmap.HitTestAlpha(nullptr, 0, 0, 128));  // white top
    EXPECT_FALSE(bitmap.HitTestAlpha(nullptr, 0, 4, 128)); // black bottom

    // Transparent parts of a colour image mask nothing: drawn over black.
    std::string faded = Make("faded.png", "-size 4x1 xc:white -alpha set -channel A -fx 'i/(w-1)' +channel PNG32:");
    // Opaque white fading to transparent across 4 pixels. As a mask it must equal the image's
    // alpha channel within 1.
    AppleImageFileBitmap fadedMask(faded.c_str(), true);
    Image alpha = Reference(faded, "-alpha extract", true);
    EXPECT_LE(MaxDifference(alpha, Decoded(fadedMask)), 1);
}

TEST_F(ImageFileBitmapTest, UnreadableFilesGiveAnEmptyBitmap)
{
    std::string text = folder.File("notes.png");
    ASSERT_TRUE(WriteFile(text, std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o'}));
    // A missing file, a 5-byte text file named .png, and the folder itself.
    const std::string paths[] = {folder.File("missing.png"), text, folder.Path()};
    for (const std::string& path : paths)
    {
        AppleImageFileBitmap bitmap(path.c_str(), false);
        EXPECT_FALSE(bitmap.HasImage()) << path;
        EXPECT_EQ(0u, bitmap.Width());
        EXPECT_EQ(0u, bitmap.Height());
        EXPECT_EQ(0u, bitmap.UprightWidth());
        EXPECT_EQ(nullptr, bitmap.GetBits(nullptr));
        // An unreadable file must not report scaling either, whatever the host's limits.
        EXPECT_FALSE(bitmap.WasScaled());
    }
    // A null path also gives no pixels.
    AppleImageFileBitmap none(nullptr, false);
    EXPECT_EQ(nullptr, none.GetBits(nullptr));
}

TEST_F(ImageFileBitmapTest, TruncatedFilesDecodeWhatIsThere)
{
    const std::pair<const char*, const char*> cases[] = {
        {"cut.png", "-seed 1 -size 64x64 plasma: PNG32:"},
        {"cut.jpg", "-seed 1 -size 64x64 plasma: -quality 90"},
    };
    for (const auto& c : cases)
    {
        std::string path = Make(c.first, c.second);
        Image whole = Premultiplied(Reference(path));
        std::vector<uint8_t> bytes = ReadFile(path);
        // Keeps two thirds of the file.
        bytes.resize(bytes.size() * 2 / 3);
        ASSERT_TRUE(WriteFile(path, bytes));

        AppleImageFileBitmap bitmap(path.c_str(), false);
        ASSERT_TRUE(bitmap.HasImage()) << c.first;
        Image cut = Decoded(bitmap);
        // The header survives the cut, so the full 64 x 64 is still reported.
        ASSERT_EQ(64u, cut.width) << c.first;
        ASSERT_EQ(64u, cut.height) << c.first;
        // The rows before the cut are the file's own.
        const size_t rows = 8 * 64 * 4;
        int worst = 0;
        for (size_t i = 0; i < rows; i++)
        {
            worst = std::max(worst, std::abs((int)cut.pixels[i] - (int)whole.pixels[i]));
        }
        EXPECT_LE(worst, 2) << c.first;
    }
}

// A 4000 x 3000 image shrinks to fit the screen box the comment describes. The height limits it:
// scale = 2048/3000, and 4000 × 0.683 = 2730.67 truncates to 2730 wide.
TEST_F(ImageFileBitmapTest, LargeImagesShrinkToTheScreenOrTheTextureLimit)
{
    std::string path = Make("photo.png", "-size 4000x3000 xc:'rgb(10,200,30)' PNG24:");
    HostStandIn::SetMainScreenPixelSize(1170, 2532); // a 2048 x 4096 box, turned to lie like the image

    AppleImageFileBitmap photo(path.c_str(), false);
    EXPECT_TRUE(photo.WasScaled());
    EXPECT_FLOAT_EQ(2048.f / 3000.f, photo.GetScale());
    EXPECT_EQ(2730u, photo.Width());
    EXPECT_EQ(2048u, photo.Height());
    const uint8_t* bits = photo.GetBits(nullptr);
    ASSERT_NE(nullptr, bits);
    // The last pixel of the whole scaled buffer must hold the fill colour, showing every row was
    // written. Being opaque, premultiplying leaves it unchanged.
    const uint8_t* last = bits + ((size_t)2730 * 2048 - 1) * 4;
    EXPECT_EQ(10, last[0]);
    EXPECT_EQ(200, last[1]);
    EXPECT_EQ(30, last[2]);
    EXPECT_EQ(255, last[3]);

    // Full resolution: within the texture limit nothing shrinks, and the
    // pixels decoded at the smaller size are not served for the larger one.
    photo.SetProperty(PlatformBitmap::kIsFullResolution, true);
    EXPECT_FALSE(photo.WasScaled());
    EXPECT_EQ(4000u, photo.Width());
    bits = photo.GetBits(nullptr);
    ASSERT_NE(nullptr, bits);
    EXPECT_EQ(200, bits[((size_t)4000 * 3000 - 1) * 4 + 1]);
    photo.FreeBits();

    HostStandIn::SetMaxTextureSize(2048);
    // The log goes to standard output only while it is captured, then the sink goes back to
    // undecided.
    Kel_LogSetSink(kKel_LogSinkStandardOutput);
    CaptureStdout capture;
    AppleImageFileBitmap limited(path.c_str(), false);
    limited.SetProperty(PlatformBitmap::kIsFullResolution, true);
    std::string log = capture.Finish();
    Kel_LogSetSink(kKel_LogSinkUndecided);
    // Under a limit of 2048 the longer side sets the scale: 2048/4000 = 0.512, and 3000 × 0.512 =
    // 1536.
    EXPECT_FLOAT_EQ(0.512f, limited.GetScale());
    EXPECT_EQ(2048u, limited.Width());
    EXPECT_EQ(1536u, limited.Height());
    EXPECT_NE(std::string::npos,
              log.find("WARNING: Image size (4000,3000) exceeds max texture dimension (2048). Image will be resized to fit."))
        << log;
    // Equal first and last positions mean exactly one warning was logged.
    EXPECT_EQ(log.find("WARNING"), log.rfind("WARNING")) << log;
}

TEST_F(ImageFileBitmapTest, ShrinkingAveragesAreas)
{
    // A one-pixel checkerboard halves to even grey; a 2 x 2 block pattern
    // halves to its blocks exactly.
    std::string checker = Make("checker.png", "-size 8x8 pattern:gray50 -define png:color-type=2");
    // A 4 x 4 screen halves the 8 x 8 checkerboard. The screen size stays set for the second image
    // below.
    HostStandIn::SetMainScreenPixelSize(4, 4);
    AppleImageFileBitmap half(checker.c_str(), false);
    EXPECT_EQ(4u, half.Width());
    Image pixels = Decoded(half);
    for (size_t i = 0; i < pixels.pixels.size(); i += 4)
    {
        // Each output pixel averages two black and two white pixels: 127.5, within 1.
        EXPECT_NEAR(127.5, pixels.pixels[i], 1.0) << i;
        EXPECT_EQ(255, pixels.pixels[i + 3]);
    }

    // A 2 x 2 diagonal scaled 400% gives 8 x 8 with 4 x 4 blocks. Halving it leaves 2 x 2 blocks,
    // so the top-left and the next diagonal pixel stay white.
    std::string blocks = Make("blocks.png", "-size 2x2 xc:black -fill white -draw 'point 0,0' -draw 'point 1,1' "
                                            "-scale 400% -define png:color-type=2");
    AppleImageFileBitmap quarter(blocks.c_str(), false);
    Image small = Decoded(quarter);
    ASSERT_EQ(4u, small.width);
    EXPECT_EQ(255, small.At(0, 0)[0]);
    EXPECT_EQ(255, small.At(1, 1)[0]);
    EXPECT_EQ(0, small.At(2, 0)[0]);
    EXPECT_EQ(0, small.At(0, 3)[0]);
}

// In-memory images carry an orientation instead of EXIF; the same rules for turning must hold.
TEST_F(ImageFileBitmapTest, InMemoryImagesTurnByTheirOrientation)
{
    // 3 x 2 pixels with ids in red, straight alpha.
    uint8_t rgba[3 * 2 * 4];
    for (int i = 0; i < 6; i++)
    {
        rgba[i * 4 + 0] = (uint8_t)(10 * (i + 1));
        rgba[i * 4 + 1] = 0;
        rgba[i * 4 + 2] = 0;
        rgba[i * 4 + 3] = 255;
    }
    std::shared_ptr<KitImage> image = KitImage::CreateWithPixels(3, 2, rgba);
    ASSERT_NE(nullptr, image);

    struct Case
    {
        int imageOrientation;
        PlatformBitmap::Orientation reported;
        uint32_t uprightWidth;
        uint8_t upright[6]; // red ids, rows of the upright picture
    };
    // For example, kRight is a clockwise turn: the stored left column 10 over 40, read bottom up,
    // becomes the top row 40 10, so the image is 2 wide. An orientation of 12 is treated as up.
    const Case cases[] = {
        {KitUIImage::kUp, D::kPortrait, 3, {10, 20, 30, 40, 50, 60}},
        {KitUIImage::kDown, D::kPortraitUpsideDown, 3, {60, 50, 40, 30, 20, 10}},
        {KitUIImage::kRight, D::kUnknown, 2, {40, 10, 50, 20, 60, 30}},
        {KitUIImage::kLeft, D::kLandscapeRight, 2, {30, 60, 20, 50, 10, 40}},
        {KitUIImage::kUpMirrored, D::kPortrait, 3, {30, 20, 10, 60, 50, 40}},
        {KitUIImage::kLeftMirrored, D::kLandscapeRight, 2, {10, 40, 20, 50, 30, 60}},
        {12, D::kPortrait, 3, {10, 20, 30, 40, 50, 60}},
    };
    for (const Case& c : cases)
    {
        AppleUIImageBitmap bitmap(KitUIImage{image, c.imageOrientation}, false);
        EXPECT_EQ(c.reported, bitmap.GetOrientation()) << c.imageOrientation;
        EXPECT_EQ(c.uprightWidth, bitmap.UprightWidth()) << c.imageOrientation;

        Image stored = Decoded(bitmap);
        // The stored pixels turned by the reported rotation must equal what decoding upright
        // gives, mirrored cases included.
        Image shown = Turned(stored, bitmap.GetUprightRotation());
        bitmap.SetProperty(PlatformBitmap::kIsBitsUpright, true);
        Image upright = Decoded(bitmap);
        ASSERT_EQ(c.uprightWidth, upright.width) << c.imageOrientation;
        EXPECT_EQ(0, MaxDifference(shown, upright)) << c.imageOrientation;
        for (int i = 0; i < 6; i++)
        {
            EXPECT_EQ(c.upright[i], upright.pixels[i * 4]) << c.imageOrientation << " pixel " << i;
        }
    }
}

} // namespace
