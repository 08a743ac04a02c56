// The FFmpeg backend: the MP4 family (M4A, 3GP), raw AAC (ADTS), AMR, AC-3
// and IMA4, and in the second pass whatever libsndfile refuses (a CAF
// holding AAC). Reads through the sample's stream with custom I/O; decoded
// frames are converted to interleaved 16-bit (the file's own channels) and
// then to the client's format.
//
// Rewinding opens the file again from its first byte, so a rewound stream
// gives exactly the samples of the first pass (codec delay and priming
// included); seeking lands on the sample asked for by discarding what the
// demuxer's seek delivers before it.
//
// FFmpeg's libraries (and the hundred codec libraries they pull in) are
// opened when the first file needs them, not when the program starts: a
// game that never plays such a file never pays for loading them, and no
// game waits for them before its first frame.
#include "SoundDecoderBackend.h"

#include "FFmpegLibrary.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>


namespace {

// FFmpeg's functions; valid once EnsureFFmpeg() has answered true.
const Kel::FFmpegLibrary* gFFLibrary = nullptr;
#define gFF (*gFFLibrary)

// True once FFmpeg's functions can be called; else the reason is in
// Kel::FFmpegLibrary::Error().
bool EnsureFFmpeg()
{
    gFFLibrary = Kel::FFmpegLibrary::Get();
    return nullptr != gFFLibrary;
}

const char* kExtensions[] = {
    "mp4", "m4a", "aac", "adts", "3gp", "3gpp", "3g2", "3gp2", "amr", "amrf",
    "ac3", "ima4", "ima", nullptr,
};

const int kIOBufferSize = 16384;
const long kScratchFrames = 1024;

struct FFmpegState
{
    SoundStream* stream;
    int64_t origin;
    AVIOContext* io;
    AVFormatContext* format;
    AVCodecContext* codec;
    SwrContext* resampler;
    AVPacket* packet;
    AVFrame* frame;
    int streamIndex;
    int channels;
    int rate;
    bool draining; // the demuxer is done; the codec is being flushed
    bool finished;
    // Converted frames not yet handed out.
    int16_t* pending;
    long pendingCapacity; // frames
    long pendingCount;
    long pendingRead;
    int64_t position;  // file frames handed out (or skipped) so far
    int64_t skipUntil; // discard frames before this one (after a seek)
    int16_t* scratch;
};

int ReadPacket(void* user, uint8_t* buffer, int size)
{
    FFmpegState* state = static_cast<FFmpegState*>(user);
    const size_t got = SoundStream_Read(state->stream, buffer, 1, static_cast<size_t>(size));
    return got > 0 ? static_cast<int>(got) : AVERROR_EOF;
}

int64_t SeekStream(void* user, int64_t offset, int whence)
{
    FFmpegState* state = static_cast<FFmpegState*>(user);
    if (whence & AVSEEK_SIZE)
    {
        const int64_t here = SoundStream_Seek(state->stream, 0, SEEK_CUR);
        const int64_t end = SoundStream_Seek(state->stream, 0, SEEK_END);
        SoundStream_Seek(state->stream, here, SEEK_SET);
        return end < 0 ? -1 : end - state->origin;
    }
    whence &= ~AVSEEK_FORCE;
    if (SEEK_SET == whence)
    {
        offset += state->origin;
    }
    const int64_t at = SoundStream_Seek(state->stream, offset, whence);
    return at < 0 ? -1 : at - state->origin;
}

void CloseDemuxer(FFmpegState* state)
{
    gFF.swr_free(&state->resampler);
    gFF.avcodec_free_context(&state->codec);
    if (state->format)
    {
        gFF.avformat_close_input(&state->format);
    }
    if (state->io)
    {
        gFF.av_freep(&state->io->buffer);
        gFF.avio_context_free(&state->io);
    }
}

// Opens the file at the stream's origin: demuxer, the best audio stream, its
// decoder and the conversion to interleaved 16-bit.
bool OpenDemuxer(FFmpegState* state)
{
    if (SoundStream_Seek(state->stream, state->origin, SEEK_SET) < 0)
    {
        return false;
    }
    uint8_t* ioBuffer = static_cast<uint8_t*>(gFF.av_malloc(kIOBufferSize));
    state->io = ioBuffer ? gFF.avio_alloc_context(ioBuffer, kIOBufferSize, 0, state, ReadPacket, nullptr, SeekStream) : nullptr;
    if (!state->io)
    {
        gFF.av_free(ioBuffer);
        return false;
    }
    state->format = gFF.avformat_alloc_context();
    if (!state->format)
    {
        CloseDemuxer(state);
        return false;
    }
    state->format->pb = state->io;
    if (gFF.avformat_open_input(&state->format, "", nullptr, nullptr) < 0)
    {
        state->format = nullptr; // freed by the failed open
        CloseDemuxer(state);
        return false;
    }
    const AVCodec* decoder = nullptr;
    if (gFF.avformat_find_stream_info(state->format, nullptr) < 0
        || (state->streamIndex = gFF.av_find_best_stream(state->format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0)) < 0
        || !decoder)
    {
        CloseDemuxer(state);
        return false;
    }
    AVStream* stream = state->format->streams[state->streamIndex];
    state->codec = gFF.avcodec_alloc_context3(decoder);
    if (!state->codec
        || gFF.avcodec_parameters_to_context(state->codec, stream->codecpar) < 0
        || gFF.avcodec_open2(state->codec, decoder, nullptr) < 0
        || state->codec->ch_layout.nb_channels < 1 || state->codec->sample_rate < 1)
    {
        CloseDemuxer(state);
        return false;
    }
    AVChannelLayout in;
    if (AV_CHANNEL_ORDER_UNSPEC == state->codec->ch_layout.order)
    {
        gFF.av_channel_layout_default(&in, state->codec->ch_layout.nb_channels);
    }
    else
    {
        gFF.av_channel_layout_copy(&in, &state->codec->ch_layout);
    }
    // The same layout out as in: only the sample format changes, so no
    // channel is mixed into another.
    if (gFF.swr_alloc_set_opts2(&state->resampler, &in, AV_SAMPLE_FMT_S16, state->codec->sample_rate,
                            &in, state->codec->sample_fmt, state->codec->sample_rate, 0, nullptr) < 0
        || gFF.swr_init(state->resampler) < 0)
    {
        gFF.av_channel_layout_uninit(&in);
        CloseDemuxer(state);
        return false;
    }
    gFF.av_channel_layout_uninit(&in);
    state->channels = state->codec->ch_layout.nb_channels;
    state->rate = state->codec->sample_rate;
    state->draining = false;
    state->finished = false;
    state->pendingCount = state->pendingRead = 0;
    state->position = 0;
    state->skipUntil = 0;
    return true;
}

bool EnsurePending(FFmpegState* state, long frames)
{
    if (frames <= state->pendingCapacity)
    {
        return true;
    }
    int16_t* grown = static_cast<int16_t*>(realloc(state->pending, sizeof(int16_t) * frames * state->channels));
    if (!grown)
    {
        return false;
    }
    state->pending = grown;
    state->pendingCapacity = frames;
    return true;
}

// Converts a decoded frame into the pending block. The first frame after a
// seek tells where the demuxer landed.
bool TakeFrame(FFmpegState* state, bool afterSeek)
{
    AVFrame* frame = state->frame;
    if (afterSeek && AV_NOPTS_VALUE != frame->pts)
    {
        const AVRational base = state->format->streams[state->streamIndex]->time_base;
        state->position = gFF.av_rescale_q(frame->pts, base, AVRational{1, state->rate});
    }
    const long capacity = gFF.swr_get_out_samples(state->resampler, frame->nb_samples);
    if (capacity < 0 || !EnsurePending(state, capacity))
    {
        return false;
    }
    uint8_t* out[1] = {reinterpret_cast<uint8_t*>(state->pending)};
    const int converted = gFF.swr_convert(state->resampler, out, capacity,
                                      const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
    gFF.av_frame_unref(frame);
    if (converted < 0)
    {
        return false;
    }
    state->pendingCount = converted;
    state->pendingRead = 0;
    return true;
}

// Decodes until converted frames are pending: 1, 0 at the end, -1 on error.
int DecodeMore(FFmpegState* state, bool afterSeek)
{
    for (;;)
    {
        const int received = gFF.avcodec_receive_frame(state->codec, state->frame);
        if (0 == received)
        {
            if (!TakeFrame(state, afterSeek))
            {
                return -1;
            }
            if (state->pendingCount > 0)
            {
                return 1;
            }
            continue;
        }
        if (AVERROR_EOF == received)
        {
            state->finished = true;
            return 0;
        }
        if (AVERROR(EAGAIN) != received)
        {
            return -1;
        }
        if (state->draining)
        {
            state->finished = true;
            return 0;
        }
        const int read = gFF.av_read_frame(state->format, state->packet);
        if (read < 0)
        {
            state->draining = true;
            gFF.avcodec_send_packet(state->codec, nullptr);
            continue;
        }
        if (state->packet->stream_index == state->streamIndex)
        {
            const int sent = gFF.avcodec_send_packet(state->codec, state->packet);
            // A damaged packet is skipped, as players do.
            if (sent < 0 && AVERROR(EAGAIN) != sent && AVERROR_INVALIDDATA != sent)
            {
                gFF.av_packet_unref(state->packet);
                return -1;
            }
        }
        gFF.av_packet_unref(state->packet);
    }
}

long Pull(void* user, int16_t* frames, long maxFrames)
{
    FFmpegState* state = static_cast<FFmpegState*>(user);
    long done = 0;
    while (done < maxFrames)
    {
        if (state->pendingRead >= state->pendingCount)
        {
            if (state->finished)
            {
                break;
            }
            const int more = DecodeMore(state, false);
            if (more < 0)
            {
                return done > 0 ? done : -1;
            }
            if (0 == more)
            {
                break;
            }
        }
        long available = state->pendingCount - state->pendingRead;
        if (state->position < state->skipUntil)
        {
            const int64_t skip = state->skipUntil - state->position;
            const long dropped = skip < available ? static_cast<long>(skip) : available;
            state->pendingRead += dropped;
            state->position += dropped;
            continue;
        }
        const long take = available < maxFrames - done ? available : maxFrames - done;
        memcpy(frames + done * state->channels, state->pending + state->pendingRead * state->channels,
               sizeof(int16_t) * take * state->channels);
        state->pendingRead += take;
        state->position += take;
        done += take;
    }
    return done;
}

int Init()
{
    // The libraries are opened by the first Open.
    return 1;
}

void Quit()
{
}

void FreeState(FFmpegState* state)
{
    CloseDemuxer(state);
    gFF.av_packet_free(&state->packet);
    gFF.av_frame_free(&state->frame);
    free(state->pending);
    free(state->scratch);
    delete state;
}

int Open(Sound_Sample* sample, const char*)
{
    Sound_SampleInternal* internal = SoundDecoder_Internal(sample);
    if (!EnsureFFmpeg())
    {
        SoundDecoder_SetError("%s", Kel::FFmpegLibrary::Error().c_str());
        return 0;
    }
    FFmpegState* state = new (std::nothrow) FFmpegState{};
    if (!state)
    {
        SoundDecoder_SetError("Out of memory");
        return 0;
    }
    state->stream = internal->stream;
    state->origin = SoundStream_Seek(internal->stream, 0, SEEK_CUR);
    state->packet = gFF.av_packet_alloc();
    state->frame = gFF.av_frame_alloc();
    if (state->origin < 0 || !state->packet || !state->frame || !OpenDemuxer(state))
    {
        FreeState(state);
        SoundDecoder_SetError("FFmpeg: Not valid audio data.");
        return 0;
    }
    state->scratch = static_cast<int16_t*>(malloc(sizeof(int16_t) * kScratchFrames * state->channels));
    if (!state->scratch)
    {
        FreeState(state);
        SoundDecoder_SetError("Out of memory");
        return 0;
    }

    const uint16_t format = sample->desired.format ? sample->desired.format : static_cast<uint16_t>(kSoundFormatS16LSB);
    sample->actual.format = format;
    sample->actual.rate = static_cast<uint32_t>(state->rate);
    sample->actual.channels = static_cast<uint8_t>(SoundDecoder_ChooseChannels(state->channels, format & 0xFF));
    sample->flags |= SOUND_SAMPLEFLAG_CANSEEK;

    const AVStream* stream = state->format->streams[state->streamIndex];
    double seconds = -1.0;
    if (AV_NOPTS_VALUE != stream->duration && stream->duration > 0)
    {
        seconds = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
    }
    else if (AV_NOPTS_VALUE != state->format->duration && state->format->duration > 0)
    {
        seconds = static_cast<double>(state->format->duration) / AV_TIME_BASE;
    }
    internal->total_time = seconds >= 0 ? static_cast<int32_t>(std::floor(seconds * 1000.0 + 0.5)) : -1;
    internal->decoder_private = state;
    return 1;
}

void Close(Sound_Sample* sample)
{
    Sound_SampleInternal* internal = SoundDecoder_Internal(sample);
    if (internal->decoder_private)
    {
        FreeState(static_cast<FFmpegState*>(internal->decoder_private));
        internal->decoder_private = nullptr;
    }
}

uint32_t Read(Sound_Sample* sample)
{
    FFmpegState* state = static_cast<FFmpegState*>(SoundDecoder_Internal(sample)->decoder_private);
    return SoundDecoder_ReadConverted(sample, state->channels, Pull, state, state->scratch, kScratchFrames);
}

int Rewind(Sound_Sample* sample)
{
    FFmpegState* state = static_cast<FFmpegState*>(SoundDecoder_Internal(sample)->decoder_private);
    const int channels = state->channels;
    CloseDemuxer(state);
    // The same file gives the same stream; a different channel count would
    // break the scratch block, so it counts as a failure.
    return OpenDemuxer(state) && state->channels == channels ? 1 : 0;
}

int Seek(Sound_Sample* sample, uint32_t ms)
{
    if (!Rewind(sample))
    {
        return 0;
    }
    FFmpegState* state = static_cast<FFmpegState*>(SoundDecoder_Internal(sample)->decoder_private);
    const int64_t target = static_cast<int64_t>(ms) * state->rate / 1000;
    const AVRational base = state->format->streams[state->streamIndex]->time_base;
    const int64_t timestamp = gFF.av_rescale_q(target, AVRational{1, state->rate}, base);
    if (target > 0 && gFF.av_seek_frame(state->format, state->streamIndex, timestamp, AVSEEK_FLAG_BACKWARD) >= 0)
    {
        gFF.avcodec_flush_buffers(state->codec);
        const int more = DecodeMore(state, true);
        if (more < 0)
        {
            return 0;
        }
        if (state->position > target)
        {
            // Landed past the target: start over and count from the start.
            if (!Rewind(sample))
            {
                return 0;
            }
            state->skipUntil = target;
            return 1;
        }
    }
    state->skipUntil = target;
    return 1;
}

} // namespace

const Sound_DecoderFunctions SoundDecoder_FFmpeg = {
    {kExtensions, "Decode audio through FFmpeg", "", ""},
    Init, Quit, Open, Close, Read, Rewind, Seek,
};
