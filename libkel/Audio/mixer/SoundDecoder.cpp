/*
 * Chooses a decoding backend for each sound stream and tracks every live sample. Init runs each
 * backend's init and lists the ones that succeed. NewSample probes those backends on the stream,
 * and the chosen backend's read, seek, rewind and close functions then serve Decode, Seek, Rewind
 * and FreeSample. Every live sample sits in gSamples, so Quit can free whatever callers left open
 * before it shuts the backends down. Errors go to a shared error pool, which must exist before
 * SetError or GetError can report anything.
 */
#include "SoundDecoder.h"

#include "ErrorPool.h"
#include "LinkedList.h"
#include "SimpleThread.h"
#include "SoundDecoderBackend.h"

#include <AL/al.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

struct DecoderElement
{
    bool available;
    const Sound_DecoderFunctions* funcs;
};

// Table order is probe order, so the SndFile backend is tried before FFmpeg; the null entry is a
// sentinel left out of kDecoderCount, which is 2 here.
DecoderElement gDecoders[] = {
    {false, &SoundDecoder_SndFile},
    {false, &SoundDecoder_FFmpeg},
    {false, nullptr},
};
const int kDecoderCount = sizeof gDecoders / sizeof gDecoders[0] - 1;

bool gInitialized = false;
ErrorPool* gErrorPool = nullptr;
const Sound_DecoderInfo** gAvailable = nullptr;
LinkedList* gSamples = nullptr;

const uint32_t kDefaultBufferSize = 8192;
const char kNotInitialized[] = "SoundDecoder not initialized";
const char kNullSample[] = "Sound sample is NULL";

// Shared guard: on either failure it records the error, so callers only need to return their own
// failure value.
bool CheckSample(const Sound_Sample* sample)
{
    if (!gInitialized)
    {
        SoundDecoder_SetError("%s", kNotInitialized);
        return false;
    }
    if (!sample)
    {
        SoundDecoder_SetError("%s", kNullSample);
        return false;
    }
    return true;
}

bool HasExtension(const Sound_DecoderFunctions* funcs, const char* extension)
{
    if (!extension)
    {
        return false;
    }
    // The backend's extension list must end with a null pointer; the comparison ignores case, so
    // "OGG" matches "ogg".
    for (const char** e = funcs->info.extensions; *e; ++e)
    {
        if (0 == SimpleThread_CaseCompare(*e, extension))
        {
            return true;
        }
    }
    return false;
}

// Tries one backend on the stream; restores the stream position on failure.
bool TryBackend(Sound_Sample* sample, const Sound_DecoderFunctions* funcs, const char* extension)
{
    Sound_SampleInternal* internal = SoundDecoder_Internal(sample);
    // Saved because a backend that refuses may already have read from the stream, and the next
    // backend must start at the same byte.
    const int64_t position = SoundStream_Seek(internal->stream, 0, SEEK_CUR);
    // Attached before open and cleared again on refusal, so a sample never keeps a backend that
    // did not accept it.
    internal->funcs = funcs;
    sample->decoder = funcs;
    if (funcs->open(sample, extension))
    {
        return true;
    }
    SoundStream_Seek(internal->stream, position, SEEK_SET);
    internal->funcs = nullptr;
    sample->decoder = nullptr;
    return false;
}

} // namespace

int SoundDecoder_Init()
{
    if (gInitialized)
    {
        return 1;
    }
    // The pool is created only when absent and survives a failed Init, so the out-of-memory error
    // set below stays readable.
    if (!gErrorPool)
    {
        gErrorPool = ErrorPool_Create();
    }
    // One slot more than the backend count, left null by calloc, ends the list that
    // AvailableDecoders returns.
    gAvailable = static_cast<const Sound_DecoderInfo**>(calloc(kDecoderCount + 1, sizeof *gAvailable));
    gSamples = LinkedList_Create();
    if (!gErrorPool || !gAvailable || !gSamples)
    {
        free(gAvailable);
        gAvailable = nullptr;
        LinkedList_Free(gSamples);
        gSamples = nullptr;
        SoundDecoder_SetError("Out of memory");
        return 0;
    }
    int n = 0;
    for (int i = 0; i < kDecoderCount; ++i)
    {
        gDecoders[i].available = 0 != gDecoders[i].funcs->init();
        if (gDecoders[i].available)
        {
            // Only backends whose init succeeded are listed, packed from the front; the remaining
            // slots stay null.
            gAvailable[n++] = &gDecoders[i].funcs->info;
        }
    }
    gInitialized = true;
    return 1;
}

void SoundDecoder_Quit()
{
    if (!gInitialized)
    {
        return;
    }
    // Samples are freed before the backends quit, because freeing calls the backend's close; each
    // FreeSample removes the front node, so the loop ends.
    while (LinkedList_Size(gSamples) > 0)
    {
        SoundDecoder_FreeSample(static_cast<Sound_Sample*>(LinkedList_Front(gSamples)));
    }
    for (int i = 0; i < kDecoderCount; ++i)
    {
        if (gDecoders[i].available)
        {
            gDecoders[i].funcs->quit();
            gDecoders[i].available = false;
        }
    }
    LinkedList_Free(gSamples);
    gSamples = nullptr;
    free(gAvailable);
    gAvailable = nullptr;
    // Freed last, so errors raised while shutting down still have a pool; afterwards SetError only
    // prints to stderr.
    ErrorPool_Free(gErrorPool);
    gErrorPool = nullptr;
    gInitialized = false;
}

bool SoundDecoder_IsInitialized()
{
    return gInitialized;
}

void SoundDecoder_GetLinkedVersion(Sound_Version* version)
{
    if (version)
    {
        *version = {0, 0, 1};
    }
}

const Sound_DecoderInfo** SoundDecoder_AvailableDecoders()
{
    return gAvailable;
}

const char* SoundDecoder_GetError()
{
    if (!gErrorPool)
    {
        return "Error: You should not call SoundDecoder_GetError while Sound is not initialized";
    }
    return ErrorPool_GetErrorString(gErrorPool);
}

void SoundDecoder_SetError(const char* format, ...)
{
    if (!gErrorPool)
    {
        fputs("Error: You should not call SoundDecoder_SetError while Sound is not initialized\n", stderr);
        return;
    }
    va_list arguments;
    va_start(arguments, format);
    ErrorPool_SetErrorV(gErrorPool, 1, format, arguments);
    va_end(arguments);
}

void SoundDecoder_ClearError()
{
    if (gErrorPool)
    {
        ErrorPool_SetErrorNumber(gErrorPool, 0);
    }
}

Sound_Sample* SoundDecoder_NewSampleFromFile(const char* path, const Sound_AudioInfo* desired, uint32_t bufferSize)
{
    if (!gInitialized)
    {
        SoundDecoder_SetError("%s", kNotInitialized);
        return nullptr;
    }
    if (!path)
    {
        SoundDecoder_SetError("No file specified");
        return nullptr;
    }
    SoundStream* stream = SoundStream_FromFile(path, "rb");
    if (!stream)
    {
        SoundDecoder_SetError("Couldn't open %s", path);
        return nullptr;
    }
    const char* dot = strrchr(path, '.');
    const char* slash = strrchr(path, '/');
    // Only a dot after the last slash counts: "dir/x.ogg" gives "ogg", while "a.b/c" gives no
    // extension.
    const char* extension = (dot && (!slash || dot > slash)) ? dot + 1 : nullptr;
    // NewSample takes over the stream and closes it on any failure.
    return SoundDecoder_NewSample(stream, extension, desired, bufferSize);
}

Sound_Sample* SoundDecoder_NewSample(SoundStream* stream, const char* extension, const Sound_AudioInfo* desired, uint32_t bufferSize)
{
    // From here the stream belongs to this function, and every failure path closes it.
    if (!gInitialized)
    {
        SoundDecoder_SetError("%s", kNotInitialized);
        if (stream)
        {
            SoundStream_Close(stream);
        }
        return nullptr;
    }
    if (!stream)
    {
        SoundDecoder_SetError("No file specified");
        return nullptr;
    }
    // Zero means the default of 8192 bytes.
    if (0 == bufferSize)
    {
        bufferSize = kDefaultBufferSize;
    }
    Sound_Sample* sample = new (std::nothrow) Sound_Sample{};
    Sound_SampleInternal* internal = new (std::nothrow) Sound_SampleInternal{};
    void* buffer = calloc(1, bufferSize);
    if (!sample || !internal || !buffer)
    {
        delete sample;
        delete internal;
        free(buffer);
        SoundStream_Close(stream);
        SoundDecoder_SetError("Out of memory");
        return nullptr;
    }
    sample->opaque = internal;
    sample->buffer = buffer;
    sample->buffer_size = bufferSize;
    if (desired)
    {
        sample->desired = *desired;
    }
    internal->stream = stream;

    bool opened = false;
    // First pass: backends that list the extension, in table order.
    for (int i = 0; !opened && i < kDecoderCount; ++i)
    {
        if (gDecoders[i].available && HasExtension(gDecoders[i].funcs, extension))
        {
            opened = TryBackend(sample, gDecoders[i].funcs, extension);
            if (!opened)
            {
                break; // the first pass stops at its first refusal
            }
        }
    }
    // Second pass: every backend that does not list the extension, probed in turn. A backend that
    // refused in the first pass is not tried here, and neither is any later backend that also
    // lists the extension. With no extension, every backend is probed in this pass.
    for (int i = 0; !opened && i < kDecoderCount; ++i)
    {
        if (gDecoders[i].available && !HasExtension(gDecoders[i].funcs, extension))
        {
            opened = TryBackend(sample, gDecoders[i].funcs, extension);
        }
    }
    if (!opened)
    {
        SoundDecoder_SetError("Unsupported codec");
        free(sample->buffer);
        delete internal;
        delete sample;
        SoundStream_Close(stream);
        return nullptr;
    }

    // Fields the caller left at zero take the stream's actual value, so desired is fully set once
    // open succeeds.
    if (0 == sample->desired.format)
    {
        sample->desired.format = sample->actual.format;
    }
    if (0 == sample->desired.channels)
    {
        sample->desired.channels = sample->actual.channels;
    }
    if (0 == sample->desired.rate)
    {
        sample->desired.rate = sample->actual.rate;
    }
    internal->buffer = sample->buffer;
    internal->buffer_size = sample->buffer_size;
    LinkedList_PushBack(gSamples, sample);
    return sample;
}

int SoundDecoder_SetBufferSize(Sound_Sample* sample, uint32_t newSize)
{
    if (!CheckSample(sample))
    {
        return 0;
    }
    // A size of 0 still reallocates to one byte, which keeps a valid pointer, while buffer_size
    // records 0. On failure the old buffer and size are left untouched.
    void* grown = realloc(sample->buffer, newSize ? newSize : 1);
    if (!grown)
    {
        SoundDecoder_SetError("Out of memory");
        return 0;
    }
    Sound_SampleInternal* internal = SoundDecoder_Internal(sample);
    sample->buffer = internal->buffer = grown;
    sample->buffer_size = internal->buffer_size = newSize;
    return 1;
}

uint32_t SoundDecoder_Decode(Sound_Sample* sample)
{
    if (!CheckSample(sample))
    {
        return 0;
    }
    // An error or end of stream blocks decoding until a successful Rewind or Seek clears the flag.
    if (sample->flags & SOUND_SAMPLEFLAG_ERROR)
    {
        SoundDecoder_SetError("Cannot operate on sample due to previous error");
        return 0;
    }
    if (sample->flags & SOUND_SAMPLEFLAG_EOF)
    {
        SoundDecoder_SetError("Cannot operate on sample because already at EOF");
        return 0;
    }
    // Flags are cleared before the read, so the backend's read alone sets the outcome of this
    // call.
    sample->flags &= ~(SOUND_SAMPLEFLAG_EOF | SOUND_SAMPLEFLAG_ERROR | SOUND_SAMPLEFLAG_EAGAIN);
    return SoundDecoder_Internal(sample)->funcs->read(sample);
}

uint32_t SoundDecoder_DecodeAll(Sound_Sample* sample)
{
    if (!CheckSample(sample))
    {
        return 0;
    }
    Sound_SampleInternal* internal = SoundDecoder_Internal(sample);
    // The sample has already finished, so its buffer is released and it is left with none.
    if (sample->flags & (SOUND_SAMPLEFLAG_EOF | SOUND_SAMPLEFLAG_ERROR))
    {
        free(sample->buffer);
        sample->buffer = internal->buffer = nullptr;
        sample->buffer_size = internal->buffer_size = 0;
        return 0;
    }

    uint8_t* block = nullptr;
    size_t total = 0;
    // Each read refills sample->buffer, which is then appended to a growing block; the loop ends
    // only when the backend sets end of stream or error.
    while (0 == (sample->flags & (SOUND_SAMPLEFLAG_EOF | SOUND_SAMPLEFLAG_ERROR)))
    {
        sample->flags &= ~(SOUND_SAMPLEFLAG_EOF | SOUND_SAMPLEFLAG_ERROR | SOUND_SAMPLEFLAG_EAGAIN);
        const uint32_t bytes = internal->funcs->read(sample);
        if (0 == bytes)
        {
            continue;
        }
        uint8_t* grown = static_cast<uint8_t*>(realloc(block, total + bytes));
        if (!grown)
        {
            sample->flags |= SOUND_SAMPLEFLAG_ERROR;
            SoundDecoder_SetError("Out of memory");
            free(block);
            return bytes;
        }
        block = grown;
        memcpy(block + total, sample->buffer, bytes);
        total += bytes;
    }
    // The accumulated block replaces the decode buffer: reads of 8192, 8192 and 100 bytes give a
    // 16484-byte buffer. If nothing was decoded, block is null, so the buffer becomes null with
    // size 0.
    free(sample->buffer);
    sample->buffer = internal->buffer = block;
    sample->buffer_size = internal->buffer_size = static_cast<uint32_t>(total);
    return static_cast<uint32_t>(total);
}

int SoundDecoder_Rewind(Sound_Sample* sample)
{
    if (!CheckSample(sample))
    {
        return 0;
    }
    // A failed rewind marks the sample as errored, so Decode refuses it until a later Rewind or
    // Seek succeeds.
    if (!SoundDecoder_Internal(sample)->funcs->rewind(sample))
    {
        sample->flags |= SOUND_SAMPLEFLAG_ERROR;
        SoundDecoder_SetError("Rewind failed");
        return 0;
    }
    sample->flags &= ~(SOUND_SAMPLEFLAG_EOF | SOUND_SAMPLEFLAG_ERROR | SOUND_SAMPLEFLAG_EAGAIN);
    return 1;
}

int SoundDecoder_Seek(Sound_Sample* sample, uint32_t ms)
{
    if (!CheckSample(sample))
    {
        return 0;
    }
    if (0 == (sample->flags & SOUND_SAMPLEFLAG_CANSEEK))
    {
        SoundDecoder_SetError("Sound sample is not seekable");
        return 0;
    }
    // The position is in milliseconds; a failed seek marks the sample as errored, just as a failed
    // rewind does.
    if (!SoundDecoder_Internal(sample)->funcs->seek(sample, ms))
    {
        sample->flags |= SOUND_SAMPLEFLAG_ERROR;
        SoundDecoder_SetError("Seek failed");
        return 0;
    }
    sample->flags &= ~(SOUND_SAMPLEFLAG_EOF | SOUND_SAMPLEFLAG_ERROR | SOUND_SAMPLEFLAG_EAGAIN);
    return 1;
}

int32_t SoundDecoder_GetDuration(Sound_Sample* sample)
{
    if (!CheckSample(sample))
    {
        return -1;
    }
    return SoundDecoder_Internal(sample)->total_time;
}

void SoundDecoder_FreeSample(Sound_Sample* sample)
{
    if (!CheckSample(sample))
    {
        return;
    }
    // Only samples created by NewSample are in the list; any other pointer is reported and left
    // alone.
    LinkedListNode* node = LinkedList_Find(gSamples, sample, nullptr);
    if (!node)
    {
        SoundDecoder_SetError("SoundDecoder_FreeSample: Internal Error, sample does not exist in linked list.");
        return;
    }
    LinkedList_Remove(gSamples, node);
    Sound_SampleInternal* internal = SoundDecoder_Internal(sample);
    // The backend closes while its stream is still open; then the stream, the buffer and both
    // records are freed.
    internal->funcs->close(sample);
    SoundStream_Close(internal->stream);
    free(sample->buffer);
    delete internal;
    delete sample;
}

int SoundDecoder_ChooseChannels(int fileChannels, int bitsPerSample)
{
    int channels = fileChannels;
    // Drops one channel at a time until OpenAL knows a format for the count or the count reaches
    // 2. For 16-bit audio, 5 channels has no format name and falls to 4, which stops there if
    // AL_FORMAT_QUAD16 exists; 3 always ends at 2.
    while (channels > 2)
    {
        const char* name = nullptr;
        const bool wide = bitsPerSample > 15;
        switch (channels)
        {
        case 4: name = wide ? "AL_FORMAT_QUAD16" : "AL_FORMAT_QUAD8"; break;
        case 6: name = wide ? "AL_FORMAT_51CHN16" : "AL_FORMAT_51CHN8"; break;
        case 7: name = wide ? "AL_FORMAT_61CHN16" : "AL_FORMAT_61CHN8"; break;
        case 8: name = wide ? "AL_FORMAT_71CHN16" : "AL_FORMAT_71CHN8"; break;
        default: break;
        }
        if (name)
        {
            const ALenum value = alGetEnumValue(name);
            // Both 0 and -1 count as an unknown format.
            if (0 != value && -1 != value)
            {
                break;
            }
        }
        --channels;
    }
    return channels;
}

uint32_t SoundDecoder_ReadConverted(Sound_Sample* sample, int fileChannels,
                                    SoundDecoder_PullFrames pull, void* state,
                                    int16_t* scratch, long scratchFrames)
{
    const uint16_t format = sample->actual.format;
    const int channels = sample->actual.channels;
    // The low byte of the format holds the bits per sample. So 16-bit stereo gives 2 bytes per
    // sample and a 4-byte frame, and an 8192-byte buffer asks for 2048 frames.
    const int bytesPerSample = (format & 0xFF) / 8;
    const uint32_t frameBytes = static_cast<uint32_t>(bytesPerSample * channels);
    const long wanted = frameBytes ? static_cast<long>(sample->buffer_size / frameBytes) : 0;
    uint8_t* out = static_cast<uint8_t*>(sample->buffer);
    if (wanted < 1)
    {
        // Not even one frame fits: nothing could ever be read.
        sample->flags |= SOUND_SAMPLEFLAG_ERROR;
        SoundDecoder_SetError("Buffer too small for one frame");
        return 0;
    }
    // Bit 0x8000 marks signed samples and bit 0x1000 marks big-endian order.
    const bool isSigned = 0 != (format & 0x8000);
    const bool bigEndian = 0 != (format & 0x1000);

    long done = 0;
    while (done < wanted)
    {
        // pull must write fileChannels int16 values per frame into scratch and return the frame
        // count, 0 at end of stream or a negative value on error; no request exceeds
        // scratchFrames.
        const long ask = wanted - done < scratchFrames ? wanted - done : scratchFrames;
        const long got = pull(state, scratch, ask);
        if (got < 0)
        {
            sample->flags |= SOUND_SAMPLEFLAG_ERROR;
            break;
        }
        if (0 == got)
        {
            sample->flags |= SOUND_SAMPLEFLAG_EOF;
            break;
        }
        for (long f = 0; f < got; ++f)
        {
            // Frames in scratch are fileChannels wide, but only the first channels values are
            // kept, so any channels beyond the output count are dropped.
            const int16_t* in = scratch + f * fileChannels;
            for (int c = 0; c < channels; ++c)
            {
                const int16_t v = in[c];
                if (1 == bytesPerSample)
                {
                    // 8-bit output keeps the high byte: -32768 becomes -128, or 0 once offset by
                    // 128 for unsigned output.
                    const int high = v >> 8;
                    *out++ = static_cast<uint8_t>(isSigned ? high : high + 128);
                }
                else
                {
                    // Unsigned 16-bit output is offset by 32768, so silence at 0 becomes 0x8000,
                    // written high byte first when big-endian.
                    const uint16_t u = isSigned ? static_cast<uint16_t>(v) : static_cast<uint16_t>(v + 32768);
                    if (bigEndian)
                    {
                        *out++ = static_cast<uint8_t>(u >> 8);
                        *out++ = static_cast<uint8_t>(u & 0xFF);
                    }
                    else
                    {
                        *out++ = static_cast<uint8_t>(u & 0xFF);
                        *out++ = static_cast<uint8_t>(u >> 8);
                    }
                }
            }
        }
        done += got;
    }
    const uint32_t bytes = static_cast<uint32_t>(done) * frameBytes;
    // Whole frames only: a buffer that is not a multiple of the frame size
    // is full when no further frame fits.
    if (0 == (sample->flags & SOUND_SAMPLEFLAG_EOF) && done < wanted)
    {
        sample->flags |= SOUND_SAMPLEFLAG_EAGAIN;
    }
    return bytes;
}
