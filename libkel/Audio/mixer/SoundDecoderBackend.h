// What the decoder backends share with the front end: the sample's private
// part, and the one conversion from a backend's interleaved 16-bit frames
// (the file's own channels) to the client's format (8 or 16 bits, sign,
// byte order, channels kept or reduced).
#ifndef KEL_AUDIO_MIXER_SOUND_DECODER_BACKEND_H
#define KEL_AUDIO_MIXER_SOUND_DECODER_BACKEND_H

#include "SoundDecoder.h"

#include <cstddef>

struct Sound_SampleInternal
{
    SoundStream* stream;
    const Sound_DecoderFunctions* funcs;
    void* buffer;
    uint32_t buffer_size;
    void* decoder_private;
    int32_t total_time; // ms; 0 until the backend's open sets it
};

inline Sound_SampleInternal* SoundDecoder_Internal(Sound_Sample* sample)
{
    return static_cast<Sound_SampleInternal*>(sample->opaque);
}

// The channel count a file's channels are delivered in: counts above 2 are
// kept when they are 4, 6, 7 or 8 and OpenAL has the matching format,
// otherwise reduced one at a time (3 gives 2, 5 gives 4).
int SoundDecoder_ChooseChannels(int fileChannels, int bitsPerSample);

// Pulls up to maxFrames frames of interleaved native 16-bit PCM with the
// file's channels: frames delivered, 0 at the end, -1 on an error.
typedef long (*SoundDecoder_PullFrames)(void* state, int16_t* frames, long maxFrames);

// A backend's read: fills the sample buffer with whole client frames from
// pull, setting the end, error and try-again flags. scratch holds
// scratchFrames frames of the file's channels.
uint32_t SoundDecoder_ReadConverted(Sound_Sample* sample, int fileChannels,
                                    SoundDecoder_PullFrames pull, void* state,
                                    int16_t* scratch, long scratchFrames);

// The backends, in the order of the front end's table.
extern const Sound_DecoderFunctions SoundDecoder_SndFile;
extern const Sound_DecoderFunctions SoundDecoder_FFmpeg;

#endif
