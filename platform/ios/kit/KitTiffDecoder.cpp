#include "platform/ios/kit/KitTiffDecoder.h"

#include "platform/ios/kit/KitImageCodecs.h"
#include "platform/ios/kit/KitPixelOps.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace Kel {

namespace {

// No single block libtiff allocates for a damaged directory may pass this.
const tmsize_t kMaxAllocation = (tmsize_t)1 << 30;

struct TiffSource
{
    const uint8_t* data;
    size_t size;
    uint64_t position;
};

tmsize_t TiffRead(thandle_t handle, void* out, tmsize_t count)
{
    TiffSource* source = (TiffSource*)handle;
    if (count <= 0 || source->position >= source->size)
    {
        return 0;
    }
    size_t n = std::min((size_t)count, source->size - (size_t)source->position);
    memcpy(out, source->data + source->position, n);
    source->position += n;
    return (tmsize_t)n;
}

tmsize_t TiffWrite(thandle_t, void*, tmsize_t)
{
    return 0;
}

toff_t TiffSeek(thandle_t handle, toff_t offset, int whence)
{
    TiffSource* source = (TiffSource*)handle;
    // Offsets are unsigned: a step back arrives wrapped and wraps back.
    const uint64_t base = SEEK_CUR == whence ? source->position : SEEK_END == whence ? source->size : 0;
    source->position = base + offset;
    return source->position;
}

int TiffClose(thandle_t)
{
    return 0;
}

toff_t TiffSize(thandle_t handle)
{
    return ((TiffSource*)handle)->size;
}

int TiffMap(thandle_t, void**, toff_t*)
{
    return 0;
}

void TiffUnmap(thandle_t, void*, toff_t) {}

// The texture factory says when a file cannot be read; libtiff's own words
// would only repeat it on the console.
int TiffQuiet(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

// A TIFF opened on memory, closed with the object.
class TiffFile
{
public:
    TiffFile(const KitTiffCalls& tiff, const uint8_t* data, size_t size)
        : fTiff(tiff), fSource{data, size, 0}
    {
        TIFFOpenOptions* options = fTiff.TIFFOpenOptionsAlloc();
        if (!options)
        {
            return;
        }
        fTiff.TIFFOpenOptionsSetMaxSingleMemAlloc(options, kMaxAllocation);
        fTiff.TIFFOpenOptionsSetErrorHandlerExtR(options, TiffQuiet, nullptr);
        fTiff.TIFFOpenOptionsSetWarningHandlerExtR(options, TiffQuiet, nullptr);
        // "m": read through the procedures above, never from a mapping.
        fFile = fTiff.TIFFClientOpenExt("image", "rm", (thandle_t)&fSource, TiffRead, TiffWrite, TiffSeek, TiffClose,
                                        TiffSize, TiffMap, TiffUnmap, options);
        fTiff.TIFFOpenOptionsFree(options);
    }
    ~TiffFile()
    {
        if (fFile)
        {
            fTiff.TIFFClose(fFile);
        }
    }
    TiffFile(const TiffFile&) = delete;
    TiffFile& operator=(const TiffFile&) = delete;

    // Null when the file has no readable first directory.
    TIFF* File() const { return fFile; }

private:
    const KitTiffCalls& fTiff;
    TiffSource fSource;
    TIFF* fFile = nullptr;
};

} // anonymous namespace

bool KitTiffDecoder::Matches(const uint8_t* data, size_t size)
{
    // Classic TIFF (42) and BigTIFF (43), either byte order.
    return size >= 4
           && ((('I' == data[0] && 'I' == data[1]) && (42 == data[2] || 43 == data[2]) && 0 == data[3])
               || (('M' == data[0] && 'M' == data[1]) && 0 == data[2] && (42 == data[3] || 43 == data[3])));
}

bool KitTiffDecoder::ReadInfo(const uint8_t* data, size_t size, KitImage::Info& info)
{
    const KitTiffCalls* tiff = KitImageCodecs::Tiff();
    if (!tiff)
    {
        return false;
    }
    TiffFile file(*tiff, data, size);
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t orientation = 0;
    char message[1024];
    if (!file.File() || !tiff->TIFFGetField(file.File(), TIFFTAG_IMAGEWIDTH, &width)
        || !tiff->TIFFGetField(file.File(), TIFFTAG_IMAGELENGTH, &height)
        || !tiff->TIFFRGBAImageOK(file.File(), message))
    {
        return false;
    }
    tiff->TIFFGetFieldDefaulted(file.File(), TIFFTAG_ORIENTATION, &orientation);
    info.width = width;
    info.height = height;
    info.orientation = orientation >= 1 && orientation <= 8 ? orientation : 0;
    return true;
}

bool KitTiffDecoder::Decode(const uint8_t* data, size_t size, uint32_t width, uint32_t height, uint8_t* out)
{
    const KitTiffCalls* tiff = KitImageCodecs::Tiff();
    if (!tiff)
    {
        return false;
    }
    TiffFile file(*tiff, data, size);
    char message[1024];
    TIFFRGBAImage image;
    if (!file.File() || !tiff->TIFFRGBAImageOK(file.File(), message)
        || !tiff->TIFFRGBAImageBegin(&image, file.File(), 0, message))
    {
        return false;
    }
    bool ok = false;
    if (image.width == width && image.height == height)
    {
        // Rows and columns as stored: the orientation is the bitmap's to
        // apply, as for a JPEG.
        image.req_orientation = image.orientation;
        // libtiff fills 32-bit words of premultiplied RGBA: in place where
        // out is aligned for them (each word is read before its four bytes
        // are written back), else in a buffer of their own.
        const size_t count = (size_t)width * height;
        std::vector<uint32_t> words;
        uint32_t* raster = reinterpret_cast<uint32_t*>(out);
        if (0 != reinterpret_cast<uintptr_t>(out) % alignof(uint32_t))
        {
            words.resize(count);
            raster = words.data();
        }
        memset(raster, 0, count * 4);
        ok = tiff->TIFFRGBAImageGet(&image, raster, width, height);
        for (size_t i = 0; i < count; i++)
        {
            const uint32_t word = raster[i];
            uint8_t* pixel = out + i * 4;
            pixel[0] = (uint8_t)TIFFGetR(word);
            pixel[1] = (uint8_t)TIFFGetG(word);
            pixel[2] = (uint8_t)TIFFGetB(word);
            pixel[3] = (uint8_t)TIFFGetA(word);
        }
        KitPixelOps::Unpremultiply(out, count);
    }
    tiff->TIFFRGBAImageEnd(&image);
    return ok;
}

} // namespace Kel
