#include "platform/ios/kit/KitImage.h"

#include "platform/ios/kit/KitFont.h"
#include "platform/ios/kit/KitTextLayout.h"

#include <algorithm>
#include <cmath>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <csetjmp>

#include <jpeglib.h>
#include <png.h>

// libpng and libjpeg report errors by longjmp. The functions that call
// setjmp below hold only plain data, so the jump skips no destructor.

namespace Kel {

namespace {

const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Above this many pixels an image is refused rather than decoded.
const uint64_t kMaxPixels = (uint64_t)1 << 28;

bool IsPNG(const std::vector<uint8_t>& data)
{
    return data.size() >= 8 && 0 == memcmp(data.data(), kPngSignature, 8);
}

bool IsJPEG(const std::vector<uint8_t>& data)
{
    return data.size() >= 3 && 0xFF == data[0] && 0xD8 == data[1] && 0xFF == data[2];
}

// ----- PNG -----------------------------------------------------------------

struct PngSource
{
    const uint8_t* data;
    size_t size;
    size_t position;
};

void PngRead(png_structp png, png_bytep out, png_size_t count)
{
    PngSource* source = (PngSource*)png_get_io_ptr(png);
    size_t available = source->size - source->position;
    if (0 == available)
    {
        png_error(png, "truncated");
    }
    // A file cut short still gives the rows its last bytes complete: hand
    // over what is there and let the decoder fail on the padding after it.
    size_t n = available < count ? available : count;
    memcpy(out, source->data + source->position, n);
    memset(out + n, 0, count - n);
    source->position += n;
}

void PngError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

struct PngHeader
{
    uint32_t width;
    uint32_t height;
    int orientation;
};

bool ReadPngHeader(const std::vector<uint8_t>& data, PngHeader* header)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    if (!png)
    {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    PngSource source = {data.data(), data.size(), 0};
    volatile bool ok = false;
    if (info && 0 == setjmp(png_jmpbuf(png)))
    {
        png_set_read_fn(png, &source, PngRead);
        png_read_info(png, info);
        header->width = png_get_image_width(png, info);
        header->height = png_get_image_height(png, info);
        header->orientation = 0;
#if defined(PNG_eXIf_SUPPORTED)
        png_uint_32 exifSize = 0;
        png_bytep exif = nullptr;
        if (png_get_eXIf_1(png, info, &exifSize, &exif) && exif)
        {
            header->orientation = KitImage::ParseTiffOrientation(exif, exifSize);
        }
#endif
        ok = true;
    }
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    return ok;
}

// ----- JPEG ----------------------------------------------------------------

struct JpegErrorManager
{
    jpeg_error_mgr base;
    jmp_buf jump;
};

void JpegErrorExit(j_common_ptr info)
{
    longjmp(((JpegErrorManager*)info->err)->jump, 1);
}

void JpegOutputMessage(j_common_ptr) {}

bool ReadJpegHeader(const std::vector<uint8_t>& data, uint32_t* width, uint32_t* height)
{
    jpeg_decompress_struct info;
    JpegErrorManager errors;
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = JpegErrorExit;
    errors.base.output_message = JpegOutputMessage;
    volatile bool ok = false;
    if (0 == setjmp(errors.jump))
    {
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, data.data(), (unsigned long)data.size());
        if (JPEG_HEADER_OK == jpeg_read_header(&info, TRUE))
        {
            *width = info.image_width;
            *height = info.image_height;
            ok = true;
        }
    }
    jpeg_destroy_decompress(&info);
    return ok;
}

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
    if (directory < 8 || directory > size - 2)
    {
        return 0;
    }
    uint32_t count = Read16(tiff + directory, bigEndian);
    for (uint32_t i = 0; i < count; i++)
    {
        size_t entry = (size_t)directory + 2 + (size_t)i * 12;
        if (entry + 12 > size)
        {
            return 0;
        }
        const uint8_t* p = tiff + entry;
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
        return (valueCount >= 1 && value >= 1 && value <= 8) ? (int)value : 0;
    }
    return 0;
}

int KitImage::ParseJpegOrientation(const uint8_t* jpeg, size_t size)
{
    static const uint8_t kExifHeader[6] = {'E', 'x', 'i', 'f', 0, 0};

    if (!jpeg || size < 4 || 0xFF != jpeg[0] || 0xD8 != jpeg[1])
    {
        return 0;
    }
    size_t position = 2;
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
        if (0x01 == marker || (marker >= 0xD0 && marker <= 0xD8)) // no length follows
        {
            position += 2;
            continue;
        }
        if (0xDA == marker || 0xD9 == marker) // image data or end: metadata comes before
        {
            return 0;
        }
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
    uint8_t chunk[65536];
    size_t n;
    while ((n = fread(chunk, 1, sizeof(chunk), file)) > 0)
    {
        data.insert(data.end(), chunk, chunk + n);
    }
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
    Kind kind;
    uint32_t width = 0;
    uint32_t height = 0;
    int orientation = 0;
    if (IsPNG(data))
    {
        PngHeader header;
        if (!ReadPngHeader(data, &header))
        {
            return nullptr;
        }
        kind = kPNG;
        width = header.width;
        height = header.height;
        orientation = header.orientation;
    }
    else if (IsJPEG(data))
    {
        if (!ReadJpegHeader(data, &width, &height))
        {
            return nullptr;
        }
        kind = kJPEG;
        orientation = ParseJpegOrientation(data.data(), data.size());
    }
    else
    {
        return nullptr;
    }

    if (0 == width || 0 == height || (uint64_t)width * height > kMaxPixels)
    {
        return nullptr;
    }
    return std::shared_ptr<KitImage>(
        new KitImage(kind, std::move(data), width, height, orientation ? orientation : 1));
}

std::shared_ptr<KitImage> KitImage::CreateWithPixels(uint32_t width, uint32_t height,
                                                     const uint8_t* rgba)
{
    if (!rgba || 0 == width || 0 == height || (uint64_t)width * height > kMaxPixels)
    {
        return nullptr;
    }
    std::vector<uint8_t> data(rgba, rgba + (size_t)width * height * 4);
    return std::shared_ptr<KitImage>(new KitImage(kPixels, std::move(data), width, height, 1));
}

KitImage::KitImage(Kind kind, std::vector<uint8_t> data, uint32_t width, uint32_t height,
                   int orientation)
    : fKind(kind), fData(std::move(data)), fWidth(width), fHeight(height), fExifOrientation(orientation)
{
}

bool KitImage::DecodeRGBA(uint8_t* out) const
{
    if (!out)
    {
        return false;
    }
    switch (fKind)
    {
    case kPNG:
        return DecodePNG(out);
    case kJPEG:
        return DecodeJPEG(out);
    case kPixels:
        memcpy(out, fData.data(), fData.size());
        return true;
    }
    return false;
}

bool KitImage::DecodePNG(uint8_t* out) const
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    if (!png)
    {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    PngSource source = {fData.data(), fData.size(), 0};
    png_bytep* volatile rows = nullptr;
    volatile bool ok = false;
    if (info && 0 == setjmp(png_jmpbuf(png)))
    {
        png_set_read_fn(png, &source, PngRead);
        png_read_info(png, info);
        if (png_get_image_width(png, info) == fWidth && png_get_image_height(png, info) == fHeight)
        {
            int colorType = png_get_color_type(png, info);
            int bitDepth = png_get_bit_depth(png, info);
            if (PNG_COLOR_TYPE_PALETTE == colorType)
            {
                png_set_palette_to_rgb(png);
            }
            if (PNG_COLOR_TYPE_GRAY == colorType && bitDepth < 8)
            {
                png_set_expand_gray_1_2_4_to_8(png);
            }
            if (png_get_valid(png, info, PNG_INFO_tRNS))
            {
                png_set_tRNS_to_alpha(png);
            }
            if (16 == bitDepth)
            {
                png_set_scale_16(png); // rounds, where stripping would truncate
            }
            if (PNG_COLOR_TYPE_GRAY == colorType || PNG_COLOR_TYPE_GRAY_ALPHA == colorType)
            {
                png_set_gray_to_rgb(png);
            }
            if (!(colorType & PNG_COLOR_MASK_ALPHA))
            {
                png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
            }
            png_set_interlace_handling(png);
            png_read_update_info(png, info);

            if (png_get_rowbytes(png, info) == (size_t)fWidth * 4)
            {
                rows = (png_bytep*)malloc(sizeof(png_bytep) * fHeight);
                if (rows)
                {
                    for (uint32_t y = 0; y < fHeight; y++)
                    {
                        rows[y] = out + (size_t)y * fWidth * 4;
                    }
                    png_read_image(png, rows);
                    ok = true;
                }
            }
        }
    }
    free(rows);
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    return ok;
}

bool KitImage::DecodeJPEG(uint8_t* out) const
{
    jpeg_decompress_struct info;
    JpegErrorManager errors;
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = JpegErrorExit;
    errors.base.output_message = JpegOutputMessage;
    uint8_t* volatile cmykRow = nullptr;
    volatile bool ok = false;
    if (0 == setjmp(errors.jump))
    {
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, fData.data(), (unsigned long)fData.size());
        jpeg_read_header(&info, TRUE);
        bool cmyk = JCS_CMYK == info.jpeg_color_space || JCS_YCCK == info.jpeg_color_space;
        info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
        jpeg_start_decompress(&info);
        if (info.output_width == fWidth && info.output_height == fHeight && 4 == info.output_components)
        {
            if (cmyk)
            {
                cmykRow = (uint8_t*)malloc((size_t)fWidth * 4);
            }
            // Files written with an Adobe marker store CMYK inverted.
            bool inverted = info.saw_Adobe_marker;
            while (info.output_scanline < info.output_height)
            {
                uint8_t* row = out + (size_t)info.output_scanline * fWidth * 4;
                if (!cmyk)
                {
                    JSAMPROW rows[1] = {row};
                    jpeg_read_scanlines(&info, rows, 1);
                    continue;
                }
                if (!cmykRow)
                {
                    break;
                }
                JSAMPROW rows[1] = {cmykRow};
                jpeg_read_scanlines(&info, rows, 1);
                for (uint32_t x = 0; x < fWidth; x++)
                {
                    const uint8_t* p = cmykRow + x * 4;
                    unsigned c = inverted ? p[0] : 255 - p[0];
                    unsigned m = inverted ? p[1] : 255 - p[1];
                    unsigned y = inverted ? p[2] : 255 - p[2];
                    unsigned k = inverted ? p[3] : 255 - p[3];
                    row[x * 4 + 0] = (uint8_t)((c * k + 127) / 255);
                    row[x * 4 + 1] = (uint8_t)((m * k + 127) / 255);
                    row[x * 4 + 2] = (uint8_t)((y * k + 127) / 255);
                    row[x * 4 + 3] = 255;
                }
            }
            ok = info.output_scanline == info.output_height && 0 == errors.base.num_warnings;
            if (info.output_scanline == info.output_height)
            {
                jpeg_finish_decompress(&info);
            }
        }
    }
    free(cmykRow);
    jpeg_destroy_decompress(&info);
    return ok;
}

std::shared_ptr<KitImage> KitImage::CreateButton(const char* label, float width, float height, float scale,
                                                float fontSize, uint8_t background)
{
    const uint32_t pw = (uint32_t)std::max(1.f, std::ceil(width * scale));
    const uint32_t ph = (uint32_t)std::max(1.f, std::ceil(height * scale));
    std::vector<uint8_t> rgba((size_t)pw * ph * 4);
    std::vector<uint8_t> coverage((size_t)pw * ph);
    std::shared_ptr<KitFont> font = KitFont::SystemFontOfSize(fontSize * scale);
    if (font)
    {
        const KitTextLayout::Canvas canvas = { coverage.data(), pw, ph, pw };
        const float lineH = font->LineHeight();
        KitTextLayout::DrawInRect(label, *font, 0.f, (ph - lineH) * 0.5f, (float)pw, lineH, KitTextLayout::kCenter,
                                  canvas);
    }
    for (size_t i = 0; i < coverage.size(); ++i)
    {
        const unsigned a = coverage[i];
        uint8_t* p = &rgba[i * 4];
        p[0] = p[1] = p[2] = (uint8_t)((255 * a + background * (255 - a)) / 255);
        p[3] = 255;
    }
    return CreateWithPixels(pw, ph, rgba.data());
}

} // namespace Kel
