// The decoder front end: turns a sound file into PCM chunks in the format a
// client asks for, through a table of backends (libsndfile for the formats
// it reads, FFmpeg for the AAC/MP4 family and AC-3). A file's extension
// picks the backends tried first; every other backend is tried after them,
// so a file with a wrong or missing extension still opens.
//
// Not thread safe: the mixer calls it under its mutex, except for loading
// and freeing, which happen on the thread that owns the data (the main
// thread, also for the host's media sounds, which decode there too).
#ifndef KEL_AUDIO_MIXER_SOUND_DECODER_H
#define KEL_AUDIO_MIXER_SOUND_DECODER_H

#include "Core/Log.h"
#include "SoundStream.h"

#include <cstdint>

// Format: bits per sample in the low byte; 0x8000 signed; 0x1000 big-endian.
enum
{
    kSoundFormatU8 = 0x0008,
    kSoundFormatS8 = 0x8008,
    kSoundFormatU16LSB = 0x0010,
    kSoundFormatS16LSB = 0x8010,
    kSoundFormatU16MSB = 0x1010,
    kSoundFormatS16MSB = 0x9010,
};

struct Sound_AudioInfo
{
    uint16_t format;
    uint8_t channels;
    uint32_t rate;
};

enum Sound_SampleFlags : uint32_t
{
    SOUND_SAMPLEFLAG_NONE = 0,
    SOUND_SAMPLEFLAG_CANSEEK = 1u << 0,
    SOUND_SAMPLEFLAG_EOF = 1u << 29,
    SOUND_SAMPLEFLAG_ERROR = 1u << 30,
    SOUND_SAMPLEFLAG_EAGAIN = 1u << 31,
};

struct Sound_Sample;

struct Sound_DecoderInfo
{
    const char** extensions; // null-terminated
    const char* description;
    const char* author;
    const char* url;
};

struct Sound_DecoderFunctions
{
    Sound_DecoderInfo info;
    int (*init)();
    void (*quit)();
    int (*open)(Sound_Sample* sample, const char* extension);
    void (*close)(Sound_Sample* sample);
    uint32_t (*read)(Sound_Sample* sample);
    int (*rewind)(Sound_Sample* sample);
    int (*seek)(Sound_Sample* sample, uint32_t ms);
};

struct Sound_Sample
{
    void* opaque; // the front end's private part
    const Sound_DecoderFunctions* decoder;
    Sound_AudioInfo desired;
    Sound_AudioInfo actual;
    void* buffer;
    uint32_t buffer_size;
    uint32_t flags;
};

struct Sound_Version
{
    int major;
    int minor;
    int patch;
};

// Counted: every successful Init needs its Quit, and the last Quit stops
// the front end (freeing the samples still open).
int SoundDecoder_Init();
void SoundDecoder_Quit();
bool SoundDecoder_IsInitialized();
void SoundDecoder_GetLinkedVersion(Sound_Version* version);
// Null-terminated list of the backends that started.
const Sound_DecoderInfo** SoundDecoder_AvailableDecoders();

const char* SoundDecoder_GetError();
void SoundDecoder_SetError(const char* format, ...) KEL_PRINTF_LIKE(1, 2);
void SoundDecoder_ClearError();

Sound_Sample* SoundDecoder_NewSampleFromFile(const char* path, const Sound_AudioInfo* desired, uint32_t bufferSize);
// Takes the stream: it is closed with the sample, or at once on failure.
Sound_Sample* SoundDecoder_NewSample(SoundStream* stream, const char* extension, const Sound_AudioInfo* desired, uint32_t bufferSize);
int SoundDecoder_SetBufferSize(Sound_Sample* sample, uint32_t newSize);
uint32_t SoundDecoder_Decode(Sound_Sample* sample);
uint32_t SoundDecoder_DecodeAll(Sound_Sample* sample);
int SoundDecoder_Rewind(Sound_Sample* sample);
int SoundDecoder_Seek(Sound_Sample* sample, uint32_t ms);
int32_t SoundDecoder_GetDuration(Sound_Sample* sample);
void SoundDecoder_FreeSample(Sound_Sample* sample);

#endif
