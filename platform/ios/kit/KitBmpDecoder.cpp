/*
 * Checks a BMP file's headers itself, then lets SDL's BMP reader decode the bytes and copies the
 * result out as RGBA rows. ReadHeader is the shared gate: Matches looks only at the two magic
 * bytes, while ReadInfo and Decode refuse whatever ReadHeader rejects. Decode zero-pads an
 * uncompressed file that ends early before SDL reads it.
 */
#include "platform/ios/kit/KitBmpDecoder.h"

#include <cstring>
#include <vector>

#include <SDL.h>

namespace Kel {

namespace {

const size_t kFileHeaderSize = 14;

enum Compression
{
    kRGB = 0,
    kRLE8 = 1,
    kRLE4 = 2,
    kBitFields = 3,
};

uint32_t Read16(const uint8_t* p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8;
}

uint32_t Read32(const uint8_t* p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

struct Header
{
    uint32_t pixelsOffset;
    uint32_t width;
    uint32_t height;
    uint32_t bitsPerPixel;
    uint32_t compression;
};

// The file and info headers, when they describe a picture the reader takes.
bool ReadHeader(const uint8_t* data, size_t size, Header& header)
{
    // The 14 file-header bytes plus the 4 bytes of the info header's size field must be present
    // before infoSize can be read at offset 14.
    if (size < kFileHeaderSize + 4 || 'B' != data[0] || 'M' != data[1])
    {
        return false;
    }
    const uint32_t infoSize = Read32(data + 14);
    // Only size 12 (the core header) or 40 and up pass, and size must cover the whole info header,
    // so the field reads below stay in bounds: the core fields end at byte 26, the longer header's
    // at byte 34.
    if (infoSize < 12 || size < kFileHeaderSize + infoSize || (infoSize > 12 && infoSize < 40))
    {
        return false;
    }
    header.pixelsOffset = Read32(data + 10);
    if (12 == infoSize) // the old core header: 16-bit sides, no compression
    {
        header.width = Read16(data + 18);
        header.height = Read16(data + 20);
        header.bitsPerPixel = Read16(data + 24);
        header.compression = kRGB;
    }
    else
    {
        const int32_t width = (int32_t)Read32(data + 18);
        const int32_t height = (int32_t)Read32(data + 22); // negative: stored top-down
        // INT32_MIN is refused because negating it to get the row count would overflow.
        if (width <= 0 || 0 == height || INT32_MIN == height)
        {
            return false;
        }
        header.width = (uint32_t)width;
        header.height = (uint32_t)(height < 0 ? -height : height);
        header.bitsPerPixel = Read16(data + 28);
        header.compression = Read32(data + 30);
    }
    if (0 == header.width || 0 == header.height)
    {
        return false;
    }
    switch (header.bitsPerPixel)
    {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        break;
    default:
        return false;
    }
    // Run-length coding is accepted only at its own depth, and bit fields only at 16 or 32 bits.
    switch (header.compression)
    {
    case kRGB:
        return true;
    case kRLE8:
        return 8 == header.bitsPerPixel;
    case kRLE4:
        return 4 == header.bitsPerPixel;
    case kBitFields:
        return 16 == header.bitsPerPixel || 32 == header.bitsPerPixel;
    default:
        return false;
    }
}

} // anonymous namespace

bool KitBmpDecoder::Matches(const uint8_t* data, size_t size)
{
    return size >= 2 && 'B' == data[0] && 'M' == data[1];
}

bool KitBmpDecoder::ReadInfo(const uint8_t* data, size_t size, KitImage::Info& info)
{
    Header header;
    if (!ReadHeader(data, size, header))
    {
        return false;
    }
    info.width = header.width;
    info.height = header.height;
    info.orientation = 0;
    return true;
}

bool KitBmpDecoder::Decode(const uint8_t* data, size_t size, uint32_t width, uint32_t height, uint8_t* out)
{
    Header header;
    if (!ReadHeader(data, size, header) || header.width != width || header.height != height
        || header.pixelsOffset > size)
    {
        return false;
    }
    // The reader refuses a file short of rows; the missing ones read as
    // zeros instead, as a file damaged past its header shows what it holds.
    std::vector<uint8_t> padded;
    bool complete = true;
    // Only uncompressed and bit-field files are padded; a run-length file's length cannot be told
    // from its sides, so a short one reaches SDL as it is.
    if (kRGB == header.compression || kBitFields == header.compression)
    {
        // Rows are padded to a multiple of four bytes: 3 pixels at 24 bits give (72 + 31) / 32 * 4
        // = 12 bytes. The sums are 64-bit, so a huge width or height cannot wrap.
        const uint64_t rowBytes = ((uint64_t)width * header.bitsPerPixel + 31) / 32 * 4;
        const uint64_t needed = (uint64_t)header.pixelsOffset + rowBytes * height;
        if (needed > size)
        {
            complete = false;
            padded.assign(data, data + size);
            padded.resize((size_t)needed);
            data = padded.data();
            size = padded.size();
        }
    }

    if (size > (size_t)INT32_MAX) // the reader's memory streams count in int
    {
        return false;
    }
    // The final 1 makes SDL close the memory stream itself, whether loading succeeds or not.
    SDL_Surface* surface = SDL_LoadBMP_RW(SDL_RWFromConstMem(data, (int)size), 1);
    if (!surface)
    {
        return false;
    }
    // RGBA32 lays every pixel out as R, G, B, A bytes in memory on any host.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(surface);
    if (!rgba)
    {
        return false;
    }
    // Rows are copied one at a time because SDL's pitch may exceed width * 4; a surface of other
    // sides leaves out untouched.
    const bool sized = (uint32_t)rgba->w == width && (uint32_t)rgba->h == height;
    if (sized)
    {
        for (uint32_t y = 0; y < height; y++)
        {
            memcpy(out + (size_t)y * width * 4, (const uint8_t*)rgba->pixels + (size_t)y * rgba->pitch,
                   (size_t)width * 4);
        }
    }
    SDL_FreeSurface(rgba);
    // A padded file still fills out but returns false, so the caller can tell that rows were made
    // up.
    return sized && complete;
}

} // namespace Kel
