// Kel::FFmpegLibrary: FFmpeg's functions, found in its shared libraries the
// first time something needs them (a sound file of the MP4 family, a video
// played or recorded) and not when the program starts: a game that never
// plays such a file never pays for loading them, and none waits for them
// before its first frame. Nothing links FFmpeg; everything calls it through here.
#ifndef KEL_AUDIO_MIXER_FFMPEGLIBRARY_H
#define KEL_AUDIO_MIXER_FFMPEGLIBRARY_H

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <string>

// The functions called, by library.
#define KEL_FFMPEG_UTIL_CALLS(X)                                                                       \
    X(av_channel_layout_copy) X(av_channel_layout_default) X(av_channel_layout_uninit) X(av_frame_alloc) \
    X(av_frame_free) X(av_frame_unref) X(av_free) X(av_freep) X(av_log_set_level) X(av_malloc)           \
    X(av_rescale_q) X(av_dict_set) X(av_dict_free) X(av_frame_get_buffer) X(av_frame_make_writable)
#define KEL_FFMPEG_RESAMPLE_CALLS(X) \
    X(swr_alloc_set_opts2) X(swr_convert) X(swr_free) X(swr_get_out_samples) X(swr_init)
#define KEL_FFMPEG_SCALE_CALLS(X) X(sws_getContext) X(sws_scale) X(sws_freeContext)
#define KEL_FFMPEG_CODEC_CALLS(X)                                                                      \
    X(avcodec_alloc_context3) X(avcodec_flush_buffers) X(avcodec_free_context) X(avcodec_open2)         \
    X(avcodec_parameters_to_context) X(avcodec_receive_frame) X(avcodec_send_packet) X(av_packet_alloc) \
    X(av_packet_free) X(av_packet_unref) X(avcodec_find_decoder) X(avcodec_find_encoder)            \
    X(avcodec_send_frame) X(avcodec_receive_packet) X(avcodec_parameters_from_context) X(av_packet_rescale_ts) \
    X(avcodec_find_encoder_by_name)
#define KEL_FFMPEG_FORMAT_CALLS(X)                                                                          \
    X(avformat_alloc_context) X(avformat_close_input) X(avformat_find_stream_info) X(avformat_open_input)     \
    X(avio_alloc_context) X(avio_context_free) X(av_find_best_stream) X(av_read_frame) X(av_seek_frame)      \
    X(avformat_network_init) X(avformat_alloc_output_context2) X(avformat_new_stream) X(avformat_free_context) \
    X(avio_open) X(avio_closep) X(avformat_write_header) X(av_interleaved_write_frame) X(av_write_trailer)

namespace Kel {

class FFmpegLibrary
{
public:
#define KEL_FFMPEG_POINTER(name) decltype(&::name) name = nullptr;
    KEL_FFMPEG_UTIL_CALLS(KEL_FFMPEG_POINTER)
    KEL_FFMPEG_RESAMPLE_CALLS(KEL_FFMPEG_POINTER)
    KEL_FFMPEG_SCALE_CALLS(KEL_FFMPEG_POINTER)
    KEL_FFMPEG_CODEC_CALLS(KEL_FFMPEG_POINTER)
    KEL_FFMPEG_FORMAT_CALLS(KEL_FFMPEG_POINTER)
#undef KEL_FFMPEG_POINTER

    // The functions once every library opened and has them all, else null
    // (the reason in Error()). Loads them on the first call; any thread.
    static const FFmpegLibrary* Get();
    // Why loading failed; empty when it did not.
    static const std::string& Error();

private:
    static void Load();
};

} // namespace Kel

#endif // KEL_AUDIO_MIXER_FFMPEGLIBRARY_H
