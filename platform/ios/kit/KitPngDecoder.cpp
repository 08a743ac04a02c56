/*
 * PNG data held in memory is decoded through libpng. PngSource and PngRead feed the bytes to
 * libpng, and PngError turns every libpng error into a longjmp back to the setjmp in ReadInfo or
 * Decode. ReadInfo reads only the chunks before the image data, for the size and any eXIf
 * orientation. Decode reads from the start again, fails unless the size matches the caller's, and
 * sets transforms so each colour type comes out as 8-bit RGBA written straight into out. Each call
 * creates and destroys its own libpng structs, so nothing carries over between calls.
 */
#include "platform/ios/kit/KitPngDecoder.h"

#include <cstdlib>
#include <cstring>

#include <png.h>

// libpng reports errors by longjmp. The functions that call setjmp below
// hold only plain data, so the jump skips no destructor.

namespace Kel {

namespace {

const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

struct PngSource
{
    const uint8_t* data;
    size_t size;
    size_t position;
};

void PngRead(png_structp png, png_bytep out, png_size_t count)
{
    PngSource* source = (PngSource*)png_get_io_ptr(png);
    // Position never passes size, because each read advances it by at most what is available.
    size_t available = source->size - source->position;
    if (0 == available)
    {
        // png_error does not return, so the memcpy below never runs with nothing left.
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
    // libpng requires the error function not to return. The jump lands at setjmp with 1, skipping
    // the reading code and going straight to cleanup with ok still false.
    png_longjmp(png, 1);
}

// Warnings are dropped so that they never stop decoding.
void PngWarning(png_structp, png_const_charp) {}

} // anonymous namespace

bool KitPngDecoder::Matches(const uint8_t* data, size_t size)
{
    return size >= 8 && 0 == memcmp(data, kPngSignature, 8);
}

bool KitPngDecoder::ReadInfo(const uint8_t* data, size_t size, KitImage::Info& info)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    if (!png)
    {
        return false;
    }
    png_infop pngInfo = png_create_info_struct(png);
    PngSource source = {data, size, 0};
    // This is volatile because it is written after setjmp, and a non-volatile local's value is
    // indeterminate after the longjmp.
    volatile bool ok = false;
    if (pngInfo && 0 == setjmp(png_jmpbuf(png)))
    {
        png_set_read_fn(png, &source, PngRead);
        png_read_info(png, pngInfo);
        info.width = png_get_image_width(png, pngInfo);
        info.height = png_get_image_height(png, pngInfo);
        // Orientation 0 remains when the file has no eXIf chunk before the image data.
        info.orientation = 0;
#if defined(PNG_eXIf_SUPPORTED)
        png_uint_32 exifSize = 0;
        png_bytep exif = nullptr;
        if (png_get_eXIf_1(png, pngInfo, &exifSize, &exif) && exif)
        {
            info.orientation = KitImage::ParseTiffOrientation(exif, exifSize);
        }
#endif
        ok = true;
    }
    // The info pointer is passed only when it was created.
    png_destroy_read_struct(&png, pngInfo ? &pngInfo : nullptr, nullptr);
    return ok;
}

bool KitPngDecoder::Decode(const uint8_t* data, size_t size, uint32_t width, uint32_t height, uint8_t* out)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    if (!png)
    {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    PngSource source = {data, size, 0};
    // A volatile pointer, so the free below sees the allocation even after an error jumps back.
    png_bytep* volatile rows = nullptr;
    volatile bool ok = false;
    if (info && 0 == setjmp(png_jmpbuf(png)))
    {
        png_set_read_fn(png, &source, PngRead);
        png_read_info(png, info);
        // A size other than the caller's returns false without touching out.
        if (png_get_image_width(png, info) == width && png_get_image_height(png, info) == height)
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
            // This makes png_read_image assemble interlaced passes into whole rows.
            png_set_interlace_handling(png);
            // Updating the info lets rowbytes reflect the transforms above.
            png_read_update_info(png, info);

            // Anything but 4 bytes per pixel after the transforms is refused rather than written
            // past out.
            if (png_get_rowbytes(png, info) == (size_t)width * 4)
            {
                rows = (png_bytep*)malloc(sizeof(png_bytep) * height);
                if (rows)
                {
                    for (uint32_t y = 0; y < height; y++)
                    {
                        // Rows point straight into out, so libpng decodes in place with no copy.
                        rows[y] = out + (size_t)y * width * 4;
                    }
                    png_read_image(png, rows);
                    // A read error jumps away before this line, so a cut-short file returns false
                    // with the rows before the cut already in out.
                    ok = true;
                }
            }
        }
    }
    free(rows);
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    return ok;
}

} // namespace Kel
