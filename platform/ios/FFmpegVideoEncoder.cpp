#include "platform/ios/FFmpegVideoEncoder.h"

#include "Audio/mixer/FFmpegLibrary.h"

#include "Log.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Kel {

namespace {

// The encoder's fixed quantiser by quality (lower is finer).
int QuantiserFor(int quality)
{
    return 2 == quality ? 2 : (1 == quality ? 5 : 10);
}

} // namespace

FFmpegVideoEncoder::FFmpegVideoEncoder(const std::string& path, int quality)
    : fPath(path), fQuality(quality), fFormat(nullptr), fCodec(nullptr), fStream(nullptr), fFrame(nullptr),
      fPacket(nullptr), fScale(nullptr), fSourceWidth(0), fSourceHeight(0), fLastPts(-1), fFrames(0),
      fFailed(false), fHeaderWritten(false), fFinished(false)
{
}

FFmpegVideoEncoder::~FFmpegVideoEncoder()
{
    Close();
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
    const int w = (int)(width & ~1u);
    const int h = (int)(height & ~1u);
    const AVCodec* codec = ff->avcodec_find_encoder(AV_CODEC_ID_MPEG4);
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
    if (!fStream || !fCodec || !fFrame || !fPacket)
    {
        return false;
    }
    fCodec->width = w;
    fCodec->height = h;
    fCodec->pix_fmt = AV_PIX_FMT_YUV420P;
    fCodec->time_base = AVRational{ 1, kFrameRate };
    fCodec->framerate = AVRational{ kFrameRate, 1 };
    fCodec->gop_size = kFrameRate;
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
    fStream->time_base = fCodec->time_base;
    fFrame->format = AV_PIX_FMT_YUV420P;
    fFrame->width = w;
    fFrame->height = h;
    if (ff->av_frame_get_buffer(fFrame, 0) < 0)
    {
        return false;
    }
    fScale = ff->sws_getContext((int)width, (int)height, AV_PIX_FMT_BGRA, w, h, AV_PIX_FMT_YUV420P, SWS_BILINEAR,
                                nullptr, nullptr, nullptr);
    if (!fScale)
    {
        return false;
    }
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
        return true;
    }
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
    if (ff->avcodec_send_frame(fCodec, fFrame) < 0 || !Drain())
    {
        Kel_Log("WARNING: video recording: '%s' cannot be written\n", fPath.c_str());
        fFailed = true;
        return false;
    }
    fLastPts = pts;
    fFrames++;
    return true;
}

bool FFmpegVideoEncoder::Drain()
{
    const FFmpegLibrary* ff = FFmpegLibrary::Get();
    for (;;)
    {
        const int got = ff->avcodec_receive_packet(fCodec, fPacket);
        if (AVERROR(EAGAIN) == got || AVERROR_EOF == got)
        {
            return true;
        }
        if (got < 0)
        {
            return false;
        }
        // Every picture lasts one frame slot, so the last one counts in the
        // file's duration.
        fPacket->duration = 1;
        ff->av_packet_rescale_ts(fPacket, fCodec->time_base, fStream->time_base);
        fPacket->stream_index = fStream->index;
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
    bool ok = ff->avcodec_send_frame(fCodec, nullptr) >= 0 && Drain();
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
    const FFmpegLibrary* ff = fFormat || fCodec || fFrame || fPacket || fScale ? FFmpegLibrary::Get() : nullptr;
    if (!ff)
    {
        return;
    }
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
    ff->av_packet_free(&fPacket);
    if (fScale)
    {
        ff->sws_freeContext(fScale);
        fScale = nullptr;
    }
    fStream = nullptr;
    fHeaderWritten = false;
}

} // namespace Kel
