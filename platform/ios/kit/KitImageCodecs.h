// Kel::KitImageCodecs: the decoders of the picture formats beyond PNG, JPEG
// and BMP (giflib, libtiff, libwebp, libheif), found in their shared
// libraries the first time a file of that format is read rather than when
// the program starts: a game of PNGs never loads them. Nothing links them;
// the decoders call them through the tables here.
//
// The WebP functions whose headers wrap them inline are called by their
// exported names, with the ABI version the wrappers would pass.
#ifndef KEL_PLATFORM_IOS_KIT_KITIMAGECODECS_H
#define KEL_PLATFORM_IOS_KIT_KITIMAGECODECS_H

#include <gif_lib.h>
#include <libheif/heif.h>
#include <tiffio.h>
#include <webp/decode.h>
#include <webp/demux.h>

// The functions called, by format.
#define KEL_GIF_CALLS(X)                                                                                 \
    X(DGifOpen) X(DGifCloseFile) X(DGifGetRecordType) X(DGifGetImageDesc) X(DGifGetLine) X(DGifGetExtension) \
    X(DGifGetExtensionNext)
#define KEL_TIFF_CALLS(X)                                                                                \
    X(TIFFClientOpenExt) X(TIFFClose) X(TIFFGetField) X(TIFFGetFieldDefaulted) X(TIFFOpenOptionsAlloc)        \
    X(TIFFOpenOptionsFree) X(TIFFOpenOptionsSetMaxSingleMemAlloc) X(TIFFOpenOptionsSetErrorHandlerExtR)       \
    X(TIFFOpenOptionsSetWarningHandlerExtR) X(TIFFRGBAImageOK) X(TIFFRGBAImageBegin) X(TIFFRGBAImageGet)      \
    X(TIFFRGBAImageEnd)
#define KEL_WEBP_CALLS(X)                                                                                \
    X(WebPGetFeaturesInternal) X(WebPInitDecoderConfigInternal) X(WebPINewDecoder) X(WebPIUpdate) X(WebPIDelete) \
    X(WebPDemuxInternal) X(WebPDemuxGetChunk) X(WebPDemuxReleaseChunkIterator) X(WebPDemuxDelete)            \
    X(WebPAnimDecoderOptionsInitInternal) X(WebPAnimDecoderNewInternal) X(WebPAnimDecoderGetInfo)             \
    X(WebPAnimDecoderGetNext) X(WebPAnimDecoderDelete)
#define KEL_HEIF_CALLS(X)                                                                                \
    X(heif_init) X(heif_context_alloc) X(heif_context_free) X(heif_context_read_from_memory_without_copy)       \
    X(heif_context_get_primary_image_handle) X(heif_image_handle_get_width) X(heif_image_handle_get_height)   \
    X(heif_image_handle_release) X(heif_decode_image) X(heif_image_get_width) X(heif_image_get_height)         \
    X(heif_image_get_plane_readonly) X(heif_image_is_premultiplied_alpha) X(heif_image_release)

namespace Kel {

#define KEL_IMAGE_CODEC_POINTER(name) decltype(&::name) name = nullptr;
struct KitGifCalls
{
    KEL_GIF_CALLS(KEL_IMAGE_CODEC_POINTER)
};
struct KitTiffCalls
{
    KEL_TIFF_CALLS(KEL_IMAGE_CODEC_POINTER)
};
struct KitWebPCalls
{
    KEL_WEBP_CALLS(KEL_IMAGE_CODEC_POINTER)
};
struct KitHeifCalls
{
    KEL_HEIF_CALLS(KEL_IMAGE_CODEC_POINTER)
};
#undef KEL_IMAGE_CODEC_POINTER

class KitImageCodecs
{
public:
    // Each opens its libraries on the first call, from any thread, and
    // answers the same table ever after; null when a library or one of its
    // functions is missing (said once in the log).
    static const KitGifCalls* Gif();
    static const KitTiffCalls* Tiff();
    static const KitWebPCalls* WebP();
    static const KitHeifCalls* Heif();
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_KIT_KITIMAGECODECS_H
