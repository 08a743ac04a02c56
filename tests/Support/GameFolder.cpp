/*
 * Gives a test a game folder on disk and fills it. The default constructor makes a fresh folder
 * under TMPDIR (or /tmp), owns it and removes the whole tree on destruction; a folder passed in is
 * never removed. The writers add plain files, an archive, PNGs made with libpng's simplified API
 * and files made by ImageMagick's convert. Errors are reported as non-fatal test failures.
 */
#include "GameFolder.h"

#include "BitmapTestSupport.h"

#include "Runtime/Runtime.h"

#include <gtest/gtest.h>

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include <ftw.h>
#include <sys/stat.h>

namespace Kel
{
namespace Test
{

namespace
{

// nftw runs with FTW_DEPTH, so each entry is removed before the folder that holds it. A nonzero
// result from remove stops the walk.
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*)
{
    return remove(path);
}

// Little-endian: 0x01020304 is written as 04 03 02 01.
void PutWord(std::string& out, uint32_t word)
{
    for (int i = 0; i < 4; ++i)
    {
        out.push_back(char((word >> (8 * i)) & 0xff));
    }
}

} // namespace

GameFolder::GameFolder()
:   fOwned(true)
{
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kel-game-XXXXXX";
    // mkdtemp rewrites the pattern in place, so it needs a writable, NUL-terminated copy. When it
    // fails, fPath stays empty and the destructor removes nothing.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()))
    {
        fPath = buffer.data();
    }
    else
    {
        ADD_FAILURE() << "no temporary folder for the game";
    }
}

GameFolder::GameFolder(const std::string& existing)
:   fPath(existing),
    fOwned(false)
{
}

GameFolder::~GameFolder()
{
    if (fOwned && !fPath.empty())
    {
        // FTW_PHYS removes symbolic links themselves instead of following them.
        nftw(fPath.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    }
}

void GameFolder::Write(const std::string& name, const std::string& contents) const
{
    std::ofstream out(fPath + "/" + name, std::ios::binary);
    out << contents;
}

void GameFolder::WriteArchive(const std::map<std::string, std::string>& files) const
{
    // Magic, index record, data records, end record: all words little-endian,
    // names and data padded to whole words.
    uint32_t indexLength = 4;
    for (const auto& f : files)
    {
        // Each index entry is a 12-byte header plus the name padded to (size & ~3) + 4, which
        // always leaves at least one NUL: a 5-byte name takes 8 bytes and an 8-byte name 12. The
        // starting 4 is the file-count word.
        indexLength += uint32_t((f.first.size() & ~3u) + 16);
    }

    std::string out("vlz\x01", 4);
    PutWord(out, 1);
    PutWord(out, indexLength);
    PutWord(out, uint32_t(files.size()));
    // The first data record follows the 4-byte magic, the index record's type and length words,
    // and the index body.
    uint32_t offset = 4 + 8 + indexLength;
    for (const auto& f : files)
    {
        PutWord(out, 1);
        PutWord(out, offset);
        PutWord(out, uint32_t(f.first.size()));
        std::string name = f.first;
        name.resize((f.first.size() & ~3u) + 4, '\0');
        out += name;
        // A data record is three words plus the data rounded up to whole words: 5 bytes of data
        // take 12 + 8 = 20.
        offset += 12 + uint32_t((f.second.size() + 3) & ~3u);
    }
    for (const auto& f : files)
    {
        const uint32_t padded = uint32_t((f.second.size() + 3) & ~3u);
        PutWord(out, 2);
        PutWord(out, padded + 4);
        PutWord(out, uint32_t(f.second.size()));
        std::string data = f.second;
        data.resize(padded, '\0');
        out += data;
    }
    PutWord(out, 0xffffffffu);
    PutWord(out, 0);
    Write(Kel::Runtime::kArchiveName, out);
}

void GameFolder::WritePNG(const std::string& name, int width, int height, uint32_t rgba) const
{
    WritePNG(name, width, height, [rgba](int, int) { return rgba; });
}

void GameFolder::WritePNG(const std::string& name, int width, int height,
                          const std::function<uint32_t(int, int)>& pixel) const
{
    std::vector<uint8_t> bytes(size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            const uint32_t c = pixel(x, y);
            uint8_t* p = &bytes[(size_t(y) * width + x) * 4];
            // Pixels are packed 0xRRGGBBAA, so 0xff000080 becomes red at alpha 128.
            p[0] = uint8_t(c >> 24);
            p[1] = uint8_t(c >> 16);
            p[2] = uint8_t(c >> 8);
            p[3] = uint8_t(c);
        }
    }
    WritePNG(name, width, height, bytes);
}

void GameFolder::WritePNG(const std::string& name, int width, int height, const std::vector<uint8_t>& rgba) const
{
    png_image image;
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_RGBA;
    // A row stride of 0 means tightly packed rows, so rgba must hold width * height * 4 bytes.
    EXPECT_TRUE(png_image_write_to_file(&image, (fPath + "/" + name).c_str(), 0, rgba.data(), 0, nullptr))
        << name << ": " << image.message;
}

bool GameFolder::Convert(const std::string& arguments, const std::string& name) const
{
    if (!BitmapTest::HaveConvert())
    {
        ADD_FAILURE() << "ImageMagick's convert is needed";
        return false;
    }
    // The arguments reach the shell as they are; only the output path is quoted.
    if (!BitmapTest::RunShell("convert " + arguments + " '" + fPath + "/" + name + "'"))
    {
        ADD_FAILURE() << "convert " << arguments << " " << name << " failed";
        return false;
    }
    return true;
}

} // namespace Test
} // namespace Kel
