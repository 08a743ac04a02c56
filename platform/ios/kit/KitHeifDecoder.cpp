/*
 * Tests whether a byte buffer is a HEIF file by the brands in its leading ftyp box. It reads and
 * decodes the file's primary image through the libheif table that KitImageCodecs::Heif opens on
 * first use. ReadInfo and Decode each build their own PrimaryImage over the caller's bytes, so the
 * context and handle are freed on every return path. Decode checks the requested size against the
 * image again before writing anything. It then copies the decoded interleaved RGBA rows into the
 * tightly packed out buffer and turns premultiplied alpha into straight alpha.
 */
#include "platform/ios/kit/KitHeifDecoder.h"

#include "platform/ios/kit/KitImageCodecs.h"
#include "platform/ios/kit/KitPixelOps.h"

#include <cstring>

namespace Kel {

namespace {

// The primary image of a HEIF file read from memory, released with the
// object. The file's bytes must outlive it: the library reads them in place.
class PrimaryImage
{
public:
    // The file is read in place, so data must stay valid for this object's whole life. The handle
    // is requested only when the read succeeds; otherwise it stays null.
    PrimaryImage(const KitHeifCalls& heif, const uint8_t* data, size_t size) : fHeif(heif)
    {
        fContext = fHeif.heif_context_alloc();
        if (fContext && heif_error_Ok == fHeif.heif_context_read_from_memory_without_copy(fContext, data, size, nullptr).code)
        {
            fHeif.heif_context_get_primary_image_handle(fContext, &fHandle);
        }
    }
    // Frees in the reverse order of allocation: the handle first, then the context it came from.
    ~PrimaryImage()
    {
        if (fHandle)
        {
            fHeif.heif_image_handle_release(fHandle);
        }
        if (fContext)
        {
            fHeif.heif_context_free(fContext);
        }
    }
    PrimaryImage(const PrimaryImage&) = delete;
    PrimaryImage& operator=(const PrimaryImage&) = delete;

    // Null when the file holds no primary image.
    heif_image_handle* Handle() const { return fHandle; }
    // Both sizes query the handle, so callers check Handle() before calling them.
    uint32_t Width() const { return (uint32_t)fHeif.heif_image_handle_get_width(fHandle); }
    uint32_t Height() const { return (uint32_t)fHeif.heif_image_handle_get_height(fHandle); }

private:
    const KitHeifCalls& fHeif;
    heif_context* fContext = nullptr;
    heif_image_handle* fHandle = nullptr;
};

// The ftyp box starts with its own total size as four big-endian bytes.
uint32_t ReadBigEndian32(const uint8_t* p)
{
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

} // anonymous namespace

bool KitHeifDecoder::Matches(const uint8_t* data, size_t size)
{
    static const char* const kBrands[] = {"heic", "heix", "heim", "heis", "hevc", "hevx", "hevm", "hevs",
                                          "mif1", "msf1", "avif", "avis"};
    // Sixteen bytes is the least that can hold the box size, the ftyp tag, the major brand and the
    // minor version.
    if (size < 16 || 0 != memcmp(data + 4, "ftyp", 4))
    {
        return false;
    }
    // The major brand, then the compatible brands after the minor version.
    size_t end = ReadBigEndian32(data);
    // The box's declared size bounds the scan, clipped to the buffer. Example: a 24-byte box gives
    // the major brand at 8, skips the minor version at 12, and checks compatible brands at 16 and
    // 20.
    end = end < size ? end : size;
    for (size_t at = 8; at + 4 <= end; at += (8 == at ? 8 : 4))
    {
        for (const char* brand : kBrands)
        {
            if (0 == memcmp(data + at, brand, 4))
            {
                return true;
            }
        }
    }
    return false;
}

bool KitHeifDecoder::ReadInfo(const uint8_t* data, size_t size, KitImage::Info& info)
{
    const KitHeifCalls* heif = KitImageCodecs::Heif();
    if (!heif)
    {
        return false;
    }
    PrimaryImage primary(*heif, data, size);
    // A zero width or height counts as no image at all.
    if (!primary.Handle() || 0 == primary.Width() || 0 == primary.Height())
    {
        return false;
    }
    info.width = primary.Width();
    info.height = primary.Height();
    info.orientation = 0;
    return true;
}

bool KitHeifDecoder::Decode(const uint8_t* data, size_t size, uint32_t width, uint32_t height, uint8_t* out)
{
    const KitHeifCalls* heif = KitImageCodecs::Heif();
    if (!heif)
    {
        return false;
    }
    PrimaryImage primary(*heif, data, size);
    // The caller sizes out from ReadInfo, so a mismatch would make out the wrong size; nothing is
    // written in that case.
    if (!primary.Handle() || primary.Width() != width || primary.Height() != height)
    {
        return false;
    }
    heif_image* image = nullptr;
    const heif_error error = heif->heif_decode_image(primary.Handle(), &image, heif_colorspace_RGB,
                                                     heif_chroma_interleaved_RGBA, nullptr);
    if (heif_error_Ok != error.code || !image)
    {
        return false;
    }
    // Rows of the plane may be padded, so stride must cover at least width * 4 bytes. The rows are
    // then copied one at a time into out with no padding between them.
    int stride = 0;
    const uint8_t* plane = heif->heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
    const bool ok = plane && (uint32_t)heif->heif_image_get_width(image, heif_channel_interleaved) == width
                    && (uint32_t)heif->heif_image_get_height(image, heif_channel_interleaved) == height
                    && stride >= (int)width * 4;
    if (ok)
    {
        for (uint32_t y = 0; y < height; y++)
        {
            memcpy(out + (size_t)y * width * 4, plane + (size_t)y * stride, (size_t)width * 4);
        }
        // out must hold straight alpha, so premultiplied output is converted back over all width *
        // height pixels.
        if (heif->heif_image_is_premultiplied_alpha(image))
        {
            KitPixelOps::Unpremultiply(out, (size_t)width * height);
        }
    }
    // Released on both success and failure, after the copy has finished.
    heif->heif_image_release(image);
    return ok;
}

} // namespace Kel
