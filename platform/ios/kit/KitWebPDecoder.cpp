/*
 * Recognises WebP files by their RIFF/WEBP header, reads their size and EXIF orientation, and
 * decodes them to straight RGBA through the libwebp calls that KitImageCodecs::WebP() provides.
 * ReadInfo and Decode fail when those calls are unavailable. Decode also fails when the file's
 * canvas differs from the width and height passed, so callers pass the size ReadInfo reported.
 * Animated files yield their first composited frame from the animation decoder. Still files are
 * decoded incrementally straight into the caller's buffer, which must hold width*height*4 bytes.
 */
#include "platform/ios/kit/KitWebPDecoder.h"

#include "platform/ios/kit/KitImageCodecs.h"

#include <cstring>

namespace Kel {

namespace {

// The orientation in the file's EXIF chunk (a TIFF structure, which some
// writers put after JPEG's "Exif" marker); 0 when there is none.
int ExifOrientation(const KitWebPCalls& webp, const uint8_t* data, size_t size)
{
    static const uint8_t kExifMarker[6] = {'E', 'x', 'i', 'f', 0, 0};

    const WebPData file = {data, size};
    // The demuxer parses the whole file in memory; a file it cannot parse just gives no
    // orientation.
    WebPDemuxer* demuxer = webp.WebPDemuxInternal(&file, 0, nullptr, WEBP_DEMUX_ABI_VERSION);
    if (!demuxer)
    {
        return 0;
    }
    int orientation = 0;
    WebPChunkIterator chunk;
    // Index 1 asks for the first EXIF chunk; its iterator is released before the demuxer itself is
    // deleted.
    if (webp.WebPDemuxGetChunk(demuxer, "EXIF", 1, &chunk))
    {
        const uint8_t* exif = chunk.chunk.bytes;
        size_t exifSize = chunk.chunk.size;
        if (exifSize >= sizeof(kExifMarker) && 0 == memcmp(exif, kExifMarker, sizeof(kExifMarker)))
        {
            exif += sizeof(kExifMarker);
            exifSize -= sizeof(kExifMarker);
        }
        orientation = KitImage::ParseTiffOrientation(exif, exifSize);
        webp.WebPDemuxReleaseChunkIterator(&chunk);
    }
    webp.WebPDemuxDelete(demuxer);
    return orientation;
}

bool DecodeFirstFrame(const KitWebPCalls& webp, const uint8_t* data, size_t size, uint32_t width, uint32_t height,
                      uint8_t* out)
{
    WebPAnimDecoderOptions options;
    if (!webp.WebPAnimDecoderOptionsInitInternal(&options, WEBP_DEMUX_ABI_VERSION))
    {
        return false;
    }
    options.color_mode = MODE_RGBA;
    options.use_threads = 0;
    const WebPData file = {data, size};
    WebPAnimDecoder* decoder = webp.WebPAnimDecoderNewInternal(&file, &options, WEBP_DEMUX_ABI_VERSION);
    if (!decoder)
    {
        return false;
    }
    WebPAnimInfo info;
    uint8_t* canvas = nullptr;
    int timestamp = 0;
    // The canvas size is checked before any frame is decoded, so a mismatch costs no decoding and
    // leaves out untouched.
    const bool ok = webp.WebPAnimDecoderGetInfo(decoder, &info) && info.canvas_width == width
                    && info.canvas_height == height && webp.WebPAnimDecoderGetNext(decoder, &canvas, &timestamp)
                    && canvas;
    if (ok)
    {
        // The first GetNext gives the canvas after frame one, four bytes per pixel: a 100x50
        // canvas copies 20000 bytes.
        memcpy(out, canvas, (size_t)width * height * 4);
    }
    webp.WebPAnimDecoderDelete(decoder);
    return ok;
}

// A still picture, decoded incrementally so that a file cut short still
// gives the rows it holds.
bool DecodeStill(const KitWebPCalls& webp, const uint8_t* data, size_t size, uint32_t width, uint32_t height,
                 uint8_t* out)
{
    WebPDecoderConfig config;
    if (!webp.WebPInitDecoderConfigInternal(&config, WEBP_DECODER_ABI_VERSION))
    {
        return false;
    }
    config.output.colorspace = MODE_RGBA;
    // With external memory libwebp writes rows directly into out at a stride of width*4, with no
    // buffer of its own.
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = out;
    config.output.u.RGBA.stride = (int)width * 4;
    config.output.u.RGBA.size = (size_t)width * height * 4;
    WebPIDecoder* decoder = webp.WebPINewDecoder(&config.output);
    if (!decoder)
    {
        return false;
    }
    // All bytes go in one update. Rows decoded before the data ends are already in out, but true
    // comes only from a complete decode.
    const VP8StatusCode status = webp.WebPIUpdate(decoder, data, size);
    webp.WebPIDelete(decoder);
    return VP8_STATUS_OK == status;
}

} // anonymous namespace

bool KitWebPDecoder::Matches(const uint8_t* data, size_t size)
{
    // Bytes 0-3 must read RIFF and bytes 8-11 WEBP; the size field between them is not checked,
    // and 12 bytes must exist before comparing.
    return size >= 12 && 0 == memcmp(data, "RIFF", 4) && 0 == memcmp(data + 8, "WEBP", 4);
}

bool KitWebPDecoder::ReadInfo(const uint8_t* data, size_t size, KitImage::Info& info)
{
    const KitWebPCalls* webp = KitImageCodecs::WebP();
    WebPBitstreamFeatures features;
    if (!webp || VP8_STATUS_OK != webp->WebPGetFeaturesInternal(data, size, &features, WEBP_DECODER_ABI_VERSION)
        || features.width <= 0 || features.height <= 0)
    {
        return false;
    }
    info.width = (uint32_t)features.width;
    info.height = (uint32_t)features.height;
    info.orientation = ExifOrientation(*webp, data, size);
    return true;
}

bool KitWebPDecoder::Decode(const uint8_t* data, size_t size, uint32_t width, uint32_t height, uint8_t* out)
{
    const KitWebPCalls* webp = KitImageCodecs::WebP();
    WebPBitstreamFeatures features;
    if (!webp || VP8_STATUS_OK != webp->WebPGetFeaturesInternal(data, size, &features, WEBP_DECODER_ABI_VERSION)
        || (uint32_t)features.width != width || (uint32_t)features.height != height)
    {
        return false;
    }
    // The bitstream's animation flag chooses the decoder; both decode to straight RGBA.
    return features.has_animation ? DecodeFirstFrame(*webp, data, size, width, height, out)
                                  : DecodeStill(*webp, data, size, width, height, out);
}

} // namespace Kel
