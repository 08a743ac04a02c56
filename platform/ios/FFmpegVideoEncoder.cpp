/*
 * Encodes BGRA pictures, and optionally mono 16-bit samples, into an MP4 file through the library
 * handle from FFmpegLibrary::Get. The first Add calls Open, which sets up the MPEG-4 encoder, the
 * optional AAC track (OpenSound) and the scaler, and writes the header. Each later Add converts a
 * picture to YUV 4:2:0, sends it, and Drain writes the packets to the file. Samples wait in
 * fSoundWaiting, and EncodeSound encodes them only up to the end of the last picture's frame slot.
 * Finish flushes both encoders, pads or cuts the sound, writes the trailer and calls Close; the
 * destructor deletes the file unless Finish succeeded.
 */
#include "platform/ios/FFmpegVideoEncoder.h"

#include "Audio/mixer/FFmpegLibrary.h"

#include "Core/Log.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Kel {

namespace {

// The encoder's fixed quantiser by quality (lower is finer).
int QuantiserFor(int quality)
{
    // Quality 2 gives quantiser 2 and 1 gives 5; 0, or any other value, gives 10.
    return 2 == quality ? 2 : (1 == quality ? 5 : 10);
}

// The sound track's bits a second: plenty for one voice.
const int64_t kSoundBitRate = 96000;

} // namespace

// A negative sound rate is clamped to 0, which means no sound track; nothing is opened until the
// first Add.
FFmpegVideoEncoder::FFmpegVideoEncoder(const std::string& path, int quality, int soundRate)
    : fPath(path), fQuality(quality), fFormat(nullptr), fCodec(nullptr), fStream(nullptr), fFrame(nullptr),
      fSoundRate(std::max(0, soundRate)), fSoundCodec(nullptr), fSoundStream(nullptr), fSoundFrame(nullptr),
      fSoundWaiting(), fSoundGiven(0), fSoundPts(0), fPacket(nullptr), fScale(nullptr), fSourceWidth(0),
      fSourceHeight(0), fLastPts(-1), fFrames(0), fFailed(false), fHeaderWritten(false), fFinished(false)
{
}

FFmpegVideoEncoder::~FFmpegVideoEncoder()
{
    Close();
    // This covers a file that Open only partly made, a Finish that failed, and a Finish never
    // called.
    if (!fFinished)
    {
        std::remove(fPath.c_str());
    }
}

bool FFmpegVideoEncoder::Open(uint32_t width, uint32_t height)
{
    const FFmpegLibrary* ff = FFmpegLibrary::Get();
    if (!ff)
    {
        Kel_Log("WARNING: video recording: %s\n", FFmpegLibrary::Error().c_str());
        return false;
    }
    // Clearing the lowest bit makes both sizes even: a 641x481 source encodes as 640x480, while
    // the scaler still reads all 641x481 pixels.
    const int w = (int)(width & ~1u);
    const int h = (int)(height & ~1u);
    const AVCodec* codec = ff->avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    // A width or height of 0 or 1 rounds to 0 and is refused here.
    if (w <= 0 || h <= 0 || !codec)
    {
        Kel_Log("WARNING: video recording: no MPEG-4 encoder for %ux%u pictures\n", width, height);
        return false;
    }
    if (ff->avformat_alloc_output_context2(&fFormat, nullptr, "mp4", fPath.c_str()) < 0 || !fFormat)
    {
        fFormat = nullptr;
        Kel_Log("WARNING: video recording: cannot make an MP4 file\n");
        return false;
    }
    fStream = ff->avformat_new_stream(fFormat, nullptr);
    fCodec = ff->avcodec_alloc_context3(codec);
    fFrame = ff->av_frame_alloc();
    fPacket = ff->av_packet_alloc();
    // Whatever was already allocated stays in its field for Close to free; Add then marks the
    // encoder failed.
    if (!fStream || !fCodec || !fFrame || !fPacket)
    {
        return false;
    }
    fCodec->width = w;
    fCodec->height = h;
    fCodec->pix_fmt = AV_PIX_FMT_YUV420P;
    fCodec->time_base = AVRational{ 1, kFrameRate };
    fCodec->framerate = AVRational{ kFrameRate, 1 };
    // One key frame each second.
    fCodec->gop_size = kFrameRate;
    // Fixed-quantiser mode: global_quality carries the quantiser in lambda units (quality 1 gives
    // FF_QP2LAMBDA * 5), and no bit rate is targeted.
    fCodec->flags |= AV_CODEC_FLAG_QSCALE;
    fCodec->global_quality = FF_QP2LAMBDA * QuantiserFor(fQuality);
    if (fFormat->oformat->flags & AVFMT_GLOBALHEADER)
    {
        fCodec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    if (ff->avcodec_open2(fCodec, codec, nullptr) < 0
        || ff->avcodec_parameters_from_context(fStream->codecpar, fCodec) < 0)
    {
        Kel_Log("WARNING: video recording: the MPEG-4 encoder does not start\n");
        return false;
    }
    // avformat_write_header may still replace this time base, so Drain rescales every packet from
    // the codec's base to the stream's.
    fStream->time_base = fCodec->time_base;
    fFrame->format = AV_PIX_FMT_YUV420P;
    fFrame->width = w;
    fFrame->height = h;
    if (ff->av_frame_get_buffer(fFrame, 0) < 0)
    {
        return false;
    }
    // A sound stream that exists but could not be filled is already part of the file, so Open
    // fails. Otherwise the partly made AAC objects and any samples kept so far are dropped, and
    // fSoundCodec stays null, which makes AddSound ignore later samples.
    if (fSoundRate > 0 && !OpenSound())
    {
        if (fSoundStream)
        {
            return false; // a stream the file cannot lose
        }
        Kel_Log("WARNING: video recording: no AAC encoder; the video has no sound\n");
        ff->avcodec_free_context(&fSoundCodec);
        ff->av_frame_free(&fSoundFrame);
        fSoundWaiting.clear();
    }
    // The scaler reads the full source size and writes the even size, so bilinear scaling folds in
    // an odd last row or column.
    fScale = ff->sws_getContext((int)width, (int)height, AV_PIX_FMT_BGRA, w, h, AV_PIX_FMT_YUV420P, SWS_BILINEAR,
                                nullptr, nullptr, nullptr);
    if (!fScale)
    {
        return false;
    }
    // Only after the header is written does the encoder count as open, and it records the source
    // size that later pictures must match.
    if (ff->avio_open(&fFormat->pb, fPath.c_str(), AVIO_FLAG_WRITE) < 0
        || ff->avformat_write_header(fFormat, nullptr) < 0)
    {
        Kel_Log("WARNING: video recording: '%s' cannot be written\n", fPath.c_str());
        return false;
    }
    fHeaderWritten = true;
    fSourceWidth = width;
    fSourceHeight = height;
    return true;
}

bool FFmpegVideoEncoder::OpenSound()
{
    const FFmpegLibrary* ff = FFmpegLibrary::Get();
    const AVCodec* codec = ff->avcodec_find_encoder_by_name("aac");
    if (!codec)
    {
        return false;
    }
    fSoundCodec = ff->avcodec_alloc_context3(codec);
    fSoundFrame = ff->av_frame_alloc();
    if (!fSoundCodec || !fSoundFrame)
    {
        return false;
    }
    fSoundCodec->sample_fmt = AV_SAMPLE_FMT_FLTP;
    fSoundCodec->sample_rate = fSoundRate;
    // One channel in its default layout gives the mono track.
    ff->av_channel_layout_default(&fSoundCodec->ch_layout, 1);
    fSoundCodec->bit_rate = kSoundBitRate;
    fSoundCodec->time_base = AVRational{ 1, fSoundRate };
    if (fFormat->oformat->flags & AVFMT_GLOBALHEADER)
    {
        fSoundCodec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    fSoundFrame->format = AV_SAMPLE_FMT_FLTP;
    fSoundFrame->sample_rate = fSoundRate;
    if (ff->avcodec_open2(fSoundCodec, codec, nullptr) < 0
        || ff->av_channel_layout_copy(&fSoundFrame->ch_layout, &fSoundCodec->ch_layout) < 0)
    {
        return false;
    }
    // A frame_size of 0 means the encoder takes any count, so 1024 samples a frame is used then.
    fSoundFrame->nb_samples = fSoundCodec->frame_size > 0 ? fSoundCodec->frame_size : 1024;
    if (ff->av_frame_get_buffer(fSoundFrame, 0) < 0)
    {
        return false;
    }
    // Made last, so that a sound track that cannot start leaves no empty
    // stream in the file.
    fSoundStream = ff->avformat_new_stream(fFormat, nullptr);
    if (!fSoundStream || ff->avcodec_parameters_from_context(fSoundStream->codecpar, fSoundCodec) < 0)
    {
        return false;
    }
    fSoundStream->time_base = fSoundCodec->time_base;
    return true;
}

void FFmpegVideoEncoder::AddSound(const int16_t* samples, size_t count)
{
    // Before the header exists, samples are kept rather than dropped, so sound given before the
    // first picture still starts at second 0.
    if (fFailed || 0 == fSoundRate || (fHeaderWritten && !fSoundCodec) || 0 == count)
    {
        return;
    }
    fSoundWaiting.insert(fSoundWaiting.end(), samples, samples + count);
    fSoundGiven += (int64_t)count;
    // The limit is the sample at the end of the last picture's slot: at 44100 a second with
    // fLastPts 29 it is 30 * 44100 / 30 = 44100.
    if (fHeaderWritten && !EncodeSound((fLastPts + 1) * fSoundRate / kFrameRate, false))
    {
        Kel_Log("WARNING: video recording: '%s' cannot be written\n", fPath.c_str());
        fFailed = true;
    }
}

bool FFmpegVideoEncoder::EncodeSound(int64_t until, bool last)
{
    if (!fSoundCodec)
    {
        return true;
    }
    const FFmpegLibrary* ff = FFmpegLibrary::Get();
    const int64_t frameSize = fSoundCodec->frame_size > 0 ? fSoundCodec->frame_size : 1024;
    size_t used = 0;
    for (;;)
    {
        // Only whole frames go unless last: with 1024-sample frames and 2500 samples waiting, two
        // frames are sent and 452 samples keep waiting, or go as one short final frame.
        const int64_t limit = std::min<int64_t>((int64_t)(fSoundWaiting.size() - used), until - fSoundPts);
        const int64_t n = limit >= frameSize ? frameSize : (last && limit > 0 ? limit : 0);
        if (n <= 0)
        {
            break;
        }
        if (ff->av_frame_make_writable(fSoundFrame) < 0)
        {
            return false;
        }
        fSoundFrame->nb_samples = (int)n;
        // Planar float mono keeps everything in plane 0, and the factor scales int16 samples into
        // [-1, 1).
        float* out = reinterpret_cast<float*>(fSoundFrame->data[0]);
        for (int64_t i = 0; i < n; i++)
        {
            out[i] = fSoundWaiting[used + (size_t)i] * (1.f / 32768.f);
        }
        fSoundFrame->pts = fSoundPts;
        if (ff->avcodec_send_frame(fSoundCodec, fSoundFrame) < 0 || !Drain(fSoundCodec, fSoundStream))
        {
            return false;
        }
        used += (size_t)n;
        fSoundPts += n;
    }
    // Encoded samples are erased once after the loop, which is cheaper than erasing after each
    // frame.
    fSoundWaiting.erase(fSoundWaiting.begin(), fSoundWaiting.begin() + (std::ptrdiff_t)used);
    return true;
}

bool FFmpegVideoEncoder::Add(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t stride, double seconds)
{
    if (fFailed)
    {
        return false;
    }
    if (!fHeaderWritten && !Open(width, height))
    {
        fFailed = true;
        return false;
    }
    if (width != fSourceWidth || height != fSourceHeight)
    {
        // A picture whose size differs from the first picture's is skipped, yet Add reports
        // success.
        return true;
    }
    // The time is rounded to the nearest slot (1.02 s gives 30.6, so slot 31), and negative times
    // count as 0.
    const int64_t pts = (int64_t)std::floor(std::max(0.0, seconds) * kFrameRate + 0.5);
    if (pts <= fLastPts)
    {
        return true;
    }
    const FFmpegLibrary* ff = FFmpegLibrary::Get();
    const uint8_t* planes[1] = { pixels };
    const int strides[1] = { (int)stride };
    ff->sws_scale(fScale, planes, strides, 0, (int)height, fFrame->data, fFrame->linesize);
    fFrame->pts = pts;
    // After each picture, sound is encoded up to the end of that picture's slot, so both tracks
    // reach the file interleaved.
    if (ff->avcodec_send_frame(fCodec, fFrame) < 0 || !Drain(fCodec, fStream)
        || !EncodeSound((pts + 1) * fSoundRate / kFrameRate, false))
    {
        Kel_Log("WARNING: video recording: '%s' cannot be written\n", fPath.c_str());
        fFailed = true;
        return false;
    }
    fLastPts = pts;
    fFrames++;
    return true;
}

bool FFmpegVideoEncoder::Drain(AVCodecContext* codec, AVStream* stream)
{
    const FFmpegLibrary* ff = FFmpegLibrary::Get();
    for (;;)
    {
        const int got = ff->avcodec_receive_packet(codec, fPacket);
        // EAGAIN means the encoder wants more input, and EOF means it has been flushed; both end
        // the drain without an error.
        if (AVERROR(EAGAIN) == got || AVERROR_EOF == got)
        {
            return true;
        }
        if (got < 0)
        {
            return false;
        }
        if (codec == fCodec)
        {
            // Every picture lasts one frame slot, so the last one counts in
            // the file's duration.
            fPacket->duration = 1;
        }
        // Moves timestamps from the codec's base (1/30 for pictures, 1/rate for sound) to the
        // stream's base, which the muxer chose.
        ff->av_packet_rescale_ts(fPacket, codec->time_base, stream->time_base);
        fPacket->stream_index = stream->index;
        if (ff->av_interleaved_write_frame(fFormat, fPacket) < 0)
        {
            return false;
        }
    }
}

bool FFmpegVideoEncoder::Finish()
{
    if (!fHeaderWritten || fFailed)
    {
        return false;
    }
    const FFmpegLibrary* ff = FFmpegLibrary::Get();
    // A null frame starts the flush, and Drain collects the delayed packets until EOF.
    bool ok = ff->avcodec_send_frame(fCodec, nullptr) >= 0 && Drain(fCodec, fStream);
    if (fSoundCodec)
    {
        // The sound ends where the pictures do.
        const int64_t end = (fLastPts + 1) * fSoundRate / kFrameRate;
        // With 30 pictures at 44100 the end is 44100: with fSoundPts at 43008, the waiting samples
        // are cut or zero-padded to 1092.
        fSoundWaiting.resize((size_t)std::max<int64_t>(0, end - fSoundPts), 0);
        // Once a step fails, && skips the steps after it.
        ok = ok && EncodeSound(end, true) && ff->avcodec_send_frame(fSoundCodec, nullptr) >= 0
            && Drain(fSoundCodec, fSoundStream);
    }
    // The trailer is still attempted after a failed flush, and before Close frees the context.
    ok = ff->av_write_trailer(fFormat) >= 0 && ok;
    Close();
    if (!ok || 0 == fFrames)
    {
        Kel_Log("WARNING: video recording: '%s' cannot be written\n", fPath.c_str());
        return false;
    }
    fFinished = true;
    return true;
}

void FFmpegVideoEncoder::Close()
{
    // The library is looked up only when something exists to free, so a second Close, or one on an
    // encoder never opened, does nothing.
    const FFmpegLibrary* ff = fFormat || fCodec || fFrame || fPacket || fScale || fSoundCodec || fSoundFrame
        ? FFmpegLibrary::Get()
        : nullptr;
    if (!ff)
    {
        return;
    }
    // The output file is closed before the context is freed, since freeing the context does not
    // close it.
    if (fFormat && fFormat->pb)
    {
        ff->avio_closep(&fFormat->pb);
    }
    if (fFormat)
    {
        ff->avformat_free_context(fFormat);
        fFormat = nullptr;
    }
    ff->avcodec_free_context(&fCodec);
    ff->av_frame_free(&fFrame);
    ff->avcodec_free_context(&fSoundCodec);
    ff->av_frame_free(&fSoundFrame);
    // The streams belong to the format context and were freed with it; only the pointers remain to
    // clear.
    fSoundStream = nullptr;
    fSoundWaiting.clear();
    ff->av_packet_free(&fPacket);
    if (fScale)
    {
        ff->sws_freeContext(fScale);
        fScale = nullptr;
    }
    fStream = nullptr;
    // With the header flag cleared, a second Finish returns false.
    fHeaderWritten = false;
}

} // namespace Kel
