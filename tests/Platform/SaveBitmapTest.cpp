// display.save's platform half: a bitmap written as PNG or JPEG by the file
// name's ending, read back by the image decoder; the "photo album" is a
// folder of the game's home.
#include "PlatformFixture.h"

#include "Display/Textures/BufferBitmap.h"
#include "platform/ios/IPhoneAppPlatform.h"
#include "platform/ios/kit/KitFileManager.h"
#include "platform/ios/kit/KitImage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

using KelTest::TempTree;

namespace {

// 2 x 2 premultiplied RGBA: red, half-transparent green, blue, white.
Kel::BufferBitmap* MakeBitmap(Kel_Allocator* allocator, Kel::DeviceOrientation::Type orientation)
{
    // Ownership passes to the caller, who holds it in a unique_ptr.
    auto* bitmap = new Kel::BufferBitmap(allocator, 2, 2, Kel::PlatformBitmap::kRGBA, orientation);
    // Marked premultiplied, so saving to PNG must divide the colour back out by alpha.
    bitmap->SetProperty(Kel::PlatformBitmap::kIsPremultiplied, true);
    // Green 64 at alpha 128 is premultiplied straight green 128.
    const uint8_t pixels[16] = { 255, 0, 0, 255, 0, 64, 0, 128, 0, 0, 255, 255, 255, 255, 255, 255 };
    memcpy(bitmap->WriteAccess(), pixels, sizeof(pixels));
    return bitmap;
}

// Returns an empty vector, leaving w and h untouched, when the file cannot be opened as an image.
std::vector<uint8_t> Decode(const std::string& path, uint32_t& w, uint32_t& h)
{
    std::vector<uint8_t> out;
    auto image = Kel::KitImage::CreateWithContentsOfFile(path.c_str());
    if (image)
    {
        w = image->Width();
        h = image->Height();
        // Four bytes per decoded pixel, so 2 x 2 gives 16.
        out.resize((size_t)w * h * 4);
        image->DecodeRGBA(out.data());
    }
    return out;
}

} // anonymous namespace

TEST(PlatformSaveBitmap, PngKeepsStraightAlphaJpegDropsIt)
{
    TempTree tree;
    Kel::IPhoneAppPlatform p(nullptr, tree.Game().c_str());
    std::unique_ptr<Kel::BufferBitmap> bitmap(MakeBitmap(p.GetAllocator(), Kel::DeviceOrientation::kPortrait));

    // An upper-case .PNG ending still produces a PNG with alpha.
    const std::string png = tree.Root() + "/shot.PNG";
    // The 0.5 quality does not change PNG pixels, which come back exactly.
    ASSERT_TRUE(p.SaveBitmap(bitmap.get(), png.c_str(), 0.5f));
    uint32_t w = 0, h = 0;
    const std::vector<uint8_t> pixels = Decode(png, w, h);
    ASSERT_EQ(2u, w);
    ASSERT_EQ(2u, h);
    // Straight alpha: green 64 / 128 x 255 is about 127.5, decoded as 128 beside alpha 128.
    const std::vector<uint8_t> expected = { 255, 0, 0, 255, 0, 128, 0, 128, 0, 0, 255, 255, 255, 255, 255, 255 };
    EXPECT_EQ(expected, pixels);

    const std::string jpg = tree.Root() + "/shot.jpg";
    ASSERT_TRUE(p.SaveBitmap(bitmap.get(), jpg.c_str(), 1.0f));
    const std::vector<uint8_t> jpeg = Decode(jpg, w, h);
    ASSERT_EQ(16u, jpeg.size());
    EXPECT_EQ(255, jpeg[3]) << "no alpha in a JPEG";
    EXPECT_NEAR(255, jpeg[14 * 1 + 0], 40); // the white corner stays light
    // FF D8 opens every JPEG file.
    EXPECT_EQ(0xFF, (unsigned char)TempTree::Read(jpg)[0]);
    EXPECT_EQ(0xD8, (unsigned char)TempTree::Read(jpg)[1]);

    // A folder that does not exist: reported, nothing left behind.
    testing::internal::CaptureStdout();
    // The missing folder makes the save return false and print an error.
    EXPECT_FALSE(p.SaveBitmap(bitmap.get(), (tree.Root() + "/no/such/folder.png").c_str(), 1.0f));
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find("ERROR: cannot save the image"));
    // A null bitmap is refused with false.
    EXPECT_FALSE(p.SaveBitmap(nullptr, png.c_str(), 1.0f));
}

TEST(PlatformSaveBitmap, TurnedBitmapsAreSavedUprightIntoThePhotoFolder)
{
    TempTree tree;
    Kel::IPhoneAppPlatform p(nullptr, tree.Game().c_str());
    std::unique_ptr<Kel::BufferBitmap> turned(MakeBitmap(p.GetAllocator(), Kel::DeviceOrientation::kPortraitUpsideDown));
    ASSERT_TRUE(p.AddBitmapToPhotoLibrary(turned.get()));
    // The first picture added to the photo folder is named IMG_0001.png.
    const std::string first = p.GetPhotoLibraryFolder() + "/IMG_0001.png";
    uint32_t w = 0, h = 0;
    const std::vector<uint8_t> pixels = Decode(first, w, h);
    ASSERT_EQ(16u, pixels.size());
    // Upside down: the last pixel comes first.
    EXPECT_EQ((std::vector<uint8_t>{ 255, 255, 255, 255 }), std::vector<uint8_t>(pixels.begin(), pixels.begin() + 4));

    // An existing image file is copied in under the next number, IMG_0002.png.
    ASSERT_TRUE(p.SaveImageToPhotoLibrary(first.c_str()));
    EXPECT_TRUE(TempTree::Exists(p.GetPhotoLibraryFolder() + "/IMG_0002.png"));
    // Still answers true for a file that does not exist, yet adds no third picture.
    EXPECT_TRUE(p.SaveImageToPhotoLibrary((tree.Root() + "/not-an-image.png").c_str()));
    EXPECT_FALSE(TempTree::Exists(p.GetPhotoLibraryFolder() + "/IMG_0003.png"));
}
