// Files of every format read here, faked, cut short or damaged: a file whose
// header cannot be read gives no image, any other gives an image of its
// header's size whose pixels are what could be decoded, and none crashes.
// The address-sanitized run of these cases checks the decoders' reads and
// writes as well.
#include "tests/Display/Textures/ImageFilePixels.h"

#include "platform/ios/AppleImageFileBitmap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace Kel;
using namespace BitmapTest;
using namespace ImageFilePixels;

namespace {

struct Sample
{
    const char* name;
    const char* command; // writes the file named after it
    size_t magic;        // the bytes that say which format it is
};

const char* const kPicture = "convert -seed 5 -size 40x30 plasma: -alpha set -channel A -fx 'i<20?1:0.5' +channel ";

const Sample kSamples[] = {
    {"png", "PNG32:", 8},
    {"jpeg", "-quality 90 JPEG:", 3},
    {"gif", "GIF:", 6},
    {"bmp", "BMP:", 2},
    {"bmp run lengths", "-alpha off -colors 16 -type Palette -compress RLE BMP3:", 2},
    {"tiff", "-compress LZW TIFF:", 4},
    {"webp lossy", "-quality 80 WEBP:", 12},
    {"webp lossless", "-define webp:lossless=true WEBP:", 12},
    {"heic", "-quality 80 HEIC:", 12},
    {"avif", "-quality 80 AVIF:", 12},
};

class BadImageFilesTest : public ImageFileFixture
{
protected:
    std::vector<uint8_t> MakeSample(const Sample& sample)
    {
        std::string path = folder.File("sample");
        EXPECT_TRUE(RunShell(std::string(kPicture) + sample.command + "'" + path + "'")) << sample.name;
        return ReadFile(path);
    }

    // The bitmap of a file holding bytes.
    std::unique_ptr<AppleImageFileBitmap> Open(const std::vector<uint8_t>& bytes)
    {
        std::string path = folder.File("bad.png");
        EXPECT_TRUE(WriteFile(path, bytes));
        return std::unique_ptr<AppleImageFileBitmap>(new AppleImageFileBitmap(path.c_str(), false));
    }
};

TEST_F(BadImageFilesTest, FilesWithoutAWholeHeaderGiveNoImage)
{
    for (const Sample& sample : kSamples)
    {
        SCOPED_TRACE(sample.name);
        std::vector<uint8_t> whole = MakeSample(sample);
        ASSERT_GT(whole.size(), sample.magic + 4);
        ASSERT_TRUE(Open(whole)->HasImage());

        std::vector<uint8_t> magicOnly(whole.begin(), whole.begin() + sample.magic);
        std::vector<uint8_t> cutInHeader(whole.begin(), whole.begin() + sample.magic + 4);
        std::vector<uint8_t> fake = magicOnly;
        fake.insert(fake.end(), 600, 0xFF);
        std::vector<uint8_t> text = magicOnly;
        const std::string words = "this is no picture, whatever its first bytes say\n";
        text.insert(text.end(), words.begin(), words.end());
        for (const std::vector<uint8_t>* bytes : {&magicOnly, &cutInHeader, &fake, &text})
        {
            std::unique_ptr<AppleImageFileBitmap> bitmap = Open(*bytes);
            EXPECT_FALSE(bitmap->HasImage()) << bytes->size() << " bytes";
            EXPECT_EQ(0u, bitmap->Width());
            EXPECT_EQ(nullptr, bitmap->GetBits(nullptr));
        }
    }
}

TEST_F(BadImageFilesTest, FilesCutShortOrDamagedPastTheHeaderKeepTheirSize)
{
    for (const Sample& sample : kSamples)
    {
        SCOPED_TRACE(sample.name);
        const std::vector<uint8_t> whole = MakeSample(sample);
        std::vector<std::vector<uint8_t>> files;
        for (size_t quarter = 1; quarter <= 3; quarter++)
        {
            files.emplace_back(whole.begin(), whole.begin() + whole.size() * quarter / 4);
        }
        files.emplace_back(whole.begin(), whole.end() - 1);
        // Every 7th byte of the second half flipped.
        std::vector<uint8_t> damaged = whole;
        for (size_t i = damaged.size() / 2; i < damaged.size(); i += 7)
        {
            damaged[i] ^= 0x5A;
        }
        files.push_back(damaged);

        for (const std::vector<uint8_t>& bytes : files)
        {
            std::unique_ptr<AppleImageFileBitmap> bitmap = Open(bytes);
            if (!bitmap->HasImage())
            {
                continue; // the cut or the damage reached the header
            }
            EXPECT_EQ(40u, bitmap->Width()) << bytes.size() << " bytes";
            EXPECT_EQ(30u, bitmap->Height()) << bytes.size() << " bytes";
            EXPECT_NE(nullptr, bitmap->GetBits(nullptr)) << bytes.size() << " bytes";
            bitmap->FreeBits();
            AppleImageFileBitmap mask(folder.File("bad.png").c_str(), true);
            EXPECT_NE(nullptr, mask.GetBits(nullptr)) << bytes.size() << " bytes";
        }
    }
}

TEST_F(BadImageFilesTest, AFileCutShortShowsTheRowsItHolds)
{
    // A bottom-up BMP holds its bottom rows first; the others, top first. (A
    // TIFF's directory comes after its strips: cut short, it has no header.)
    const std::pair<const char*, bool> cases[] = {
        {"GIF:", false},
        {"BMP3:", true},
        {"-define webp:lossless=true WEBP:", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.first);
        std::string path = folder.File("whole");
        ASSERT_TRUE(RunShell(std::string("convert -seed 3 -size 40x30 plasma: -alpha off ") + c.first + "'" + path + "'"));
        std::vector<uint8_t> bytes = ReadFile(path);
        std::unique_ptr<AppleImageFileBitmap> whole = Open(bytes);
        bytes.resize(bytes.size() * 2 / 3);
        std::unique_ptr<AppleImageFileBitmap> cut = Open(bytes);
        ASSERT_TRUE(cut->HasImage());
        const uint8_t* all = whole->GetBits(nullptr);
        const uint8_t* some = cut->GetBits(nullptr);
        ASSERT_NE(nullptr, all);
        ASSERT_NE(nullptr, some);
        const size_t row = 40 * 4;
        const size_t held = c.second ? 29 * row : 0; // a row the file still holds
        const size_t lost = c.second ? 0 : 29 * row; // one it does not
        EXPECT_EQ(0, memcmp(all + held, some + held, row));
        EXPECT_NE(0, memcmp(all + lost, some + lost, row));
    }
}

} // namespace
