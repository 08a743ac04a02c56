// The data side of the mixer: loading a sound decoded whole into one
// OpenAL buffer or prepared for streaming through a ring of buffers, the
// chunk decoder the bookkeeping thread refills streams with, and freeing,
// rewinding and seeking loaded data.
#include "ALmixerPrivate.h"

#include "SoundDecoder.h"

#include <AL/alc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

const uint32_t kDefaultBufferSize = 8192;
// Decoding a whole file asks the decoder for one chunk of the file's length;
// past this the chunks are put together as they come instead, so a lying
// header cannot ask for a huge block at once.
const uint32_t kLargestWholeChunk = 16u << 20;

// alGetString may return null for an error code it does not know, so a fixed text stands in and
// the result can always go to a "%s" format.
const char* ALString(ALenum error)
{
    const char* text = alGetString(error);
    return text ? text : "Unknown error";
}

uint32_t FrameBytes(const Sound_AudioInfo& info)
{
    // Bytes per frame: the format's bits field, masked and shifted down by three (a division by
    // eight), times the channel count. This is the unit that sizes, offsets and seek positions
    // below are rounded to.
    return static_cast<uint32_t>(((info.format & 0xF8) >> 3) * info.channels);
}

int32_t MillisecondsOf(uint32_t bytes, const Sound_AudioInfo& info)
{
    // Bytes per second is frame size times rate, and the result is rounded to the nearest
    // millisecond. For example, with 4-byte frames at 44100 Hz, 88200 bytes gives 500. A zero rate
    // or frame size gives 0 instead of dividing by zero.
    const double perSecond = static_cast<double>(FrameBytes(info)) * info.rate;
    return perSecond > 0 ? static_cast<int32_t>(std::floor(bytes / perSecond * 1000.0 + 0.5)) : 0;
}

void DeleteBuffers(ALmixer_Data* data, uint32_t count)
{
    // The buffer array is null when its allocation failed and the count is zero when no buffers
    // were made, so either case skips the OpenAL call.
    if (data->buffer && count)
    {
        alDeleteBuffers(static_cast<ALsizei>(count), data->buffer);
    }
}

// Releases only the heap memory of a record: access copies, the queue, the id arrays and the
// record itself. OpenAL buffers and the sample must be dealt with by the caller first. Map entries
// never reached hold null from calloc, so freeing every slot up to max_queue_buffers is fine.
void FreeRecord(ALmixer_Data* data)
{
    if (data->buffer_map_list)
    {
        for (uint32_t i = 0; i < data->max_queue_buffers; ++i)
        {
            free(data->buffer_map_list[i].data);
        }
        free(data->buffer_map_list);
    }
    CircularQueueUnsignedInt::Free(data->circular_buffer_queue);
    free(data->buffer);
    free(data->free_buffers);
    delete data;
}

// Fills a whole record's buffer from a byte position of its PCM.
bool FillWholeFrom(ALmixer_Data* data, uint32_t position)
{
    const uint8_t* pcm = static_cast<const uint8_t*>(data->sample->buffer);
    // Clears any pending OpenAL error so that the check below reports only this upload.
    alGetError();
    alBufferData(data->buffer[0], data->al_format, pcm + position,
                 static_cast<ALsizei>(data->total_bytes - position), static_cast<ALsizei>(data->info.rate));
    const ALenum error = alGetError();
    if (AL_NO_ERROR != error)
    {
        ALmixer_SetError("alBufferData failed: %s", ALString(error));
        return false;
    }
    // loaded_bytes records how much of the PCM now sits in the buffer, which is less than
    // total_bytes after a seek.
    data->loaded_bytes = data->total_bytes - position;
    return true;
}

// Makes data whole: one buffer with the sample's current PCM.
bool MakeWhole(ALmixer_Data* data, uint32_t bytes, bool keepSample, const char* genFailure, const char* bufferFailure)
{
    // Sets the whole-data fields before the allocations, so that a failure still leaves a record
    // the caller's cleanup understands.
    data->decoded_all = true;
    data->total_bytes = data->loaded_bytes = bytes;
    data->total_time = MillisecondsOf(bytes, data->info);
    data->buffer = static_cast<ALuint*>(calloc(1, sizeof(ALuint)));
    if (!data->buffer)
    {
        ALmixer_SetError("DoLoad: Out of Memory");
        return false;
    }
    alGetError();
    alGenBuffers(1, data->buffer);
    ALenum error = alGetError();
    if (AL_NO_ERROR != error)
    {
        // genFailure and bufferFailure are format strings with one "%s" for the OpenAL error text,
        // so each caller chooses its own message.
        ALmixer_SetError(genFailure, ALString(error));
        return false;
    }
    alBufferData(data->buffer[0], data->al_format, data->sample->buffer, static_cast<ALsizei>(bytes),
                 static_cast<ALsizei>(data->info.rate));
    error = alGetError();
    if (AL_NO_ERROR != error)
    {
        ALmixer_SetError(bufferFailure, ALString(error));
        // A failed upload deletes the buffer here. A failed generation made no buffer, so the
        // caller's cleanup never deletes one.
        DeleteBuffers(data, 1);
        return false;
    }
    // Without the sample the data can no longer be refilled, so a later seek on it is refused and
    // a rewind does nothing.
    if (!keepSample)
    {
        SoundDecoder_FreeSample(data->sample);
        data->sample = nullptr;
    }
    return true;
}

// Takes ownership of sample: every failure path frees it, and on success the record holds it or
// MakeWhole has freed it.
ALmixer_Data* DoLoad(Sound_Sample* sample, int decodeMode, uint32_t maxQueue, uint32_t startup, uint32_t perPass, bool accessData)
{
    const ALenum format = ALmixer_TranslateFormat(&sample->desired);
    // 0 comes back for an unsupported channel count or an extension name OpenAL does not know. -1
    // is refused as well.
    if (0 == format || -1 == format)
    {
        ALmixer_SetError("DoLoad: Cannot play given audio format (channels=%d, bitrate=%d) on this platform",
                         sample->desired.channels, static_cast<int>(sample->desired.rate));
        SoundDecoder_FreeSample(sample);
        return nullptr;
    }
    ALmixer_Data* data = new (std::nothrow) ALmixer_Data{};
    if (!data)
    {
        ALmixer_SetError("DoLoad: Out of memory");
        SoundDecoder_FreeSample(sample);
        return nullptr;
    }
    data->total_time = -1;
    data->sample = sample;
    data->al_format = format;
    data->info = sample->desired;
    // Queue sizes default and clamp. Below 2 buffers the queue becomes 12. Zero startup or
    // per-pass counts become 4 and 2, and both are capped at the queue size, so maxQueue 3 with
    // startup 0 gives 3 startup buffers.
    data->max_queue_buffers = maxQueue < 2 ? 12 : maxQueue;
    data->num_startup_buffers = std::min(startup ? startup : 4, data->max_queue_buffers);
    data->num_target_buffers_per_pass = std::min(perPass ? perPass : 2, data->max_queue_buffers);

    // MakeWhole may already have freed and nulled the sample, so it is freed only if still held.
    // OpenAL buffers are not touched here; each path that made them deletes them before calling
    // this.
    auto fail = [data]() -> ALmixer_Data* {
        if (data->sample)
        {
            SoundDecoder_FreeSample(data->sample);
        }
        FreeRecord(data);
        return nullptr;
    };

    if (1 == decodeMode)
    {
        // With a known duration, the decoder's buffer is sized to the whole file so DecodeAll can
        // finish in one chunk. For example, 2000 ms at 44100 Hz with 4-byte frames gives 352800
        // bytes, which is already whole frames. A duration below 1 keeps the chunk size given at
        // load.
        const int32_t duration = SoundDecoder_GetDuration(sample);
        if (duration >= 1)
        {
            const uint32_t frame = FrameBytes(sample->desired);
            const double exact = static_cast<double>(sample->desired.rate) * frame * duration / 1000.0;
            uint32_t n = static_cast<uint32_t>(std::min(std::floor(exact + 0.5), static_cast<double>(kLargestWholeChunk)));
            // For example, frame 4 and n 10 gives 10 + 3 * 2 = 16.
            n += (frame - 1) * (n % frame); // a whole number of frames, never less
            if (!SoundDecoder_SetBufferSize(sample, n))
            {
                ALmixer_SetError("DoLoad: Sound_SetBufferSize: %s", SoundDecoder_GetError());
                return fail();
            }
        }
        const uint32_t bytes = SoundDecoder_DecodeAll(sample);
        if (sample->flags & SOUND_SAMPLEFLAG_ERROR)
        {
            ALmixer_SetError("DoLoadL Sound_DecodeAll: %s", SoundDecoder_GetError());
            return fail();
        }
        if (0 == bytes)
        {
            ALmixer_SetError("File has no data");
            return fail();
        }
        if (!MakeWhole(data, bytes, accessData, "alGenBuffers failed: %s\n", "alBufferData failed: %s\n"))
        {
            return fail();
        }
    }
    else if (0 != decodeMode)
    {
        ALmixer_SetError("Unknown decode mode");
        return fail();
    }
    else
    {
        // Streaming first decodes one chunk to see whether the whole sound fits in it. If it does,
        // the sound is treated as whole data instead.
        uint32_t bytes = SoundDecoder_Decode(sample);
        if (sample->flags & SOUND_SAMPLEFLAG_ERROR)
        {
            ALmixer_SetError("DoLoad: Sound_Decode: %s", SoundDecoder_GetError());
            return fail();
        }
        if (0 == bytes)
        {
            ALmixer_SetError("File has no data");
            return fail();
        }
        // The decoder asked to be called again, so one retry is made. Its byte count replaces the
        // first and is not checked for zero.
        if (sample->flags & SOUND_SAMPLEFLAG_EAGAIN)
        {
            bytes = SoundDecoder_Decode(sample);
            if (sample->flags & SOUND_SAMPLEFLAG_ERROR)
            {
                ALmixer_SetError("DoLoad: Sound_Decode: %s", SoundDecoder_GetError());
                return fail();
            }
        }
        if (sample->flags & SOUND_SAMPLEFLAG_EOF)
        {
            // It all fits in one chunk: whole data, with its sample kept.
            if (!MakeWhole(data, bytes, true, "_alGenBuffers failed: %s", "alBufferData failed: %s"))
            {
                return fail();
            }
        }
        else
        {
            // The duration here comes straight from the decoder and may be unknown. free_buffers
            // gets one slot per queue buffer, matching the buffer array.
            data->decoded_all = false;
            data->total_time = SoundDecoder_GetDuration(sample);
            data->buffer = static_cast<ALuint*>(calloc(data->max_queue_buffers, sizeof(ALuint)));
            data->free_buffers = static_cast<ALuint*>(calloc(data->max_queue_buffers, sizeof(ALuint)));
            if (!data->buffer || !data->free_buffers)
            {
                ALmixer_SetError("Out of Memory");
                return fail();
            }
            alGetError();
            alGenBuffers(static_cast<ALsizei>(data->max_queue_buffers), data->buffer);
            const ALenum error = alGetError();
            if (AL_NO_ERROR != error)
            {
                ALmixer_SetError("alGenBuffers failed: %s\n", ALString(error));
                return fail();
            }
            // The first chunk was already consumed by the probe above, so the stream must start
            // again from the beginning before it plays. A sample that cannot rewind is refused.
            if (!SoundDecoder_Rewind(sample))
            {
                ALmixer_SetError("Cannot use sample for streamed data because it must be rewindable: %s", SoundDecoder_GetError());
                DeleteBuffers(data, data->max_queue_buffers);
                return fail();
            }
            if (accessData)
            {
                // With access data, each OpenAL buffer gets a copy area of one decoder chunk (at
                // least 1 byte), so the data callback can see what a buffer holds once it starts
                // playing.
                data->buffer_map_list = static_cast<ALmixer_BufferMapEntry*>(calloc(data->max_queue_buffers, sizeof(ALmixer_BufferMapEntry)));
                data->circular_buffer_queue = CircularQueueUnsignedInt::Create(data->max_queue_buffers);
                bool ok = data->buffer_map_list && data->circular_buffer_queue;
                for (uint32_t i = 0; ok && i < data->max_queue_buffers; ++i)
                {
                    ALmixer_BufferMapEntry& entry = data->buffer_map_list[i];
                    entry.albuffer = data->buffer[i];
                    entry.index = i;
                    entry.data = static_cast<uint8_t*>(calloc(1, sample->buffer_size ? sample->buffer_size : 1));
                    ok = nullptr != entry.data;
                }
                if (!ok)
                {
                    ALmixer_SetError("################## Buffer allocation failed");
                    fputs("################## Buffer allocation failed\n", stderr);
                    DeleteBuffers(data, data->max_queue_buffers);
                    return fail();
                }
                // Entries are sorted by OpenAL buffer id so that ALmixer_GetMoreData can find a
                // buffer's entry with a binary search. index keeps each entry's original position
                // in the buffer array.
                std::sort(data->buffer_map_list, data->buffer_map_list + data->max_queue_buffers,
                          [](const ALmixer_BufferMapEntry& a, const ALmixer_BufferMapEntry& b) { return a.albuffer < b.albuffer; });
            }
        }
    }
    // Registration with the mixer comes last. If it fails, the buffers made above are deleted: one
    // for whole data, the full queue for streamed data.
    if (!ALmixer_AddData(data))
    {
        DeleteBuffers(data, data->decoded_all ? 1 : data->max_queue_buffers);
        return fail();
    }
    return data;
}

} // namespace

ALenum ALmixer_TranslateFormat(const Sound_AudioInfo* info)
{
    bool eightBit = false;
    // Only the bit depth is taken from the format. An unknown format falls through as 16-bit after
    // the warning, and signedness and byte order do not change the OpenAL format chosen.
    switch (info->format)
    {
    case kSoundFormatU8:
    case kSoundFormatS8:
        eightBit = true;
        break;
    case kSoundFormatU16LSB:
    case kSoundFormatS16LSB:
    case kSoundFormatU16MSB:
    case kSoundFormatS16MSB:
        break;
    default:
        fputs("Warning: Unknown bit depth. Setting to 16\n", stderr);
        break;
    }
    const char* name = nullptr;
    switch (info->channels)
    {
    // Mono and stereo have core OpenAL enums. The multichannel layouts are looked up by extension
    // name at run time, and any channel count not listed, such as 3 or 5, gives 0.
    case 1: return eightBit ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16;
    case 2: return eightBit ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16;
    case 4: name = eightBit ? "AL_FORMAT_QUAD8" : "AL_FORMAT_QUAD16"; break;
    case 6: name = eightBit ? "AL_FORMAT_51CHN8" : "AL_FORMAT_51CHN16"; break;
    case 7: name = eightBit ? "AL_FORMAT_61CHN8" : "AL_FORMAT_61CHN16"; break;
    case 8: name = eightBit ? "AL_FORMAT_71CHN8" : "AL_FORMAT_71CHN16"; break;
    default: return 0;
    }
    return alGetEnumValue(name);
}

// Decodes the next chunk into the given OpenAL buffer and returns its size. 0 means an error, a
// missing record or sample, or the end of data. Only the end of data sets eof, and it is set on
// the first call that decodes nothing, not on the last call that still returned bytes.
uint32_t ALmixer_GetMoreData(ALmixer_Data* data, ALuint buffer)
{
    if (!data || !data->sample)
    {
        ALmixer_SetError("Cannot GetMoreData() because ALmixer_Data or Sound_Sample are NULL");
        return 0;
    }
    const uint32_t bytes = SoundDecoder_Decode(data->sample);
    if (data->sample->flags & SOUND_SAMPLEFLAG_ERROR)
    {
        ALmixer_SetError("GetMoreData: Sound_Decode: %s", SoundDecoder_GetError());
        return 0;
    }
    if (0 == bytes)
    {
        data->eof = true;
        return 0;
    }
    alGetError();
    alBufferData(buffer, data->al_format, data->sample->buffer, static_cast<ALsizei>(bytes),
                 static_cast<ALsizei>(data->info.rate));
    const ALenum error = alGetError();
    if (AL_NO_ERROR != error)
    {
        ALmixer_SetError("GetMoreData: alBufferData failed: %s", ALString(error));
        return 0;
    }
    // With access data, the chunk is copied into the buffer's entry, capped at the entry's chunk
    // size. A buffer id absent from the sorted list fails even though its upload has already
    // succeeded.
    if (data->buffer_map_list)
    {
        ALmixer_BufferMapEntry* end = data->buffer_map_list + data->max_queue_buffers;
        ALmixer_BufferMapEntry* entry = std::lower_bound(data->buffer_map_list, end, buffer,
            [](const ALmixer_BufferMapEntry& e, ALuint b) { return e.albuffer < b; });
        if (entry == end || entry->albuffer != buffer)
        {
            ALmixer_SetError("Can't find buffer");
            return 0;
        }
        const uint32_t copied = std::min(bytes, data->sample->buffer_size);
        memcpy(entry->data, data->sample->buffer, copied);
        entry->num_bytes = copied;
    }
    return bytes;
}

ALmixer_Data* ALmixer_LoadSampleMode(SoundStream* stream, const char* extension, const Sound_AudioInfo* desired,
                                     uint32_t bufferSize, int decodeMode, uint32_t maxQueueBuffers,
                                     uint32_t startupBuffers, uint32_t buffersPerPass, bool accessData)
{
    // The stream is taken over by this call, so it is closed when the mixer is not running.
    if (!ALmixer_IsRunning())
    {
        if (stream)
        {
            SoundStream_Close(stream);
        }
        return nullptr;
    }
    // Without a desired format, a zero buffer size becomes the default chunk size. With one,
    // bufferSize is passed on as given.
    Sound_AudioInfo target = {kSoundFormatS16LSB, 0, 0};
    if (desired)
    {
        target = *desired;
    }
    else if (0 == bufferSize)
    {
        bufferSize = kDefaultBufferSize;
    }
    Sound_Sample* sample = SoundDecoder_NewSample(stream, extension, &target, bufferSize);
    if (!sample)
    {
        ALmixer_SetError(desired ? "ALmixer_LoadSample_RAW_RW: Sound_NewSample: %s" : "ALmixer_LoadSample_RW: Sound_NewSample: %s",
                         SoundDecoder_GetError());
        return nullptr;
    }
    // From here on DoLoad owns the sample and frees it on any failure.
    return DoLoad(sample, decodeMode, maxQueueBuffers, startupBuffers, buffersPerPass, accessData);
}

namespace {

ALmixer_Data* LoadPath(const char* path, const Sound_AudioInfo* desired, uint32_t bufferSize, bool decodeAll,
                       uint32_t maxQueueBuffers, uint32_t startupBuffers, uint32_t buffersPerPass, bool accessData)
{
    if (!ALmixer_IsRunning())
    {
        return nullptr;
    }
    Sound_AudioInfo target = {kSoundFormatS16LSB, 0, 0};
    if (desired)
    {
        target = *desired;
    }
    else if (0 == bufferSize)
    {
        bufferSize = kDefaultBufferSize;
    }
    Sound_Sample* sample = SoundDecoder_NewSampleFromFile(path, &target, bufferSize);
    if (!sample)
    {
        ALmixer_SetError(desired ? "ALmixer_LoadSample_RAW: Sound_NewSampleFromFile: %s" : "ALmixer_LoadSample: Sound_NewSampleFromFile: %s",
                         SoundDecoder_GetError());
        return nullptr;
    }
    // The flag maps onto DoLoad's numeric modes, so only whole (1) or streamed (0) can come out of
    // this path.
    return DoLoad(sample, decodeAll ? 1 : 0, maxQueueBuffers, startupBuffers, buffersPerPass, accessData);
}

} // namespace

ALmixer_Data* ALmixer_LoadSample(const char* path, uint32_t bufferSize, bool decodeAll, uint32_t maxQueueBuffers,
                                 uint32_t startupBuffers, uint32_t buffersPerPass, bool accessData)
{
    return LoadPath(path, nullptr, bufferSize, decodeAll, maxQueueBuffers, startupBuffers, buffersPerPass, accessData);
}

ALmixer_Data* ALmixer_LoadSample_RAW(const char* path, const Sound_AudioInfo* desired, uint32_t bufferSize,
                                     bool decodeAll, uint32_t maxQueueBuffers, uint32_t startupBuffers,
                                     uint32_t buffersPerPass, bool accessData)
{
    return LoadPath(path, desired, bufferSize, decodeAll, maxQueueBuffers, startupBuffers, buffersPerPass, accessData);
}

ALmixer_Data* ALmixer_LoadSample_RW(SoundStream* stream, const char* extension, uint32_t bufferSize, bool decodeAll,
                                    uint32_t maxQueueBuffers, uint32_t startupBuffers, uint32_t buffersPerPass,
                                    bool accessData)
{
    return ALmixer_LoadSampleMode(stream, extension, nullptr, bufferSize, decodeAll ? 1 : 0, maxQueueBuffers,
                                  startupBuffers, buffersPerPass, accessData);
}

ALmixer_Data* ALmixer_LoadSample_RAW_RW(SoundStream* stream, const char* extension, const Sound_AudioInfo* desired,
                                        uint32_t bufferSize, bool decodeAll, uint32_t maxQueueBuffers,
                                        uint32_t startupBuffers, uint32_t buffersPerPass, bool accessData)
{
    return ALmixer_LoadSampleMode(stream, extension, desired, bufferSize, decodeAll ? 1 : 0, maxQueueBuffers,
                                  startupBuffers, buffersPerPass, accessData);
}

// The caller must hold the mixer lock and know that no channel plays the data. The buffer count
// deleted depends on the decode mode, and the record is removed from the mixer before its memory
// is released.
void Internal_FreeData(ALmixer_Data* data)
{
    if (data->decoded_all)
    {
        DeleteBuffers(data, 1);
    }
    else
    {
        DeleteBuffers(data, data->max_queue_buffers);
    }
    if (data->sample)
    {
        SoundDecoder_FreeSample(data->sample);
        data->sample = nullptr;
    }
    ALmixer_RemoveData(data);
    FreeRecord(data);
}

void ALmixer_FreeData(ALmixer_Data* data)
{
    if (!data || !ALmixer_IsRunning())
    {
        return;
    }
    // The in-use count is written by the bookkeeping thread: read it, and
    // free, under the mixer lock.
    ALmixer_LockMixer();
    // Checked again under the lock because the mixer may have stopped between the first check and
    // taking the lock.
    if (!ALmixer_IsRunning())
    {
        ALmixer_UnlockMixer();
        return;
    }
    if (!alcGetCurrentContext())
    {
        fputs("ALmixer_FreeData: Programmer Error. You cannot delete data when the OpenAL content is currently NULL. "
              "You may have already called ALmixer_Quit() or are in an interruption event\n", stderr);
    }
    else if (data->in_use > 0)
    {
        // Data still playing stays loaded, and the call only prints a message.
        fputs("audio.dispose: Can't dispose of audio data because it is in use\n", stderr);
    }
    else
    {
        Internal_FreeData(data);
    }
    ALmixer_UnlockMixer();
}

int32_t ALmixer_GetTotalTime(ALmixer_Data* data)
{
    return data ? data->total_time : -1;
}

bool ALmixer_IsPredecoded(ALmixer_Data* data)
{
    return data && data->decoded_all;
}

int Internal_RewindData(ALmixer_Data* data)
{
    if (!data)
    {
        ALmixer_SetError("Cannot rewind because data is NULL\n");
        return 0;
    }
    // Rewinding always clears eof, so the bookkeeping thread can read the stream again.
    data->eof = false;
    if (data->decoded_all)
    {
        // Whole data is refilled from the start, undoing an earlier seek, only while the sample is
        // kept and nothing plays it. Otherwise there is nothing to redo and the result is success.
        if (data->sample && 0 == data->in_use)
        {
            return FillWholeFrom(data, 0) ? 1 : 0;
        }
        return 1;
    }
    // For streamed data only the decoder rewinds. Buffers already queued on a source are left as
    // they are.
    if (!SoundDecoder_Rewind(data->sample))
    {
        ALmixer_SetError("%s", SoundDecoder_GetError());
        return 0;
    }
    return 1;
}

int Internal_SeekData(ALmixer_Data* data, uint32_t ms)
{
    if (!data)
    {
        ALmixer_SetError("Cannot Seek because data is NULL");
        return 0;
    }
    if (data->decoded_all)
    {
        if (data->in_use > 0)
        {
            ALmixer_SetError("Cannot seek on predecoded data while instances are playing");
            return 0;
        }
        if (!data->sample)
        {
            ALmixer_SetError("Cannot seek because access_data flag was set false when data was initialized");
            return 0;
        }
        // Whole frames only: OpenAL refuses part frames, and an odd offset
        // into 16-bit samples would play noise.
        const uint32_t frame = FrameBytes(data->info);
        // Milliseconds become a byte offset, rounded, then cut down to whole frames. For example,
        // 1000 ms at 44100 Hz with 4-byte frames gives 176400.5, which becomes 176400, already a
        // multiple of 4.
        const float exact = (static_cast<float>(data->info.rate) / 1000.0f) * static_cast<float>(frame) * static_cast<float>(ms) + 0.5f;
        uint32_t position = static_cast<uint32_t>(exact);
        position -= position % frame;
        if (position >= data->total_bytes)
        {
            // Past the end: the last few frames (at least one).
            uint32_t tail = std::max<uint32_t>(8 - 8 % frame, frame);
            tail = std::min(tail, data->total_bytes - data->total_bytes % frame);
            if (!FillWholeFrom(data, data->total_bytes - tail))
            {
                ALmixer_SetError("Can't seek past end and alBufferData failed: %s\n", ALmixer_GetError());
                return 0;
            }
            return 1;
        }
        return FillWholeFrom(data, position) ? 1 : 0;
    }
    // Streamed data clears eof and seeks the decoder. Buffers already queued keep their old audio.
    data->eof = false;
    if (!SoundDecoder_Seek(data->sample, ms))
    {
        ALmixer_SetError("%s", SoundDecoder_GetError());
        return 0;
    }
    return 1;
}

int ALmixer_RewindData(ALmixer_Data* data)
{
    if (!ALmixer_IsRunning())
    {
        return 0;
    }
    ALmixer_LockMixer();
    // IsRunning is checked again under the lock so that a stop between the two checks is caught,
    // and the data is never touched without the lock.
    const int result = ALmixer_IsRunning() ? Internal_RewindData(data) : 0;
    ALmixer_UnlockMixer();
    return result;
}

int ALmixer_SeekData(ALmixer_Data* data, uint32_t ms)
{
    if (!ALmixer_IsRunning())
    {
        // -1 here means the mixer is stopped, which keeps it apart from 0, a failed seek.
        return -1;
    }
    ALmixer_LockMixer();
    const int result = ALmixer_IsRunning() ? Internal_SeekData(data, ms) : -1;
    ALmixer_UnlockMixer();
    return result;
}
