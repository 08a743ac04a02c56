// The engine's sound mixer over OpenAL: a fixed table of channels (one
// OpenAL source each) playing loaded sound data, decoded whole into one
// buffer or streamed through a small ring of buffers, and one bookkeeping
// thread that refills streams, applies fades and time limits, restarts
// finite loops and reports finished channels.
//
// Channels are numbered from 0; -1 means every channel (or, for play and
// fade-in, the first free unreserved one). Source forms take an OpenAL
// source id, 0 meaning every channel. Every call returns its failure value
// (listed beside it) when the mixer is not running or is in an
// interruption; the message of the last failure is ALmixer_GetError's,
// per thread.
//
// Threading: one mixer mutex serialises every call, the thread's pass and
// the completion callback (which therefore must not call the mixer).
// Loading and freeing data run on the caller's thread; the caller frees
// data only when no channel plays it.
#ifndef KEL_AUDIO_MIXER_ALMIXER_H
#define KEL_AUDIO_MIXER_ALMIXER_H

#include "Core/Log.h"
#include "SoundStream.h"

#include <AL/al.h>

#include <cstdint>

struct ALmixer_Data;
struct Sound_AudioInfo;

struct ALmixer_version
{
    uint8_t major;
    uint8_t minor;
    uint8_t patch;
};

// Called with the mixer mutex held, on the bookkeeping thread (natural end,
// expiry, end of a fade-out) or on the calling thread (halt, quit, ...).
typedef void (*ALmixer_ChannelFinishedCallback)(int channel, ALuint source, ALmixer_Data* data, bool finished, void* user);
// Called when a buffer of access-data streamed data starts playing.
typedef void (*ALmixer_ChannelDataCallback)(int channel, ALuint source, const uint8_t* data, uint32_t bytes,
                                            uint32_t frequency, uint8_t channels, uint8_t bits, bool isUnsigned,
                                            bool decodedAll, uint32_t lengthMs, void* user);

// Start and stop. frequency 0 = the device's own; channels 0 = 16;
// refresh 0 = the device's own. 1 / 0.
int ALmixer_Init(uint32_t frequency, int32_t channels, int32_t refresh);
int ALmixer_InitContext(uint32_t frequency, int32_t refresh);
int ALmixer_InitMixer(int32_t channels);
void ALmixer_Quit();
bool ALmixer_IsInitialized();
uint32_t ALmixer_GetFrequency();
const ALmixer_version* ALmixer_GetLinkedVersion();
int ALmixer_CompiledWithThreads();
int ALmixer_Update();
void ALmixer_OutputDecoders();
void ALmixer_OutputOpenALInfo();
// Runs call with the mixer mutex held, so that OpenAL calls made for someone
// else (the game's own) do not interleave with the thread's on the one
// context, whose error state both read. Without a running mixer (no
// thread, no current context) it runs unlocked.
void ALmixer_CallWithMixerHeld(void (*call)(void* user), void* user);

void ALmixer_SetError(const char* format, ...) KEL_PRINTF_LIKE(1, 2);
const char* ALmixer_GetError();

void ALmixer_ChannelFinished(ALmixer_ChannelFinishedCallback callback, void* user);
void ALmixer_ChannelData(ALmixer_ChannelDataCallback callback, void* user);

// Channel table.
int32_t ALmixer_AllocateChannels(int32_t count);  // -1
int32_t ALmixer_ReserveChannels(int32_t count);   // -1
ALuint ALmixer_GetSource(int32_t channel);        // 0
int32_t ALmixer_GetChannel(ALuint source);        // -1
int32_t ALmixer_FindFreeChannel(int32_t start);   // -1

// Sound data (decoded whole, or streamed when decodeAll is 0).
ALmixer_Data* ALmixer_LoadSample(const char* path, uint32_t bufferSize, bool decodeAll, uint32_t maxQueueBuffers,
                                 uint32_t startupBuffers, uint32_t buffersPerPass, bool accessData);
ALmixer_Data* ALmixer_LoadSample_RW(SoundStream* stream, const char* extension, uint32_t bufferSize, bool decodeAll,
                                    uint32_t maxQueueBuffers, uint32_t startupBuffers, uint32_t buffersPerPass,
                                    bool accessData);
ALmixer_Data* ALmixer_LoadSample_RAW(const char* path, const Sound_AudioInfo* desired, uint32_t bufferSize,
                                     bool decodeAll, uint32_t maxQueueBuffers, uint32_t startupBuffers,
                                     uint32_t buffersPerPass, bool accessData);
ALmixer_Data* ALmixer_LoadSample_RAW_RW(SoundStream* stream, const char* extension, const Sound_AudioInfo* desired,
                                        uint32_t bufferSize, bool decodeAll, uint32_t maxQueueBuffers,
                                        uint32_t startupBuffers, uint32_t buffersPerPass, bool accessData);
// Internal form with a numeric decode mode (1 whole, 0 stream, others refused).
ALmixer_Data* ALmixer_LoadSampleMode(SoundStream* stream, const char* extension, const Sound_AudioInfo* desired,
                                     uint32_t bufferSize, int decodeMode, uint32_t maxQueueBuffers,
                                     uint32_t startupBuffers, uint32_t buffersPerPass, bool accessData);
// True when the data is gone; false when it stays loaded (in use, or the
// mixer stopped or interrupted).
bool ALmixer_FreeData(ALmixer_Data* data);
int32_t ALmixer_GetTotalTime(ALmixer_Data* data);   // -1
bool ALmixer_IsPredecoded(ALmixer_Data* data);      // false
int ALmixer_RewindData(ALmixer_Data* data);         // 0
int ALmixer_SeekData(ALmixer_Data* data, uint32_t ms); // -1 stopped, 0 failed

// Playing. ticks: ms of playing time, -1 unlimited. loops: extra plays, -1 forever.
int32_t ALmixer_PlayChannelTimed(int32_t channel, ALmixer_Data* data, int32_t loops, int32_t ticks); // -1
ALuint ALmixer_PlaySourceTimed(ALuint source, ALmixer_Data* data, int32_t loops, int32_t ticks);     // 0
int32_t ALmixer_HaltChannel(int32_t channel);   // -1
int32_t ALmixer_HaltSource(ALuint source);      // -1
int32_t ALmixer_RewindChannel(int32_t channel); // -1
int32_t ALmixer_RewindSource(ALuint source);    // -1; 0 after a failed lookup
int32_t ALmixer_SeekChannel(int32_t channel, uint32_t ms); // -1
int32_t ALmixer_SeekSource(ALuint source, uint32_t ms);    // -1; 0 after a failed lookup
int32_t ALmixer_PauseChannel(int32_t channel);  // -1
int32_t ALmixer_PauseSource(ALuint source);     // -1
int32_t ALmixer_ResumeChannel(int32_t channel); // -1
int32_t ALmixer_ResumeSource(ALuint source);    // -1

int32_t ALmixer_FadeInChannelTimed(int32_t channel, ALmixer_Data* data, int32_t loops, uint32_t fadeTicks, int32_t expireTicks); // -1
ALuint ALmixer_FadeInSourceTimed(ALuint source, ALmixer_Data* data, int32_t loops, uint32_t fadeTicks, int32_t expireTicks);     // 0
int32_t ALmixer_FadeOutChannel(int32_t channel, uint32_t ticks); // -1
int32_t ALmixer_FadeOutSource(ALuint source, uint32_t ticks);    // 0; -1 after a failed lookup
int32_t ALmixer_FadeChannel(int32_t channel, uint32_t ticks, ALfloat volume); // 0
int32_t ALmixer_FadeSource(ALuint source, uint32_t ticks, ALfloat volume);    // -1
int32_t ALmixer_ExpireChannel(int32_t channel, int32_t ticks); // -1
int32_t ALmixer_ExpireSource(ALuint source, int32_t ticks);    // -1

// Volumes: setters 1 / 0; getters the volume, -1.0 on failure; -1 averages.
bool ALmixer_SetVolumeChannel(int32_t channel, ALfloat volume);
bool ALmixer_SetVolumeSource(ALuint source, ALfloat volume);
ALfloat ALmixer_GetVolumeChannel(int32_t channel);
ALfloat ALmixer_GetVolumeSource(ALuint source);
bool ALmixer_SetMaxVolumeChannel(int32_t channel, ALfloat volume);
bool ALmixer_SetMaxVolumeSource(ALuint source, ALfloat volume);
ALfloat ALmixer_GetMaxVolumeChannel(int32_t channel);
ALfloat ALmixer_GetMaxVolumeSource(ALuint source);
bool ALmixer_SetMinVolumeChannel(int32_t channel, ALfloat volume);
bool ALmixer_SetMinVolumeSource(ALuint source, ALfloat volume);
ALfloat ALmixer_GetMinVolumeChannel(int32_t channel);
ALfloat ALmixer_GetMinVolumeSource(ALuint source);
bool Internal_SetMasterVolume(ALfloat volume);
ALfloat Internal_GetMasterVolume();

// Queries: 0 / 1 for one channel, a count for all; -1 on failure.
int32_t ALmixer_IsActiveChannel(int32_t channel);
int32_t ALmixer_IsActiveSource(ALuint source);
int32_t ALmixer_IsPlayingChannel(int32_t channel);
int32_t ALmixer_IsPlayingSource(ALuint source);
int32_t ALmixer_IsPausedChannel(int32_t channel);
int32_t ALmixer_IsPausedSource(ALuint source);
int32_t ALmixer_CountAllFreeChannels();
int32_t ALmixer_CountUnreservedFreeChannels();
int32_t ALmixer_CountAllUsedChannels();
int32_t ALmixer_CountUnreservedUsedChannels();

// Interruptions (the audio session taken away): the thread stops, the
// context is suspended and every call fails until the end.
void ALmixer_BeginInterruption();
void ALmixer_EndInterruption();
bool ALmixer_IsInInterruption();
void ALmixer_SuspendUpdates();
void ALmixer_ResumeUpdates();
bool ALmixer_AreUpdatesSuspended();

#endif
