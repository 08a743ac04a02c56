// The mixer's shared insides: the sound data record and the parts of the
// mixer that the data side (ALmixerData.cpp) uses. Not for clients.
#ifndef KEL_AUDIO_MIXER_ALMIXER_PRIVATE_H
#define KEL_AUDIO_MIXER_ALMIXER_PRIVATE_H

#include "ALmixer.h"
#include "CircularQueue.h"
#include "SoundDecoder.h"

struct ALmixer_BufferMapEntry
{
    ALuint albuffer;
    uint32_t index;
    uint8_t* data;      // a copy of the last chunk given to this buffer
    uint32_t num_bytes;
};

struct ALmixer_Data
{
    bool decoded_all;
    int32_t total_time;      // ms; -1 until known
    uint32_t in_use;         // channels bound to this data
    bool eof;
    uint32_t total_bytes;    // whole data: all the PCM
    uint32_t loaded_bytes;   // whole data: what the buffer holds (from the seek position)
    Sound_Sample* sample;
    ALuint* buffer;
    uint32_t max_queue_buffers;
    uint32_t num_startup_buffers;
    uint32_t num_buffers_in_use; // ring buffers used since play (never above max)
    uint32_t num_target_buffers_per_pass;
    ALmixer_BufferMapEntry* buffer_map_list;
    ALuint current_buffer;
    CircularQueueUnsignedInt* circular_buffer_queue;

    // Kept here so that whole data plays and seeks without its sample.
    ALenum al_format;
    Sound_AudioInfo info;
    // Ring buffers taken off the source and not queued again (a drained
    // stream, an underrun): reused before any processed buffer is unqueued,
    // so a stall never shrinks the ring.
    ALuint* free_buffers;
    uint32_t num_free_buffers;
};

// The OpenAL format for a description: 0 when it cannot be played.
ALenum ALmixer_TranslateFormat(const Sound_AudioInfo* info);
// Decodes the next chunk into buffer: bytes, 0 at the end or on error.
uint32_t ALmixer_GetMoreData(ALmixer_Data* data, ALuint buffer);

// The mixer's state as the data side sees it.
bool ALmixer_IsRunning(); // initialized and not interrupted
void ALmixer_LockMixer();
void ALmixer_UnlockMixer();
// Registers or forgets a loaded record (under the mixer lock).
bool ALmixer_AddData(ALmixer_Data* data);
void ALmixer_RemoveData(ALmixer_Data* data);
// Unlocked forms used under the lock.
int Internal_RewindData(ALmixer_Data* data);
int Internal_SeekData(ALmixer_Data* data, uint32_t ms);
// Frees a record with no checks (quit, or after the checks).
void Internal_FreeData(ALmixer_Data* data);

#endif
