/*
 * Decodes JPEG data held in memory through libjpeg, reading either the header alone or every
 * scanline into a caller's buffer of 4-byte pixels. A libjpeg error longjmps back to the setjmp in
 * the calling function, which then skips to the shared cleanup. CMYK and YCCK files are read as
 * CMYK and folded into RGB row by row. Other files come out as RGBA directly.
 */
#include "platform/ios/kit/KitJpegDecoder.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

// libjpeg reports errors by longjmp. The functions that call setjmp below
// hold only plain data, so the jump skips no destructor.

namespace Kel {

namespace {

struct JpegErrorManager
{
    jpeg_error_mgr base;
    jmp_buf jump;
};

void JpegErrorExit(j_common_ptr info)
{
    // The cast holds because each caller passes the base member of a JpegErrorManager to
    // jpeg_std_error, so info->err points at the start of that struct.
    longjmp(((JpegErrorManager*)info->err)->jump, 1);
}

// Swallows libjpeg's messages; warnings are still counted in num_warnings, which Decode checks.
void JpegOutputMessage(j_common_ptr) {}

} // anonymous namespace

bool KitJpegDecoder::Matches(const uint8_t* data, size_t size)
{
    // The SOI marker FF D8 followed by the FF that begins the next marker.
    return size >= 3 && 0xFF == data[0] && 0xD8 == data[1] && 0xFF == data[2];
}

bool KitJpegDecoder::ReadInfo(const uint8_t* data, size_t size, KitImage::Info& info)
{
    jpeg_decompress_struct jpeg;
    JpegErrorManager errors;
    jpeg.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = JpegErrorExit;
    errors.base.output_message = JpegOutputMessage;
    // Volatile so that a value set after setjmp survives a longjmp back to it.
    volatile bool ok = false;
    if (0 == setjmp(errors.jump))
    {
        jpeg_create_decompress(&jpeg);
        jpeg_mem_src(&jpeg, data, (unsigned long)size);
        if (JPEG_HEADER_OK == jpeg_read_header(&jpeg, TRUE))
        {
            info.width = jpeg.image_width;
            info.height = jpeg.image_height;
            ok = true;
        }
    }
    // Runs after both a normal finish and a longjmp, so the decompressor is always released.
    jpeg_destroy_decompress(&jpeg);
    if (ok)
    {
        info.orientation = KitImage::ParseJpegOrientation(data, size);
    }
    return ok;
}

bool KitJpegDecoder::Decode(const uint8_t* data, size_t size, uint32_t width, uint32_t height, uint8_t* out)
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
        jpeg_mem_src(&info, data, (unsigned long)size);
        jpeg_read_header(&info, TRUE);
        bool cmyk = JCS_CMYK == info.jpeg_color_space || JCS_YCCK == info.jpeg_color_space;
        info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
        jpeg_start_decompress(&info);
        // Both CMYK and EXT_RGBA give 4 components; a size that differs from what the caller
        // allocated for leaves ok false and writes nothing.
        if (info.output_width == width && info.output_height == height && 4 == info.output_components)
        {
            if (cmyk)
            {
                cmykRow = (uint8_t*)malloc((size_t)width * 4);
            }
            // Files written with an Adobe marker store CMYK inverted.
            bool inverted = info.saw_Adobe_marker;
            while (info.output_scanline < info.output_height)
            {
                // Rows already read stay in out when a later error longjmps out of the loop.
                uint8_t* row = out + (size_t)info.output_scanline * width * 4;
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
                for (uint32_t x = 0; x < width; x++)
                {
                    const uint8_t* p = cmykRow + x * 4;
                    unsigned c = inverted ? p[0] : 255 - p[0];
                    unsigned m = inverted ? p[1] : 255 - p[1];
                    unsigned y = inverted ? p[2] : 255 - p[2];
                    unsigned k = inverted ? p[3] : 255 - p[3];
                    // Each channel times black, rounded: c=128, k=255 gives (32640+127)/255 = 128.
                    row[x * 4 + 0] = (uint8_t)((c * k + 127) / 255);
                    row[x * 4 + 1] = (uint8_t)((m * k + 127) / 255);
                    row[x * 4 + 2] = (uint8_t)((y * k + 127) / 255);
                    row[x * 4 + 3] = 255;
                }
            }
            // A file that libjpeg had to warn about fails even when every row was produced.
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

} // namespace Kel
