/*
 * Creates images from files, byte buffers or raw pixels, and decodes them on request through a
 * fixed table of format decoders. CreateWithData picks the first format whose matches accepts the
 * bytes and reads the size and orientation once. It keeps the compressed bytes together with a
 * pointer into that table. DecodeRGBA later hands the same bytes and the stored size back to that
 * decoder. Images made from pixels keep a null format and copy their bytes out unchanged. The file
 * also parses EXIF orientation from TIFF structures and JPEG streams, and draws plain button
 * pictures.
 */
#include "platform/ios/kit/KitImage.h"

#include "platform/ios/kit/KitBmpDecoder.h"
#include "platform/ios/kit/KitFont.h"
#include "platform/ios/kit/KitGifDecoder.h"
#include "platform/ios/kit/KitHeifDecoder.h"
#include "platform/ios/kit/KitJpegDecoder.h"
#include "platform/ios/kit/KitPngDecoder.h"
#include "platform/ios/kit/KitTextLayout.h"
#include "platform/ios/kit/KitTiffDecoder.h"
#include "platform/ios/kit/KitWebPDecoder.h"

#include <algorithm>
#include <cmath>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Kel {

// A format's decoder. Each is asked only about data that its first bytes
// match, so a game that shows PNGs alone never opens another decoder.
struct KitImage::Format
{
    // matches is a cheap test on the first bytes. decode is given the size that readInfo reported
    // and fills width * height * 4 bytes.
    bool (*matches)(const uint8_t* data, size_t size);
    bool (*readInfo)(const uint8_t* data, size_t size, Info& info);
    bool (*decode)(const uint8_t* data, size_t size, uint32_t width, uint32_t height, uint8_t* out);
};

namespace {

#define KEL_IMAGE_FORMAT(Decoder) {Decoder::Matches, Decoder::ReadInfo, Decoder::Decode}
// Order matters: CreateWithData stops at the first entry whose matches accepts the data. It never
// tries later entries, even when that entry's readInfo fails.
const KitImage::Format kFormats[] = {
    KEL_IMAGE_FORMAT(KitPngDecoder),  KEL_IMAGE_FORMAT(KitJpegDecoder), KEL_IMAGE_FORMAT(KitGifDecoder),
    KEL_IMAGE_FORMAT(KitBmpDecoder),  KEL_IMAGE_FORMAT(KitTiffDecoder), KEL_IMAGE_FORMAT(KitWebPDecoder),
    KEL_IMAGE_FORMAT(KitHeifDecoder),
};
#undef KEL_IMAGE_FORMAT

// Above this many pixels an image is refused rather than decoded.
const uint64_t kMaxPixels = (uint64_t)1 << 28;

// Reads an unaligned 16-bit value in the byte order that the TIFF header names.
uint16_t Read16(const uint8_t* p, bool bigEndian)
{
    return bigEndian ? (uint16_t)(p[0] << 8 | p[1]) : (uint16_t)(p[1] << 8 | p[0]);
}

uint32_t Read32(const uint8_t* p, bool bigEndian)
{
    return bigEndian ? ((uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3])
                     : ((uint32_t)p[3] << 24 | (uint32_t)p[2] << 16 | (uint32_t)p[1] << 8 | p[0]);
}

} // anonymous namespace

int KitImage::ParseTiffOrientation(const uint8_t* tiff, size_t size)
{
    // Eight bytes hold the byte-order mark, the magic number 42 and the offset of the first
    // directory.
    if (!tiff || size < 8)
    {
        return 0;
    }
    bool bigEndian;
    if ('I' == tiff[0] && 'I' == tiff[1])
    {
        bigEndian = false;
    }
    else if ('M' == tiff[0] && 'M' == tiff[1])
    {
        bigEndian = true;
    }
    else
    {
        return 0;
    }
    if (42 != Read16(tiff + 2, bigEndian))
    {
        return 0;
    }

    uint32_t directory = Read32(tiff + 4, bigEndian);
    // The first directory must lie past the header and leave room for its 2-byte entry count. size
    // is at least 8 here, so size - 2 cannot wrap.
    if (directory < 8 || directory > size - 2)
    {
        return 0;
    }
    uint32_t count = Read16(tiff + directory, bigEndian);
    // Entries follow the count at 12 bytes each: tag, type, value count and a 4-byte value field.
    // Example: directory 8 with 2 entries places them at 10 and 22, and the second needs size >=
    // 34. Only this first directory is searched.
    for (uint32_t i = 0; i < count; i++)
    {
        size_t entry = (size_t)directory + 2 + (size_t)i * 12;
        if (entry + 12 > size)
        {
            return 0;
        }
        const uint8_t* p = tiff + entry;
        // 0x0112 is the EXIF orientation tag; all other tags are skipped.
        if (0x0112 != Read16(p, bigEndian))
        {
            continue;
        }
        uint16_t type = Read16(p + 2, bigEndian);
        uint32_t valueCount = Read32(p + 4, bigEndian);
        uint32_t value = 0;
        if (3 == type) // SHORT, stored in the first two bytes of the value field
        {
            value = Read16(p + 8, bigEndian);
        }
        else if (4 == type) // LONG, written by a few tools
        {
            value = Read32(p + 8, bigEndian);
        }
        // Any other type, or a value outside 1 to 8, reads as no orientation. The first
        // orientation entry decides the result either way.
        return (valueCount >= 1 && value >= 1 && value <= 8) ? (int)value : 0;
    }
    return 0;
}

int KitImage::ParseJpegOrientation(const uint8_t* jpeg, size_t size)
{
    static const uint8_t kExifHeader[6] = {'E', 'x', 'i', 'f', 0, 0};

    // A JPEG stream begins with the FF D8 start-of-image marker.
    if (!jpeg || size < 4 || 0xFF != jpeg[0] || 0xD8 != jpeg[1])
    {
        return 0;
    }
    size_t position = 2;
    // Each segment starts with FF and a marker byte. Four bytes also cover the two-byte length
    // that most markers carry.
    while (position + 4 <= size)
    {
        if (0xFF != jpeg[position])
        {
            return 0;
        }
        uint8_t marker = jpeg[position + 1];
        if (0xFF == marker) // fill byte
        {
            position++;
            continue;
        }
        // Markers 0x01 and D0 to D8 stand alone and carry no length.
        if (0x01 == marker || (marker >= 0xD0 && marker <= 0xD8)) // no length follows
        {
            position += 2;
            continue;
        }
        if (0xDA == marker || 0xD9 == marker) // image data or end: metadata comes before
        {
            return 0;
        }
        // The big-endian length counts its own two bytes but not the marker, so the segment ends
        // at position + 2 + length. Example: an APP1 at 2 with length 100 has its TIFF data at 10,
        // 92 bytes long, and the next marker at 104.
        size_t length = (size_t)jpeg[position + 2] << 8 | jpeg[position + 3];
        if (length < 2 || position + 2 + length > size)
        {
            return 0;
        }
        if (0xE1 == marker && length >= 2 + sizeof(kExifHeader)
            && 0 == memcmp(jpeg + position + 4, kExifHeader, sizeof(kExifHeader)))
        {
            int orientation = ParseTiffOrientation(jpeg + position + 4 + sizeof(kExifHeader),
                                                   length - 2 - sizeof(kExifHeader));
            // An APP1 that is not EXIF, or that carries no orientation, does not end the scan;
            // later segments are still searched.
            if (orientation)
            {
                return orientation;
            }
        }
        position += 2 + length;
    }
    return 0;
}

std::shared_ptr<KitImage> KitImage::CreateWithContentsOfFile(const char* path)
{
    if (!path)
    {
        return nullptr;
    }
    FILE* file = fopen(path, "rb");
    if (!file)
    {
        return nullptr;
    }
    std::vector<uint8_t> data;
    // The file is read in 64 KiB chunks because its size is not asked for in advance.
    uint8_t chunk[65536];
    size_t n;
    while ((n = fread(chunk, 1, sizeof(chunk), file)) > 0)
    {
        data.insert(data.end(), chunk, chunk + n);
    }
    // ferror tells a real read error apart from the end of the file, which also stops the loop.
    bool failed = ferror(file);
    fclose(file);
    if (failed)
    {
        return nullptr;
    }
    return CreateWithData(std::move(data));
}

std::shared_ptr<KitImage> KitImage::CreateWithData(std::vector<uint8_t> data)
{
    for (const Format& format : kFormats)
    {
        if (!format.matches(data.data(), data.size()))
        {
            continue;
        }
        Info info;
        if (!format.readInfo(data.data(), data.size(), info) || 0 == info.width || 0 == info.height
            || (uint64_t)info.width * info.height > kMaxPixels)
        {
            return nullptr;
        }
        // format points into the static table, so it outlives every image. A file with no
        // orientation is stored as 1, upright.
        return std::shared_ptr<KitImage>(new KitImage(&format, std::move(data), info.width, info.height,
                                                      info.orientation ? info.orientation : 1));
    }
    return nullptr;
}

std::shared_ptr<KitImage> KitImage::CreateWithPixels(uint32_t width, uint32_t height,
                                                     const uint8_t* rgba)
{
    if (!rgba || 0 == width || 0 == height || (uint64_t)width * height > kMaxPixels)
    {
        return nullptr;
    }
    // Copies exactly width * height * 4 bytes. DecodeRGBA depends on fData having that size for
    // images without a format.
    std::vector<uint8_t> data(rgba, rgba + (size_t)width * height * 4);
    return std::shared_ptr<KitImage>(new KitImage(nullptr, std::move(data), width, height, 1));
}

KitImage::KitImage(const Format* format, std::vector<uint8_t> data, uint32_t width, uint32_t height,
                   int orientation)
    : fFormat(format), fData(std::move(data)), fWidth(width), fHeight(height), fExifOrientation(orientation)
{
}

bool KitImage::DecodeRGBA(uint8_t* out) const
{
    if (!out)
    {
        return false;
    }
    if (!fFormat)
    {
        // Pixel images copy their bytes out unchanged; CreateWithPixels fixed their size.
        memcpy(out, fData.data(), fData.size());
        return true;
    }
    return fFormat->decode(fData.data(), fData.size(), fWidth, fHeight, out);
}

std::shared_ptr<KitImage> KitImage::CreateButton(const char* label, float width, float height, float scale,
                                                float fontSize, uint8_t background)
{
    // Points become whole pixels, rounded up and never fewer than one. Example: 44 points at scale
    // 2 give 88 pixels.
    const uint32_t pw = (uint32_t)std::max(1.f, std::ceil(width * scale));
    const uint32_t ph = (uint32_t)std::max(1.f, std::ceil(height * scale));
    std::vector<uint8_t> rgba((size_t)pw * ph * 4);
    // One coverage byte per pixel, zero-filled, so without a font the picture is plain background.
    std::vector<uint8_t> coverage((size_t)pw * ph);
    std::shared_ptr<KitFont> font = KitFont::SystemFontOfSize(fontSize * scale);
    if (font)
    {
        const KitTextLayout::Canvas canvas = { coverage.data(), pw, ph, pw };
        const float lineH = font->LineHeight();
        // The label is laid out in one line of the font's line height. It is centred across the
        // full width and vertically within the picture.
        KitTextLayout::DrawInRect(label, *font, 0.f, (ph - lineH) * 0.5f, (float)pw, lineH, KitTextLayout::kCenter,
                                  canvas);
    }
    for (size_t i = 0; i < coverage.size(); ++i)
    {
        const unsigned a = coverage[i];
        uint8_t* p = &rgba[i * 4];
        // White text is blended over grey by coverage: level = (255a + background(255 - a)) / 255.
        // Example: coverage 128 over background 64 gives (32640 + 8128) / 255 = 159.
        p[0] = p[1] = p[2] = (uint8_t)((255 * a + background * (255 - a)) / 255);
        p[3] = 255;
    }
    return CreateWithPixels(pw, ph, rgba.data());
}

} // namespace Kel
