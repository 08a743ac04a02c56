// The libsndfile backend: WAV, AIFF, AU, CAF, SD2, MPEG layers 1 to 3, and
// FLAC and Ogg, read through the sample's stream with libsndfile's virtual
// I/O, as 16-bit frames converted to the client's format.
#include "SoundDecoderBackend.h"

#include <sndfile.h>

#include <cmath>
#include <cstdlib>
#include <new>

namespace {

const char* kExtensions[] = {
    "wav", "wave", "aif", "aiff", "aifc", "au", "snd", "next", "caf", "sd2",
    "mp1", "mp2", "mp3", "flac", "ogg", "oga", nullptr,
};

const long kScratchFrames = 1024;

struct SndFileState
{
    SNDFILE* file;
    SF_INFO info;
    int64_t origin; // the stream position the file starts at
    int16_t* scratch;
    float* floats; // floating-point files: read as floats, then converted
};

// Whether the file holds floating-point samples, which libsndfile would
// either truncate (1.0 as 1) or raise to the file's peak when read as
// 16-bit integers.
bool HoldsFloats(const SF_INFO& info)
{
    // The subtype bits give the sample encoding, separate from the container type.
    const int subtype = info.format & SF_FORMAT_SUBMASK;
    return SF_FORMAT_FLOAT == subtype || SF_FORMAT_DOUBLE == subtype;
}

SoundStream* StreamOf(void* user)
{
    return static_cast<SoundStream*>(user);
}

// libsndfile's virtual I/O over the sample's stream. Positions are relative
// to where the stream stood when the file was opened.
struct VirtualIO
{
    // The current position is restored after measuring the end, so a size query never moves the
    // read point.
    static sf_count_t Length(void* user)
    {
        SoundStream* s = StreamOf(user);
        const int64_t here = SoundStream_Seek(s, 0, SEEK_CUR);
        const int64_t end = SoundStream_Seek(s, 0, SEEK_END);
        SoundStream_Seek(s, here, SEEK_SET);
        return end;
    }
    static sf_count_t Seek(sf_count_t offset, int whence, void* user)
    {
        return SoundStream_Seek(StreamOf(user), offset, whence);
    }
    static sf_count_t Read(void* buffer, sf_count_t count, void* user)
    {
        return static_cast<sf_count_t>(SoundStream_Read(StreamOf(user), buffer, 1, static_cast<size_t>(count)));
    }
    // Files are opened with SFM_READ only, so no bytes are ever accepted for writing.
    static sf_count_t Write(const void*, sf_count_t, void*)
    {
        return 0;
    }
    static sf_count_t Tell(void* user)
    {
        return SoundStream_Seek(StreamOf(user), 0, SEEK_CUR);
    }
};

// The entries follow SF_VIRTUAL_IO's field order: length, seek, read, write, tell.
SF_VIRTUAL_IO gIO = {VirtualIO::Length, VirtualIO::Seek, VirtualIO::Read, VirtualIO::Write, VirtualIO::Tell};

// libsndfile needs no global setup here, so starting the backend always succeeds.
int Init()
{
    return 1;
}

void Quit()
{
}

long Pull(void* user, int16_t* frames, long maxFrames)
{
    SndFileState* state = static_cast<SndFileState*>(user);
    sf_count_t got = 0;
    if (state->floats)
    {
        // Samples keep the file's level: 1.0 is full scale.
        got = sf_readf_float(state->file, state->floats, maxFrames < kScratchFrames ? maxFrames : kScratchFrames);
        // got counts frames, so the sample count is frames times channels: 100 stereo frames give
        // 200 values to convert.
        const long count = got > 0 ? static_cast<long>(got) * state->info.channels : 0;
        for (long i = 0; i < count; ++i)
        {
            const float v = state->floats[i] * 32767.0f;
            // Values are clamped before rounding. 0.5 becomes 16383.5 and lrint rounds it to
            // 16384; 1.2 clamps to 32767; -1.0 gives -32767.
            frames[i] = static_cast<int16_t>(v >= 32767.0f ? 32767 : v <= -32768.0f ? -32768 : std::lrint(v));
        }
    }
    else
    {
        got = sf_readf_short(state->file, frames, maxFrames);
    }
    if (got > 0)
    {
        return static_cast<long>(got);
    }
    // No frames with no libsndfile error means the end of the file (0); any error gives -1, as the
    // pull contract requires.
    return SF_ERR_NO_ERROR == sf_error(state->file) ? 0 : -1;
}

int Open(Sound_Sample* sample, const char*)
{
    Sound_SampleInternal* internal = SoundDecoder_Internal(sample);
    SndFileState* state = new (std::nothrow) SndFileState{};
    if (!state)
    {
        SoundDecoder_SetError("Out of memory");
        return 0;
    }
    state->origin = SoundStream_Seek(internal->stream, 0, SEEK_CUR);
    // libsndfile reads through gIO with the sample's stream as its user pointer, so every read and
    // seek goes through SoundStream; the stream's current position is recorded just above as
    // origin so Rewind can return to it.
    state->file = sf_open_virtual(&gIO, SFM_READ, &state->info, internal->stream);
    // A channel count or rate below 1 is refused here because the scratch blocks are sized by
    // channels and total_time divides by the rate.
    if (!state->file || state->info.channels < 1 || state->info.samplerate < 1)
    {
        if (state->file)
        {
            sf_close(state->file);
        }
        delete state;
        SoundDecoder_SetError("libsndfile: Not valid audio data.");
        return 0;
    }
    // Holds kScratchFrames frames of the file's own channels; ReadConverted has Pull fill it and
    // then converts it to the client's format.
    state->scratch = static_cast<int16_t*>(malloc(sizeof(int16_t) * kScratchFrames * state->info.channels));
    if (!state->scratch)
    {
        sf_close(state->file);
        delete state;
        SoundDecoder_SetError("Out of memory");
        return 0;
    }
    if (HoldsFloats(state->info))
    {
        // Sized like scratch, because Pull never asks libsndfile for more than kScratchFrames
        // float frames at once.
        state->floats = static_cast<float*>(malloc(sizeof(float) * kScratchFrames * state->info.channels));
        if (!state->floats)
        {
            free(state->scratch);
        free(state->floats);
            sf_close(state->file);
            delete state;
            SoundDecoder_SetError("Out of memory");
            return 0;
        }
    }

    const Sound_AudioInfo& desired = sample->desired;
    // A desired format of 0 means the client has no preference, so signed 16-bit little-endian is
    // delivered.
    const uint16_t format = desired.format ? desired.format : static_cast<uint16_t>(kSoundFormatS16LSB);
    sample->actual.format = format;
    sample->actual.rate = static_cast<uint32_t>(state->info.samplerate);
    // The low byte of the format is the bits per sample (8 or 16), which the channel choice needs
    // to pick an OpenAL format.
    sample->actual.channels = static_cast<uint8_t>(SoundDecoder_ChooseChannels(state->info.channels, format & 0xFF));
    if (state->info.seekable)
    {
        sample->flags |= SOUND_SAMPLEFLAG_CANSEEK;
    }
    // A frame count of 0 or SF_COUNT_MAX means the length is unknown, which is reported as -1.
    // Otherwise it is rounded to the nearest ms: 22050 frames at 44100 Hz give 500.
    if (state->info.frames > 0 && state->info.frames != SF_COUNT_MAX)
    {
        internal->total_time = static_cast<int32_t>(std::floor(1000.0 * static_cast<double>(state->info.frames) / state->info.samplerate + 0.5));
    }
    else
    {
        internal->total_time = -1;
    }
    internal->decoder_private = state;
    return 1;
}

void Close(Sound_Sample* sample)
{
    Sound_SampleInternal* internal = SoundDecoder_Internal(sample);
    SndFileState* state = static_cast<SndFileState*>(internal->decoder_private);
    // state is null after a failed Open or a previous Close; clearing decoder_private afterwards
    // makes a second Close do nothing.
    if (state)
    {
        sf_close(state->file);
        free(state->scratch);
        free(state->floats);
        delete state;
        internal->decoder_private = nullptr;
    }
}

uint32_t Read(Sound_Sample* sample)
{
    SndFileState* state = static_cast<SndFileState*>(SoundDecoder_Internal(sample)->decoder_private);
    return SoundDecoder_ReadConverted(sample, state->info.channels, Pull, state, state->scratch, kScratchFrames);
}

int SeekFrame(Sound_Sample* sample, sf_count_t frame)
{
    SndFileState* state = static_cast<SndFileState*>(SoundDecoder_Internal(sample)->decoder_private);
    // The clamp applies only when the length is known. For example, asking for frame 50000 of a
    // 44100-frame file seeks to 44100.
    if (state->info.frames > 0 && frame > state->info.frames)
    {
        frame = state->info.frames; // past the end: at the end
    }
    return sf_seek(state->file, frame, SEEK_SET) >= 0 ? 1 : 0;
}

// Opening the file again from its first byte gives exactly the samples of
// the first pass; seeking compressed files (MP3) to 0 may not.
int Rewind(Sound_Sample* sample)
{
    Sound_SampleInternal* internal = SoundDecoder_Internal(sample);
    SndFileState* state = static_cast<SndFileState*>(internal->decoder_private);
    // The new handle is opened before the old one is closed, so a failure leaves the current file
    // open and still readable. Its channel count must match because scratch and floats were sized
    // for it.
    SF_INFO info{};
    if (SoundStream_Seek(internal->stream, state->origin, SEEK_SET) < 0)
    {
        return 0;
    }
    SNDFILE* file = sf_open_virtual(&gIO, SFM_READ, &info, internal->stream);
    if (!file || info.channels != state->info.channels)
    {
        if (file)
        {
            sf_close(file);
        }
        return 0;
    }
    // The swap happens only after the reopen has succeeded.
    sf_close(state->file);
    state->file = file;
    state->info = info;
    return 1;
}

int Seek(Sound_Sample* sample, uint32_t ms)
{
    if (!Rewind(sample))
    {
        return 0;
    }
    // The multiplication is done in sf_count_t so it does not overflow. For example, 1500 ms at
    // 44100 Hz gives frame 66150, counted from the freshly reopened start.
    const sf_count_t frame = static_cast<sf_count_t>(ms) * sample->actual.rate / 1000;
    return SeekFrame(sample, frame);
}

} // namespace

const Sound_DecoderFunctions SoundDecoder_SndFile = {
    {kExtensions, "Decode audio through libsndfile", "", ""},
    Init, Quit, Open, Close, Read, Rewind, Seek,
};
