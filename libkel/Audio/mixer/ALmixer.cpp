// The mixer's channels and its bookkeeping thread.
//
// Locking: one mixer mutex guards all of the state below; every public call
// checks "running" (initialized and not interrupted) before and again after
// taking it, so a call racing an interruption fails cleanly instead of
// touching OpenAL with no context. The thread takes the mutex once per pass
// and sleeps without it. "initialized", "in interruption" and "thread
// enabled" are atomics because the thread and the callers read them
// outside the lock. The completion callback runs with the mutex held.
#include "ALmixer.h"

#include "ALmixerPrivate.h"
#include "ALmixerTesting.h"
#include "ErrorPool.h"
#include "LinkedList.h"
#include "MixerOutput.h"
#include "SimpleThread.h"
#include "SoundDecoder.h"

#include <AL/alc.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unistd.h>

namespace {

// Per-channel record in gChannels, indexed by channel number. Each channel owns one OpenAL source
// for as long as the table keeps it, and channel_in_use marks it busy from a successful play until
// its halt or finish.
struct ALmixer_Channel
{
    bool channel_in_use;
    ALuint alsource;
    ALmixer_Data* almixer_data;
    // Repeats still to play. -1 plays without end, and 0 means the current pass through the data
    // is the last; PlayChannelTimed turns anything below -1 into -1.
    int32_t loops;
    // Milliseconds the channel may play, counted from start_time, or -1 for no limit. While the
    // channel is paused it holds the time left, and ResumeOne counts that from the resume tick.
    int32_t expire_ticks;
    uint32_t start_time;
    bool fade_enabled;
    uint32_t fade_expire_ticks;
    // The tick the fade began while the channel plays. PauseOne turns it into the ticks already
    // faded and ResumeOne turns it back, so a paused fade goes on where it stopped.
    uint32_t fade_start_time;
    // Reciprocal of the fade length in ticks, so each pass multiplies instead of divides; a
    // 2000-tick fade stores 0.0005.
    ALfloat fade_inv_time;
    ALfloat fade_start_volume;
    ALfloat fade_end_volume;
    // The channel's ceiling and floor. They are mirrored into the source's AL_MAX_GAIN and
    // AL_MIN_GAIN, and CleanChannel writes them back after each use.
    ALfloat max_volume;
    ALfloat min_volume;
};

// Pairs a source id with its channel. SortSourceMap keeps the array in ascending source order so
// that Internal_GetChannel can binary-search it.
struct SourceMapEntry
{
    ALuint source;
    int32_t channel;
};

// Channel count used when AllocateChannels is given 0 and when InitMixer is given 0 or less.
const int32_t kDefaultChannels = 16;
// Sleep after a pass that queued nothing: 10 ms.
const int kIdleSleepMicroseconds = 10000;

// Atomic because the bookkeeping thread and the callers read it without the mixer mutex.
std::atomic<bool> gInitialized(false);
std::atomic<bool> gInInterruption(false);
double gStartTime = 0.0;
uint32_t gFrequency = 0;
int32_t gChannelCount = 0;
int32_t gReservedCount = 0;
// Busy channels. Each successful play adds one and each halt or finish takes one away; Pass does
// nothing while it is zero.
int32_t gPlayingCount = 0;
ALmixer_Channel* gChannels = nullptr;
SourceMapEntry* gSourceMap = nullptr;
LinkedList* gDataList = nullptr;
ALmixer_ChannelFinishedCallback gFinished = nullptr;
void* gFinishedUser = nullptr;
ALmixer_ChannelDataCallback gChannelData = nullptr;
void* gChannelDataUser = nullptr;
SimpleMutex* gMutex = nullptr;
std::atomic<bool> gThreadEnabled(false);
bool gUsesThread = false; // false for the tests' loopback mixer
SimpleThread* gThread = nullptr;
// The context BeginInterruption detached. EndInterruption puts it back, and so does ALmixer_Quit
// when quitting during an interruption.
ALCcontext* gSavedContext = nullptr;
ErrorPool* gErrorPool = nullptr;
Kel::MixerOutput* gOutput = nullptr;
// Clock set by ALmixerTest_SetClock. When it is set, Ticks answers from it so that tests decide
// when expiries and fades happen.
uint32_t (*gClock)(void*) = nullptr;
void* gClockUser = nullptr;
bool gPrintedVersion = false;

// Seconds from CLOCK_MONOTONIC, which wall-clock changes do not move. It is a double so Ticks can
// subtract gStartTime before truncating.
double MonotonicSeconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Milliseconds since InitContext recorded gStartTime, cut to 32 bits. The value wraps after about
// 49.7 days; Pass compares ticks by unsigned subtraction, which stays correct across the wrap.
uint32_t Ticks()
{
    if (gClock)
    {
        return gClock(gClockUser);
    }
    return static_cast<uint32_t>(static_cast<uint64_t>((MonotonicSeconds() - gStartTime) * 1000.0));
}

const char* ALString(ALenum error)
{
    // alGetString turns an AL error enum into its text. A null answer becomes a fixed message so
    // the printf-style formats never receive null.
    const char* text = alGetString(error);
    return text ? text : "Unknown error";
}

// Calls are accepted only while the mixer is initialized and not interrupted, which is when an
// OpenAL context is current for it.
bool Running()
{
    return gInitialized.load() && !gInInterruption.load();
}

// Takes the mixer mutex when the mixer runs, re-checking once held.
class Lock
{
public:
    Lock() : fHeld(false)
    {
        // With no running mixer or no mutex nothing is locked and Held stays false, so each public
        // caller answers its own failure value.
        if (!Running() || !gMutex)
        {
            return;
        }
        SimpleMutex_LockMutex(gMutex);
        fHeld = true;
        // An interruption may have begun while this thread waited for the mutex. Checking again
        // once the mutex is held keeps every caller away from OpenAL after BeginInterruption has
        // detached the context.
        if (!Running())
        {
            Release();
        }
    }
    // The public functions hold a Lock as a local, so the mutex is released on every return path.
    ~Lock() { Release(); }
    bool Held() const { return fHeld; }
    void Release()
    {
        if (fHeld)
        {
            fHeld = false;
            SimpleMutex_UnlockMutex(gMutex);
        }
    }

private:
    bool fHeld;
};

// -1 is accepted and means every channel; single channels run from 0 to gChannelCount - 1.
bool ValidChannel(int32_t channel)
{
    return channel >= -1 && channel < gChannelCount;
}

// Channels numbered below -1 or beyond the table: every channel operation
// refuses them with its own message (or "Invalid channel: %d").
bool CheckChannel(int32_t channel)
{
    if (ValidChannel(channel))
    {
        return true;
    }
    ALmixer_SetError("Invalid channel: %d", channel);
    return false;
}

// The scan never looks below gReservedCount, so automatic picks skip reserved channels: with 4
// reserved and start 0 it begins at 4. Answers -1 when every channel from there on is busy.
int32_t FindFreeChannelFrom(int32_t start)
{
    for (int32_t i = std::max(start, gReservedCount); i < gChannelCount; ++i)
    {
        if (!gChannels[i].channel_in_use)
        {
            return i;
        }
    }
    return -1;
}

// Called after each change to the channel table, because Internal_GetChannel's lower_bound needs
// ascending source ids.
void SortSourceMap()
{
    std::sort(gSourceMap, gSourceMap + gChannelCount,
              [](const SourceMapEntry& a, const SourceMapEntry& b) { return a.source < b.source; });
}

// Maps a source id to its channel. Id 0 means any channel and answers the first free unreserved
// one, or -1 when none is free.
int32_t Internal_GetChannel(ALuint source)
{
    if (0 == source)
    {
        return FindFreeChannelFrom(0);
    }
    // alIsSource rejects ids that are not OpenAL sources before the search, which gives them a
    // different message from a real source that no channel owns.
    if (!alIsSource(source))
    {
        ALmixer_SetError("Internal_GetChannel: Is not a source");
        return -1;
    }
    SourceMapEntry* end = gSourceMap + gChannelCount;
    // lower_bound finds the first entry whose id is not below source; only an exact match counts.
    const SourceMapEntry* found = std::lower_bound(gSourceMap, end, source,
        [](const SourceMapEntry& e, ALuint s) { return e.source < s; });
    if (found == end || found->source != source)
    {
        ALmixer_SetError("Source is valid but not registered with ALmixer (to a channel)");
        return -1;
    }
    return found->channel;
}

// Clears only the play state. alsource, almixer_data and the volume bounds are left for
// CleanChannel and the callers.
void ResetChannelRecord(ALmixer_Channel& ch)
{
    ch.channel_in_use = false;
    ch.loops = 0;
    ch.expire_ticks = 0;
    ch.start_time = 0;
    ch.fade_enabled = false;
    ch.fade_expire_ticks = 0;
    ch.fade_start_time = 0;
    ch.fade_inv_time = 0.0f;
    ch.fade_start_volume = 0.0f;
    ch.fade_end_volume = 0.0f;
}

// After a halt, a finish or a failed play. The gain stays where a fade left
// it: only the floor and ceiling are put back.
void CleanChannel(int32_t i)
{
    ALmixer_Channel& ch = gChannels[i];
    ResetChannelRecord(ch);
    alSourcef(ch.alsource, AL_MAX_GAIN, ch.max_volume);
    alSourcef(ch.alsource, AL_MIN_GAIN, ch.min_volume);
    // Each channel that used a data record takes its in_use count down once, never below zero. A
    // shared whole sound therefore shows zero once no channel holds it.
    if (ch.almixer_data && ch.almixer_data->in_use > 0)
    {
        --ch.almixer_data->in_use;
    }
    ch.almixer_data = nullptr;
}

// The callback gets the channel, its source, the data still attached and whether the sound ran to
// its end (true) or was stopped (false). It runs with the mixer mutex held.
void ReportFinished(int32_t i, bool finished)
{
    if (gFinished)
    {
        gFinished(i, gChannels[i].alsource, gChannels[i].almixer_data, finished, gFinishedUser);
    }
}

// Stops one busy channel, reports it and frees it. false when its buffers
// could not be detached.
bool HaltOne(int32_t i, bool finished)
{
    ALmixer_Channel& ch = gChannels[i];
    bool ok = true;
    // The source is stopped first so that setting AL_BUFFER to 0 can detach its static buffer or
    // all of its queued stream buffers.
    alSourceStop(ch.alsource);
    alGetError();
    alSourcei(ch.alsource, AL_BUFFER, 0);
    const ALenum error = alGetError();
    if (AL_NO_ERROR != error)
    {
        ALmixer_SetError("Failed to clear buffer from source: %s", ALString(error));
        ok = false;
    }
    // Detaching returned all of the stream's buffers, so its counters start again from zero and
    // the next StartStream refills from buffer[0].
    if (ch.almixer_data)
    {
        ch.almixer_data->num_buffers_in_use = 0;
        ch.almixer_data->num_free_buffers = 0;
    }
    // Reported before CleanChannel so that the callback still sees the data pointer, which
    // CleanChannel clears.
    ReportFinished(i, finished);
    CleanChannel(i);
    --gPlayingCount;
    return ok;
}

// Halts one channel, answering 1 if it was busy and 0 if idle, or, for -1, every busy channel,
// answering how many. -1 means an invalid channel or a buffer detach that failed.
int32_t Internal_HaltChannel(int32_t channel)
{
    if (!ValidChannel(channel))
    {
        ALmixer_SetError("Cannot halt channel %d because it exceeds maximum number of channels (%d)\n", channel, gChannelCount);
        return -1;
    }
    if (channel >= 0)
    {
        if (!gChannels[channel].channel_in_use)
        {
            return 0;
        }
        return HaltOne(channel, false) ? 1 : -1;
    }
    int32_t count = 0;
    bool failed = false;
    for (int32_t i = 0; i < gChannelCount; ++i)
    {
        if (gChannels[i].channel_in_use)
        {
            failed |= !HaltOne(i, false);
            ++count;
        }
    }
    // Every busy channel has just been halted, so the count is set to zero outright.
    gPlayingCount = 0;
    return failed ? -1 : count;
}

// Fills the stream's first buffers and queues them: the number queued, or
// -1 when nothing could be decoded.
int StartStream(ALmixer_Data* data, ALuint source, int32_t& loops)
{
    // The fill starts over at buffer[0], with both counters at zero.
    data->num_buffers_in_use = 0;
    data->num_free_buffers = 0;
    // The first read must produce data; a stream that yields nothing leaves the channel unplayed.
    if (0 == ALmixer_GetMoreData(data, data->buffer[0]))
    {
        ALmixer_SetError("Could not get data for streamed PlayChannel: %s", ALmixer_GetError());
        return -1;
    }
    uint32_t filled = 1;
    // Fills up to num_startup_buffers. loops is the channel's own count, passed by reference, so
    // rewinds made here use up repeats: loops 2 and a stream shorter than the startup buffers
    // leave 1 after one rewind. -1 is never counted down.
    for (uint32_t j = 1; j < data->num_startup_buffers; ++j)
    {
        uint32_t bytes = ALmixer_GetMoreData(data, data->buffer[j]);
        if (0 == bytes && 0 != loops)
        {
            if (!SoundDecoder_Rewind(data->sample))
            {
                fputs("error in rewind\n", stderr);
                ALmixer_SetError("%s", SoundDecoder_GetError());
                // A stream that cannot rewind stops looping and plays out what it has.
                loops = 0;
                break;
            }
            data->eof = false;
            if (loops > 0)
            {
                --loops;
            }
            bytes = ALmixer_GetMoreData(data, data->buffer[j]);
            if (0 == bytes)
            {
                ALmixer_SetError("Could not get data: %s", ALmixer_GetError());
                break;
            }
        }
        // Still no data after any rewind: queue what has been filled.
        if (0 == bytes)
        {
            break;
        }
        ++filled;
    }
    alGetError();
    // One call queues the filled buffers in order, starting at buffer[0].
    alSourceQueueBuffers(source, static_cast<ALsizei>(filled), data->buffer);
    const ALenum error = alGetError();
    if (AL_NO_ERROR != error)
    {
        ALmixer_SetError("Could not bind data to source: %s", ALString(error));
        return -1;
    }
    // num_buffers_in_use counts the buffers taken from buffer[] so far; StreamStep takes the next
    // unused one from this index.
    data->num_buffers_in_use = filled;
    return static_cast<int>(filled);
}

// Starts data on a channel, where -1 means the first free unreserved one, and answers the channel
// or -1. loops and ticks below -1 become -1.
int32_t Internal_PlayChannelTimed(int32_t channel, ALmixer_Data* data, int32_t loops, int32_t ticks)
{
    if (!data)
    {
        ALmixer_SetError("Can't play because data is NULL\n");
        return -1;
    }
    // A stream keeps one decoder position in its data record, so a stream already on a channel is
    // refused on a second one.
    if (!data->decoded_all)
    {
        if (data->in_use > 0)
        {
            ALmixer_SetError("Can't play shared streamed sample because it is already in use");
            return -1;
        }
        // The decoder marks its end when it reads the last, short chunk;
        // the data's own mark waits for a read that finds nothing. A stream
        // stopped between the two has nothing left to read either.
        if (data->eof || (data->sample && (data->sample->flags & SOUND_SAMPLEFLAG_EOF)))
        {
            // A failed rewind only records the error; the play goes on.
            data->eof = false;
            if (!SoundDecoder_Rewind(data->sample))
            {
                ALmixer_SetError("%s", SoundDecoder_GetError());
            }
        }
    }
    if (-1 == channel)
    {
        channel = FindFreeChannelFrom(0);
        if (channel < 0)
        {
            ALmixer_SetError("No channels available for playing");
            return -1;
        }
    }
    else if (!ValidChannel(channel))
    {
        ALmixer_SetError("Requested channel (%d) exceeds maximum channel (%d) because only %d channels are allocated",
                         channel, gChannelCount - 1, gChannelCount);
        return -1;
    }
    else if (gChannels[channel].channel_in_use)
    {
        ALmixer_SetError("Requested channel (%d) is in use", channel);
        return -1;
    }

    ALmixer_Channel& ch = gChannels[channel];
    // The channel is claimed before the source is touched, so the failure paths can undo the
    // in_use increment below through CleanChannel.
    ch.channel_in_use = true;
    ++data->in_use;
    ch.almixer_data = data;
    ch.start_time = Ticks();
    ch.loops = std::max(loops, -1);
    ch.expire_ticks = std::max(ticks, -1);

    alGetError();
    // OpenAL's own looping is used only for whole sounds that repeat without end. Pass restarts a
    // stopped source for a finite number of repeats, and streams loop by rewinding the decoder.
    alSourcei(ch.alsource, AL_LOOPING, (ch.loops < 0 && data->decoded_all) ? AL_TRUE : AL_FALSE);
    if (data->decoded_all)
    {
        // A whole sound is the single buffer buffer[0], attached directly.
        alSourcei(ch.alsource, AL_BUFFER, static_cast<ALint>(data->buffer[0]));
        const ALenum error = alGetError();
        if (AL_NO_ERROR != error)
        {
            ALmixer_SetError("Could not bind data to source: %s", ALString(error));
            CleanChannel(channel);
            return -1;
        }
    }
    else if (StartStream(data, ch.alsource, ch.loops) < 0)
    {
        // Detaches whatever StartStream may have queued before the channel is freed.
        alSourcei(ch.alsource, AL_BUFFER, 0);
        CleanChannel(channel);
        return -1;
    }
    alGetError();
    alSourcePlay(ch.alsource);
    const ALenum error = alGetError();
    if (AL_NO_ERROR != error)
    {
        ALmixer_SetError("Play failed: %s", ALString(error));
        alSourcei(ch.alsource, AL_BUFFER, 0);
        CleanChannel(channel);
        return -1;
    }
    // Counted only once play has started, to match the decrement in HaltOne and on the finish
    // paths.
    ++gPlayingCount;
    return channel;
}

// Answers AL_INITIAL if the query leaves state unset.
ALint SourceState(ALuint source)
{
    ALint state = AL_INITIAL;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state;
}

// Pauses channel i if its source is playing. Answers 1 when paused, 0 for an idle or not-playing
// channel, and -1 on an AL error; all picks the message used for channel -1.
int32_t PauseOne(int32_t i, bool all)
{
    ALmixer_Channel& ch = gChannels[i];
    if (!ch.channel_in_use || AL_PLAYING != SourceState(ch.alsource))
    {
        return 0;
    }
    alGetError();
    alSourcePause(ch.alsource);
    const ALenum error = alGetError();
    if (AL_NO_ERROR != error)
    {
        if (all)
        {
            ALmixer_SetError("Internal_PauseChannel: alSourcePause(all): %s", ALString(error));
        }
        else
        {
            ALmixer_SetError("Internal_PauseChannel: alSourcePause(%d): %s", i, ALString(error));
        }
        return -1;
    }
    const uint32_t now = Ticks();
    // Expiry does not count while the channel is paused, so the time left is kept. Started at 1000
    // with a 500 limit and paused at 1200, expire_ticks becomes 300; a limit already passed
    // becomes 0.
    if (-1 != ch.expire_ticks)
    {
        const int64_t left = static_cast<int64_t>(ch.start_time) + ch.expire_ticks - now;
        ch.expire_ticks = static_cast<int32_t>(std::max<int64_t>(left, 0));
    }
    // From here until resume, fade_start_time holds the ticks already faded: a fade begun at 2000
    // and paused at 2600 holds 600.
    if (ch.fade_enabled)
    {
        ch.fade_start_time = now - ch.fade_start_time; // the time already faded
    }
    return 1;
}

int32_t ResumeOne(int32_t i, bool all)
{
    ALmixer_Channel& ch = gChannels[i];
    if (!ch.channel_in_use || AL_PAUSED != SourceState(ch.alsource))
    {
        return 0;
    }
    const uint32_t now = Ticks();
    if (-1 != ch.expire_ticks)
    {
        // Expiry counts again from now with the time PauseOne kept: resumed at 5000 with 300 left,
        // the channel halts at 5300.
        ch.start_time = now;
    }
    if (ch.fade_enabled)
    {
        // The ticks already faded become a start tick again: 600 faded and resumed at 9000 gives
        // 8400, so the fade carries on 600 ticks in.
        ch.fade_start_time = now - ch.fade_start_time;
    }
    alGetError();
    alSourcePlay(ch.alsource);
    const ALenum error = alGetError();
    if (AL_NO_ERROR != error)
    {
        if (all)
        {
            ALmixer_SetError("Internal_ResumeChannel: alSourcePlay(all): %s", ALString(error));
        }
        else
        {
            ALmixer_SetError("Internal_ResumeChannel: alSourcePlay(%d): %s", i, ALString(error));
        }
        return -1;
    }
    return 1;
}

// Applies one to a single channel, or for -1 to every channel and sums their 0 or 1 answers. A -1
// from any channel makes the answer -1, though the other channels are still visited. beyond takes
// the channel and the channel count.
int32_t ForChannels(int32_t channel, int32_t (*one)(int32_t, bool), const char* beyond)
{
    if (!ValidChannel(channel))
    {
        ALmixer_SetError(beyond, channel, gChannelCount);
        return -1;
    }
    if (channel >= 0)
    {
        return one(channel, false);
    }
    int32_t count = 0;
    bool failed = false;
    for (int32_t i = 0; i < gChannelCount; ++i)
    {
        const int32_t r = one(i, true);
        if (r < 0)
        {
            failed = true;
        }
        else
        {
            count += r;
        }
    }
    return failed ? -1 : count;
}

const char kPauseBeyond[] = "Cannot pause channel %d because it exceeds maximum number of channels (%d)\n";

int32_t Internal_PauseChannel(int32_t channel)
{
    return ForChannels(channel, PauseOne, kPauseBeyond);
}

int32_t Internal_ResumeChannel(int32_t channel)
{
    return ForChannels(channel, ResumeOne, kPauseBeyond);
}

// Rewinds channel i. For a stream only the decoder goes back to the start; buffers already queued
// on the source are left as they are.
int32_t RewindOne(int32_t i, bool all)
{
    ALmixer_Channel& ch = gChannels[i];
    if (!ch.channel_in_use)
    {
        return 0;
    }
    ALmixer_Data* data = ch.almixer_data;
    if (!data->decoded_all)
    {
        data->eof = false;
        if (!SoundDecoder_Rewind(data->sample))
        {
            ALmixer_SetError("%s", SoundDecoder_GetError());
            return -1;
        }
        return 1;
    }
    const ALint state = SourceState(ch.alsource);
    alGetError();
    // alSourceRewind leaves the source in the AL_INITIAL state, so the state from before is put
    // back below: a paused source is played and paused again, and a playing one is played.
    alSourceRewind(ch.alsource);
    ALenum error = alGetError();
    const char* step = "alSourceRewind";
    if (AL_NO_ERROR == error && AL_PAUSED == state)
    {
        alSourcePlay(ch.alsource);
        alSourcePause(ch.alsource);
        error = alGetError();
        step = "alSourcePause";
    }
    else if (AL_NO_ERROR == error && AL_PLAYING == state)
    {
        alSourcePlay(ch.alsource);
        error = alGetError();
        step = "alSourcePlay";
    }
    if (AL_NO_ERROR != error)
    {
        if (all)
        {
            ALmixer_SetError("Internal_RewindChannel: alSourceRewind(all): %s", ALString(error));
        }
        else
        {
            ALmixer_SetError("Internal_RewindChannel: %s(%d): %s", step, i, ALString(error));
        }
        return -1;
    }
    return 1;
}

int32_t Internal_RewindChannel(int32_t channel)
{
    return ForChannels(channel, RewindOne, "Cannot rewind channel %d because it exceeds maximum number of channels (%d)\n");
}

// Seek target for SeekOne, which ForChannels has no way to pass as an argument. It is written and
// read only with the mixer lock held.
uint32_t gSeekMs = 0;

int32_t SeekOne(int32_t i, bool all)
{
    ALmixer_Channel& ch = gChannels[i];
    if (!ch.channel_in_use)
    {
        return 0;
    }
    // A seek to 0 ms is a rewind.
    if (0 == gSeekMs)
    {
        return RewindOne(i, all);
    }
    ALmixer_Data* data = ch.almixer_data;
    if (!data->decoded_all)
    {
        // A stream seeks in its decoder through Internal_SeekData, and its queued buffers stay as
        // they are.
        return Internal_SeekData(data, gSeekMs) ? 1 : -1;
    }
    const ALint state = SourceState(ch.alsource);
    alGetError();
    // A whole sound seeks within its buffer: 1500 ms becomes an AL_SEC_OFFSET of 1.5 seconds.
    alSourcef(ch.alsource, AL_SEC_OFFSET, static_cast<ALfloat>(gSeekMs) / 1000.0f);
    ALenum error = alGetError();
    if (AL_NO_ERROR != error)
    {
        if (all)
        {
            ALmixer_SetError("Internal_SeekChannel: alSourcef(all): %s", ALString(error));
        }
        else
        {
            ALmixer_SetError("Internal_SeekChannel: alSourcef(%d): %s", i, ALString(error));
        }
        return -1;
    }
    // A paused source is played and paused again so that it ends in the paused state it had.
    if (AL_PAUSED == state)
    {
        alSourcePlay(ch.alsource);
        alSourcePause(ch.alsource);
        error = alGetError();
        if (AL_NO_ERROR != error)
        {
            if (all)
            {
                ALmixer_SetError("Internal_SeekChannel: alSourcePause(all): %s", ALString(error));
            }
            else
            {
                ALmixer_SetError("Internal_SeekChannel: alSourcePause(%d): %s", i, ALString(error));
            }
            return -1;
        }
    }
    return 1;
}

int32_t Internal_SeekChannel(int32_t channel, uint32_t ms)
{
    gSeekMs = ms; // under the mixer lock
    return ForChannels(channel, SeekOne, "Cannot seek channel %d because it exceeds maximum number of channels (%d)\n");
}

// Plays like PlayChannelTimed, but the gain starts at the source's floor and rises over fadeTicks
// to the gain the source had before the call.
int32_t Internal_FadeInChannelTimed(int32_t channel, ALmixer_Data* data, int32_t loops, uint32_t fadeTicks, int32_t expireTicks)
{
    if (-1 == channel)
    {
        channel = FindFreeChannelFrom(0);
        if (channel < 0)
        {
            ALmixer_SetError("No channels available for playing");
            return -1;
        }
    }
    else if (!ValidChannel(channel))
    {
        ALmixer_SetError("Requested channel (%d) exceeds maximum channel (%d) because only %d channels are allocated",
                         channel, gChannelCount - 1, gChannelCount);
        return -1;
    }
    else if (gChannels[channel].channel_in_use)
    {
        ALmixer_SetError("Channel %d is already in use", channel);
        return -1;
    }
    ALmixer_Channel& ch = gChannels[channel];
    ALfloat endVolume = 1.0f;
    ALfloat startVolume = 0.0f;
    // The end of the fade is the current gain and its start is AL_MIN_GAIN; 1.0 and 0.0 remain if
    // the queries fail.
    alGetSourcef(ch.alsource, AL_GAIN, &endVolume);
    alGetSourcef(ch.alsource, AL_MIN_GAIN, &startVolume);
    // The gain is lowered before play starts so that the first samples are heard at the floor.
    alSourcef(ch.alsource, AL_GAIN, startVolume);
    if (Internal_PlayChannelTimed(channel, data, loops, expireTicks) < 0)
    {
        // A failed play puts the gain back as it was.
        alSourcef(ch.alsource, AL_GAIN, endVolume);
        return -1;
    }
    if (fadeTicks > 0)
    {
        ch.fade_enabled = true;
        ch.fade_expire_ticks = fadeTicks;
        // The fade is timed from the tick the play started: a 1000-tick fade with start_time 4000
        // reaches the end gain at 5000.
        ch.fade_start_time = ch.start_time;
        ch.fade_inv_time = 1.0f / static_cast<ALfloat>(fadeTicks);
        ch.fade_start_volume = startVolume;
        ch.fade_end_volume = endVolume;
    }
    else
    {
        alSourcef(ch.alsource, AL_GAIN, endVolume);
    }
    return channel;
}

// Starts a fade from the source's current gain, so a fade begun during another one goes on from
// the gain already reached. Pass applies it on each pass.
void StartFade(ALmixer_Channel& ch, uint32_t ticks, ALfloat endVolume, uint32_t now)
{
    alGetSourcef(ch.alsource, AL_GAIN, &ch.fade_start_volume);
    ch.fade_end_volume = endVolume;
    ch.fade_expire_ticks = ticks;
    ch.fade_start_time = now;
    ch.fade_inv_time = 1.0f / static_cast<ALfloat>(ticks);
    ch.fade_enabled = true;
}

// Fades busy channels down to their floor over ticks and halts them when the fade ends; 0 ticks
// halts them at once. Answers how many channels began fading.
int32_t Internal_FadeOutChannel(int32_t channel, uint32_t ticks)
{
    if (!CheckChannel(channel))
    {
        return -1;
    }
    if (0 == ticks)
    {
        return Internal_HaltChannel(channel);
    }
    const uint32_t now = Ticks();
    int32_t count = 0;
    const int32_t first = channel < 0 ? 0 : channel;
    const int32_t last = channel < 0 ? gChannelCount - 1 : channel;
    for (int32_t i = first; i <= last; ++i)
    {
        ALmixer_Channel& ch = gChannels[i];
        if (!ch.channel_in_use)
        {
            continue;
        }
        ALfloat floor = 0.0f;
        alGetSourcef(ch.alsource, AL_MIN_GAIN, &floor);
        StartFade(ch, ticks, floor, now);
        // The channel ends with its fade.
        ch.expire_ticks = static_cast<int32_t>(ticks);
        // Expiry and fade both start now, so the channel halts on the tick its fade completes.
        ch.start_time = now;
        ++count;
    }
    return count;
}

// Moves the gain toward volume, kept within the channel's floor and ceiling, over ticks, or at
// once for 0. Every channel in range is set and counted, busy or idle.
int32_t Internal_FadeChannel(int32_t channel, uint32_t ticks, ALfloat volume)
{
    if (!CheckChannel(channel))
    {
        return -1;
    }
    const uint32_t now = Ticks();
    int32_t count = 0;
    const int32_t first = channel < 0 ? 0 : channel;
    const int32_t last = channel < 0 ? gChannelCount - 1 : channel;
    for (int32_t i = first; i <= last; ++i)
    {
        ALmixer_Channel& ch = gChannels[i];
        // Volume 0.9 on a channel with floor 0.1 and ceiling 0.6 targets 0.6.
        const ALfloat target = std::min(std::max(volume, ch.min_volume), ch.max_volume);
        if (0 == ticks)
        {
            alSourcef(ch.alsource, AL_GAIN, target);
        }
        else
        {
            StartFade(ch, ticks, target, now);
        }
        ++count;
    }
    return count;
}

// Gives busy channels a new limit counted from now: 0 halts them at once and a negative value
// removes the limit. Answers how many channels changed.
int32_t Internal_ExpireChannel(int32_t channel, int32_t ticks)
{
    if (!CheckChannel(channel))
    {
        return -1;
    }
    if (0 == ticks)
    {
        return Internal_HaltChannel(channel);
    }
    const uint32_t now = Ticks();
    int32_t count = 0;
    const int32_t first = channel < 0 ? 0 : channel;
    const int32_t last = channel < 0 ? gChannelCount - 1 : channel;
    for (int32_t i = first; i <= last; ++i)
    {
        ALmixer_Channel& ch = gChannels[i];
        if (!ch.channel_in_use)
        {
            continue;
        }
        ch.expire_ticks = ticks < 0 ? -1 : ticks;
        ch.start_time = now;
        ++count;
    }
    return count;
}

ALfloat Clamp01(ALfloat v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

// Clamps volume into 0..1, then sets the gain of one channel or of every channel for -1. OpenAL
// still keeps the heard gain between the source's AL_MIN_GAIN and AL_MAX_GAIN. Answers false if
// any set failed; the other channels are still set.
bool Internal_SetVolumeChannel(int32_t channel, ALfloat volume)
{
    if (!CheckChannel(channel))
    {
        return false;
    }
    volume = Clamp01(volume);
    bool ok = true;
    const int32_t first = channel < 0 ? 0 : channel;
    const int32_t last = channel < 0 ? gChannelCount - 1 : channel;
    for (int32_t i = first; i <= last; ++i)
    {
        alGetError();
        alSourcef(gChannels[i].alsource, AL_GAIN, volume);
        const ALenum error = alGetError();
        if (AL_NO_ERROR != error)
        {
            if (channel < 0)
            {
                ALmixer_SetError("Internal_SetVolumeChannel: alSourcef(all): %s", ALString(error));
            }
            else
            {
                ALmixer_SetError("Internal_SetVolumeChannel: alSourcef(%d): %s", i, ALString(error));
            }
            ok = false;
        }
    }
    return ok;
}

ALfloat Internal_GetVolumeChannel(int32_t channel)
{
    if (!CheckChannel(channel))
    {
        return -1.0f;
    }
    if (channel >= 0)
    {
        ALfloat value = 0.0f;
        alGetError();
        alGetSourcef(gChannels[channel].alsource, AL_GAIN, &value);
        const ALenum error = alGetError();
        if (AL_NO_ERROR != error)
        {
            ALmixer_SetError("Internal_GetVolumeChannel: alGetSourcef(%d): %s", channel, ALString(error));
            return -1.0f;
        }
        return value;
    }
    // Without channels the mean would divide by zero.
    if (gChannelCount < 1)
    {
        ALmixer_SetError("Internal_GetVolumeChannel: No channels are allocated");
        return -1.0f;
    }
    ALfloat sum = 0.0f;
    for (int32_t i = 0; i < gChannelCount; ++i)
    {
        ALfloat value = 0.0f;
        alGetError();
        alGetSourcef(gChannels[i].alsource, AL_GAIN, &value);
        const ALenum error = alGetError();
        if (AL_NO_ERROR != error)
        {
            ALmixer_SetError("Internal_GetVolumeChannel: alGetSourcef(all): %s", ALString(error));
            continue;
        }
        sum += value;
    }
    return sum / static_cast<ALfloat>(gChannelCount);
}

// Sets one channel's ceiling (isMax) or floor; the other bound follows when
// they cross.
bool SetBound(int32_t i, ALfloat volume, bool isMax, bool all)
{
    ALmixer_Channel& ch = gChannels[i];
    const char* name = isMax ? "Internal_SetMaxVolumeChannel" : "Internal_SetMinVolumeChannel";
    bool ok = true;
    auto apply = [&](ALenum parameter, ALfloat value, const char* which) {
        alGetError();
        alSourcef(ch.alsource, parameter, value);
        const ALenum error = alGetError();
        if (AL_NO_ERROR != error)
        {
            if (all)
            {
                ALmixer_SetError("%s: alSourcef(all, %s): %s", name, which, ALString(error));
            }
            else
            {
                ALmixer_SetError("%s: alSourcef(%d, %s): %s", name, i, which, ALString(error));
            }
            ok = false;
        }
    };
    // When the bounds cross, the other one follows: a ceiling of 0.3 against a floor of 0.5 pulls
    // the floor down to 0.3, and a floor of 0.8 against a ceiling of 0.6 raises the ceiling to
    // 0.8.
    if (isMax)
    {
        ch.max_volume = volume;
        apply(AL_MAX_GAIN, volume, "max");
        if (ch.max_volume < ch.min_volume)
        {
            ch.min_volume = volume;
            apply(AL_MIN_GAIN, volume, "min");
        }
    }
    else
    {
        ch.min_volume = volume;
        apply(AL_MIN_GAIN, volume, "min");
        if (ch.max_volume < ch.min_volume)
        {
            ch.max_volume = volume;
            apply(AL_MAX_GAIN, volume, "max");
        }
    }
    return ok;
}

// volume is clamped into 0..1 and then set on one channel or on all of them. Answers false if any
// AL call failed.
bool Internal_SetBoundChannel(int32_t channel, ALfloat volume, bool isMax)
{
    if (!CheckChannel(channel))
    {
        return false;
    }
    volume = Clamp01(volume);
    if (channel >= 0)
    {
        return SetBound(channel, volume, isMax, false);
    }
    bool ok = true;
    for (int32_t i = 0; i < gChannelCount; ++i)
    {
        ok &= SetBound(i, volume, isMax, true);
    }
    return ok;
}

// Answers the cached bounds without asking OpenAL; for -1 it answers the mean over all channels.
ALfloat Internal_GetBoundChannel(int32_t channel, bool isMax)
{
    if (!CheckChannel(channel))
    {
        return -1.0f;
    }
    if (channel >= 0)
    {
        return isMax ? gChannels[channel].max_volume : gChannels[channel].min_volume;
    }
    if (gChannelCount < 1)
    {
        ALmixer_SetError("No channels are allocated");
        return -1.0f;
    }
    ALfloat sum = 0.0f;
    for (int32_t i = 0; i < gChannelCount; ++i)
    {
        sum += isMax ? gChannels[i].max_volume : gChannels[i].min_volume;
    }
    return sum / static_cast<ALfloat>(gChannelCount);
}

// Answers 1 or 0 for a single channel, or for -1 the number of channels that match. A channel
// counts as active whenever it is busy, whatever its source's state.
int32_t Internal_Query(int32_t channel, int kind) // 0 active, 1 playing, 2 paused
{
    if (!CheckChannel(channel))
    {
        return -1;
    }
    auto matches = [kind](int32_t i) {
        const ALmixer_Channel& ch = gChannels[i];
        if (!ch.channel_in_use)
        {
            return false;
        }
        if (0 == kind)
        {
            return true;
        }
        // Playing and paused come from the source's own state, so a busy channel whose source
        // stopped since the last pass counts as neither.
        return SourceState(ch.alsource) == (1 == kind ? AL_PLAYING : AL_PAUSED);
    };
    if (channel >= 0)
    {
        return matches(channel) ? 1 : 0;
    }
    int32_t count = 0;
    for (int32_t i = 0; i < gChannelCount; ++i)
    {
        count += matches(i) ? 1 : 0;
    }
    return count;
}

// ---- The bookkeeping pass ----

void UnqueueToFree(ALmixer_Data* data, ALuint source, ALint count)
{
    // Unqueues count played buffers in batches of 64 and moves them to the free list. Ids beyond
    // max_queue_buffers are not kept on the list, and an AL error stops the remaining batches.
    ALuint ids[64];
    while (count > 0)
    {
        const ALint n = std::min<ALint>(count, 64);
        alSourceUnqueueBuffers(source, n, ids);
        if (AL_NO_ERROR != alGetError())
        {
            return;
        }
        for (ALint k = 0; k < n && data->num_free_buffers < data->max_queue_buffers; ++k)
        {
            data->free_buffers[data->num_free_buffers++] = ids[k];
        }
        count -= n;
    }
}

// For streams with a circular queue, drops the buffers played since the last pass from its front,
// so that the front is the buffer now playing. That buffer's decoded bytes go to the channel-data
// callback once each time the front changes.
void ReportAccessData(int32_t i, ALmixer_Data* data, ALint processed)
{
    if (!data->circular_buffer_queue)
    {
        return;
    }
    for (ALint k = 0; k < processed && data->circular_buffer_queue->Size() > 0; ++k)
    {
        data->circular_buffer_queue->PopFront();
    }
    // current_buffer is the last buffer reported, so a buffer is reported once although many
    // passes see it.
    const ALuint front = data->circular_buffer_queue->Front();
    if (!gChannelData || 0 == front || front == data->current_buffer)
    {
        return;
    }
    data->current_buffer = front;
    ALmixer_BufferMapEntry* end = data->buffer_map_list + data->max_queue_buffers;
    // lower_bound needs buffer_map_list, all max_queue_buffers entries of it, sorted by albuffer.
    const ALmixer_BufferMapEntry* entry = std::lower_bound(data->buffer_map_list, end, front,
        [](const ALmixer_BufferMapEntry& e, ALuint b) { return e.albuffer < b; });
    if (entry != end && entry->albuffer == front)
    {
        gChannelData(i, gChannels[i].alsource, entry->data, entry->num_bytes, data->info.rate, data->info.channels,
                     static_cast<uint8_t>(data->info.format & 0xFF), 0 == (data->info.format & 0x8000), false,
                     static_cast<uint32_t>(data->total_time), gChannelDataUser);
    }
}

// Each queued buffer is also pushed onto the circular queue so that ReportAccessData can follow
// the play order.
void QueueOnSource(ALmixer_Data* data, ALuint source, ALuint buffer)
{
    alSourceQueueBuffers(source, 1, &buffer);
    if (data->circular_buffer_queue)
    {
        data->circular_buffer_queue->PushBack(buffer);
    }
}

// Refills a streaming channel; returns the buffers queued. errors counts
// failed AL calls.
int StreamStep(int32_t i, int& errors)
{
    ALmixer_Channel& ch = gChannels[i];
    ALmixer_Data* data = ch.almixer_data;
    const ALuint source = ch.alsource;
    ALint state = AL_INITIAL;
    ALint queued = 0;
    ALint processed = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
    ReportAccessData(i, data, processed);

    int queuedThisPass = 0;
    // A stopped source (new, or after an underrun) gets up to num_startup_buffers steps in this
    // pass, and a playing one num_target_buffers_per_pass. There is at least one step either way.
    uint32_t steps = (AL_STOPPED == state) ? data->num_startup_buffers : data->num_target_buffers_per_pass;
    steps = std::max<uint32_t>(steps, 1);
    for (uint32_t step = 0; step < steps; ++step)
    {
        alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
        // At the end of the stream nothing more is decoded. Played buffers are unqueued until the
        // source stops, and then the channel finishes with finished true.
        if (data->eof)
        {
            if (processed > 0)
            {
                UnqueueToFree(data, source, processed);
            }
            alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
            alGetSourcei(source, AL_SOURCE_STATE, &state);
            if (AL_STOPPED == state)
            {
                if (queued > 0)
                {
                    alSourcei(source, AL_BUFFER, 0);
                    if (AL_NO_ERROR != alGetError())
                    {
                        ++errors;
                    }
                }
                data->num_buffers_in_use = 0;
                data->num_free_buffers = 0;
                ReportFinished(i, true);
                CleanChannel(i);
                --gPlayingCount;
                return queuedThisPass;
            }
            // The source still plays its last buffers, so the next step checks again.
            continue;
        }

        ALuint target = 0;
        // Buffers are taken in this order: unused ones from buffer[] (with 5 of 8 used,
        // buffer[5]), then the free list, then one played buffer unqueued from the source.
        const bool neverUsed = data->num_buffers_in_use < data->max_queue_buffers;
        if (neverUsed)
        {
            target = data->buffer[data->num_buffers_in_use];
        }
        else if (data->num_free_buffers > 0)
        {
            target = data->free_buffers[--data->num_free_buffers];
        }
        else if (processed > 0)
        {
            alSourceUnqueueBuffers(source, 1, &target);
            if (AL_NO_ERROR != alGetError())
            {
                ++errors;
                break;
            }
        }
        else
        {
            alGetSourcei(source, AL_SOURCE_STATE, &state);
            if (AL_STOPPED != state)
            {
                break; // every buffer is queued and still to play
            }
            // Stopped with nothing played and nothing free: the step passes without queuing.
            continue;
        }

        uint32_t bytes = ALmixer_GetMoreData(data, target);
        // Out of data with repeats left, the decoder is rewound and the same buffer is read again.
        // -1 is never counted down.
        if (0 == bytes && 0 != ch.loops)
        {
            if (!SoundDecoder_Rewind(data->sample))
            {
                fputs("Rewinding failed\n", stderr);
                ALmixer_SetError("%s", SoundDecoder_GetError());
                ch.loops = 0;
            }
            else
            {
                data->eof = false;
                if (ch.loops > 0)
                {
                    --ch.loops;
                }
                bytes = ALmixer_GetMoreData(data, target);
                if (0 == bytes)
                {
                    ALmixer_SetError("Could not loop because after rewind, no data could be retrieved");
                    // Marked as ended so that the next steps and passes drain the source and
                    // finish the channel.
                    data->eof = true;
                }
            }
        }
        bool queuedIt = false;
        bool restart = false;
        if (bytes > 0)
        {
            // A stopped source (an underrun, or a stall longer than the
            // ring) counts every buffer it holds as played: they go back to
            // the free buffers before the new one is queued, so that
            // playing again starts on new data and repeats nothing.
            alGetSourcei(source, AL_SOURCE_STATE, &state);
            if (AL_STOPPED == state)
            {
                alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
                UnqueueToFree(data, source, queued);
                // restart makes the source play again once the new buffer is queued.
                restart = true;
            }
            alGetError();
            QueueOnSource(data, source, target);
            const ALenum error = alGetError();
            if (AL_NO_ERROR == error)
            {
                queuedIt = true;
            }
            else
            {
                ALmixer_SetError("Could not QueueBuffer: %s", ALString(error));
                ++errors;
            }
        }
        if (!queuedIt)
        {
            // Drained, or refused: the buffer waits for later (a never-used
            // one simply stays never used).
            if (!neverUsed && data->num_free_buffers < data->max_queue_buffers)
            {
                data->free_buffers[data->num_free_buffers++] = target;
            }
            if (bytes > 0)
            {
                break;
            }
            continue;
        }
        // An unused buffer moves num_buffers_in_use on only once it is queued, so a refused one is
        // offered again later.
        if (neverUsed)
        {
            ++data->num_buffers_in_use;
        }
        ++queuedThisPass;
        // The source stopped and its old buffers went back to the free list, so it starts again on
        // the new buffer.
        if (restart)
        {
            alSourcePlay(source);
        }
    }
    return queuedThisPass;
}

// One pass of the bookkeeping thread: the sleep it then takes, in µs.
int Pass()
{
    // Until InitMixer has made the mutex, the thread only sleeps.
    if (!gMutex)
    {
        return kIdleSleepMicroseconds;
    }
    SimpleMutex_LockMutex(gMutex);
    // Idles when there is no current context (as in an interruption) or nothing plays, releasing
    // the lock before it sleeps.
    if (!gInitialized || gInInterruption || !alcGetCurrentContext() || 0 == gPlayingCount || gChannelCount < 1)
    {
        SimpleMutex_UnlockMutex(gMutex);
        return kIdleSleepMicroseconds;
    }
    alGetError();
    int queued = 0;
    int errors = 0;
    for (int32_t i = 0; i < gChannelCount; ++i)
    {
        ALmixer_Channel& ch = gChannels[i];
        if (!ch.channel_in_use)
        {
            continue;
        }
        uint32_t now = Ticks();
        const ALint state = SourceState(ch.alsource);

        // Expiry is checked only for sources that are not paused, by unsigned subtraction that
        // survives the Ticks wrap: start 4294967000, limit 500 and now 200 give 496 ticks elapsed,
        // so the channel has not expired.
        if (-1 != ch.expire_ticks && AL_PAUSED != state
            && now - ch.start_time >= static_cast<uint32_t>(ch.expire_ticks))
        {
            // An expired channel is halted and reported with finished false.
            HaltOne(i, false);
            continue;
        }
        if (ch.fade_enabled && AL_PAUSED != state)
        {
            const uint32_t end = ch.fade_start_time + ch.fade_expire_ticks;
            // A signed difference tells whether the end has been reached, even across a wrap. Past
            // the end, now is held at the end so that t is exactly 1 and the last gain set is
            // fade_end_volume.
            if (static_cast<int32_t>(now - end) >= 0)
            {
                ch.fade_enabled = false;
                now = end;
            }
            const ALfloat t = ch.fade_inv_time * static_cast<ALfloat>(now - ch.fade_start_time);
            // Linear between the two gains: from 0.0 to 1.0 over 2000 ticks, 500 ticks in, t is
            // 0.25 and the gain 0.25.
            alSourcef(ch.alsource, AL_GAIN, (1.0f - t) * ch.fade_start_volume + t * ch.fade_end_volume);
        }
        ALmixer_Data* data = ch.almixer_data;
        if (data->decoded_all)
        {
            // A whole sound needs attention only once its source has stopped.
            if (AL_STOPPED != state)
            {
                continue;
            }
            // loops 0 finishes the channel; a positive count uses one repeat and plays the source
            // again, so loops 2 plays the sound three times. -1 relies on AL_LOOPING but is also
            // played again if its source stops.
            if (-1 != ch.loops)
            {
                if (0 == ch.loops)
                {
                    ALint buffers = 0;
                    alGetSourcei(ch.alsource, AL_BUFFERS_QUEUED, &buffers);
                    if (buffers > 0)
                    {
                        alSourcei(ch.alsource, AL_BUFFER, 0);
                    }
                    ReportFinished(i, true);
                    CleanChannel(i);
                    --gPlayingCount;
                    continue;
                }
                --ch.loops;
            }
            alSourcePlay(ch.alsource);
            continue;
        }
        queued += StreamStep(i, errors);
    }
    SimpleMutex_UnlockMutex(gMutex);
    // Straight on only while buffers are being queued; a failing AL call
    // must not spin a core.
    return queued > 0 ? 0 : kIdleSleepMicroseconds;
}

// Runs passes until gThreadEnabled is cleared. The flag is read only between passes, so StopThread
// waits at most one pass and one sleep.
int BookkeepingThread(void*)
{
    while (gThreadEnabled.load())
    {
        const int sleep = Pass();
        usleep(static_cast<useconds_t>(sleep));
    }
    // The thread drops its own entry from the error pool before it ends.
    ErrorPool_RemoveCurrentThread(gErrorPool);
    return 0;
}

bool StartThread()
{
    // Set before the thread exists so that its first loop test passes; cleared again if the thread
    // cannot be made.
    gThreadEnabled = true;
    gThread = SimpleThread_CreateThread(BookkeepingThread, nullptr);
    if (!gThread)
    {
        gThreadEnabled = false;
        return false;
    }
    SimpleThread_SetThreadPriority(gThread, 0);
    return true;
}

// Joins the thread, so the caller must not hold the mixer mutex: a pass under way needs the mutex
// to finish.
void StopThread()
{
    gThreadEnabled = false;
    if (gThread)
    {
        SimpleThread_WaitThread(gThread, nullptr);
        gThread = nullptr;
    }
}

// Deletes every channel's source and both tables; alDeleteSources needs the mixer's context
// current.
void FreeChannels()
{
    if (gChannels)
    {
        for (int32_t i = 0; i < gChannelCount; ++i)
        {
            alDeleteSources(1, &gChannels[i].alsource);
        }
    }
    free(gChannels);
    free(gSourceMap);
    gChannels = nullptr;
    gSourceMap = nullptr;
    gChannelCount = 0;
}

void TearDownOutput()
{
    delete gOutput;
    gOutput = nullptr;
}

// Opens the decoders and the output in the mode asked for. Answers false if the mixer is already
// initialized.
bool InitContext(Kel::MixerOutput::Mode mode, uint32_t frequency, int32_t refresh)
{
    if (gInitialized)
    {
        return false;
    }
    gStartTime = MonotonicSeconds();
    // The error pool is made once and kept if a later step fails, so ALmixer_SetError works during
    // the rest of the start.
    if (!gErrorPool && !(gErrorPool = ErrorPool_Create()))
    {
        return false;
    }
    if (!SoundDecoder_Init())
    {
        ALmixer_SetError("ALmixer_Init: %s", SoundDecoder_GetError());
        if (!gPrintedVersion)
        {
            gPrintedVersion = true;
            fprintf(stderr, "ALmixer_Init: built with SDL_sound: %d.%d.%d\n", 0, 0, 1);
            fprintf(stderr, "ALmixer_Init:   linked DLL version: %d.%d.%d\n", 0, 0, 1);
        }
        return false;
    }
    const char* failure = nullptr;
    gOutput = Kel::MixerOutput::Open(mode, frequency, refresh, &failure);
    if (!gOutput)
    {
        ALmixer_SetError("%s", failure);
        SoundDecoder_Quit();
        return false;
    }
    // The frequency the output reports, which is not necessarily the one requested.
    gFrequency = gOutput->Frequency();
    return true;
}

// Builds the channel table and its sources on the context InitContext opened, then the mutex and,
// if asked, the bookkeeping thread.
bool InitMixer(int32_t channels, bool withThread)
{
    gChannelCount = channels > 0 ? channels : kDefaultChannels;
    gReservedCount = 0;
    gPlayingCount = 0;
    gFinished = nullptr;
    gFinishedUser = nullptr;
    gChannelData = nullptr;
    gChannelDataUser = nullptr;

    // Each failure undoes what was built and also closes the output and decoders opened by
    // InitContext, so nothing stays half started.
    auto fail = [](const char* message) {
        ALmixer_SetError("%s", message);
        LinkedList_Free(gDataList);
        gDataList = nullptr;
        free(gChannels);
        free(gSourceMap);
        gChannels = nullptr;
        gSourceMap = nullptr;
        gChannelCount = 0;
        TearDownOutput();
        SoundDecoder_Quit();
        return false;
    };
    if (!(gDataList = LinkedList_Create()))
    {
        return fail("Couldn't create linked list");
    }
    gChannels = static_cast<ALmixer_Channel*>(calloc(static_cast<size_t>(gChannelCount), sizeof(ALmixer_Channel)));
    if (!gChannels)
    {
        return fail("Out of Memory for Channel List");
    }
    gSourceMap = static_cast<SourceMapEntry*>(calloc(static_cast<size_t>(gChannelCount), sizeof(SourceMapEntry)));
    if (!gSourceMap)
    {
        return fail("Out of Memory for Source Map List");
    }
    ALuint* sources = static_cast<ALuint*>(calloc(static_cast<size_t>(gChannelCount), sizeof(ALuint)));
    if (!sources)
    {
        return fail("Out of Memory for sources");
    }
    alGetError();
    alGenSources(gChannelCount, sources);
    const ALenum error = alGetError();
    if (AL_NO_ERROR != error)
    {
        free(sources);
        char message[160];
        snprintf(message, sizeof message, "Couldn't generate sources: %s\n", ALString(error));
        return fail(message);
    }
    for (int32_t i = 0; i < gChannelCount; ++i)
    {
        // The source-based calls use id 0 to mean any free channel or every channel, so a real
        // source 0 could not be addressed there; the code only prints a warning.
        if (0 == sources[i])
        {
            fputs("SDL_ALmixer serious problem. This OpenAL implementation allowed 0 to be a valid source id which is in conflict with assumptions made in this library.\n", stderr);
        }
        ALmixer_Channel& ch = gChannels[i];
        ch = ALmixer_Channel{};
        ch.max_volume = 1.0f;
        ch.min_volume = 0.0f;
        ch.alsource = sources[i];
        gSourceMap[i] = {sources[i], i};
        // CleanChannel also writes the default floor and ceiling to the new source.
        CleanChannel(i);
    }
    free(sources);
    SortSourceMap();

    gMutex = SimpleMutex_CreateMutex();
    gUsesThread = withThread;
    // Set before StartThread so that the thread's first pass sees an initialized mixer.
    gInitialized = true;
    if (!gMutex || (withThread && !StartThread()))
    {
        gInitialized = false;
        SimpleMutex_DestroyMutex(gMutex);
        gMutex = nullptr;
        for (int32_t i = 0; i < gChannelCount; ++i)
        {
            alDeleteSources(1, &gChannels[i].alsource);
        }
        return fail("Could not create bookkeeping thread");
    }
    return true;
}

// Resizes the table with the mutex held and answers the resulting count. A negative count only
// asks for the current one, and 0 means 16.
int32_t AllocateChannelsLocked(int32_t count)
{
    if (count < 0)
    {
        return gChannelCount;
    }
    if (0 == count)
    {
        count = kDefaultChannels;
    }
    if (count == gChannelCount)
    {
        return gChannelCount;
    }
    if (count > gChannelCount)
    {
        // Both arrays are enlarged before any source is made; if either allocation fails the old
        // count is answered and no channel is added.
        ALmixer_Channel* channels = static_cast<ALmixer_Channel*>(realloc(gChannels, sizeof(ALmixer_Channel) * count));
        if (!channels)
        {
            ALmixer_SetError("Out of Memory for Channel List");
            return gChannelCount;
        }
        gChannels = channels;
        SourceMapEntry* map = static_cast<SourceMapEntry*>(realloc(gSourceMap, sizeof(SourceMapEntry) * count));
        if (!map)
        {
            ALmixer_SetError("Out of Memory for Source Map List");
            return gChannelCount;
        }
        gSourceMap = map;
        for (int32_t i = gChannelCount; i < count; ++i)
        {
            ALuint source = 0;
            alGetError();
            alGenSources(1, &source);
            const ALenum error = alGetError();
            if (AL_NO_ERROR != error)
            {
                ALmixer_SetError("Couldn't generate sources: %s\n", ALString(error));
                break;
            }
            ALmixer_Channel& ch = gChannels[i];
            ch = ALmixer_Channel{};
            ch.max_volume = 1.0f;
            ch.min_volume = 0.0f;
            ch.alsource = source;
            gSourceMap[i] = {source, i};
            // The count moves on with each source made, so if OpenAL refuses one partway the table
            // stays consistent at the smaller size.
            gChannelCount = i + 1;
            CleanChannel(i);
        }
        SortSourceMap();
        return gChannelCount;
    }
    // Shrinking halts busy channels above the new count, reporting them with finished false, and
    // deletes their sources. The arrays keep their allocated size.
    for (int32_t i = count; i < gChannelCount; ++i)
    {
        if (gChannels[i].channel_in_use)
        {
            HaltOne(i, false);
        }
        alDeleteSources(1, &gChannels[i].alsource);
    }
    gChannelCount = count;
    for (int32_t i = 0; i < gChannelCount; ++i)
    {
        // The map is rebuilt from the remaining channels, since deleted sources may have sat
        // anywhere in its sorted order.
        gSourceMap[i] = {gChannels[i].alsource, i};
    }
    SortSourceMap();
    return gChannelCount;
}

// No check here; callers have already validated channel.
ALuint SourceOf(int32_t channel)
{
    return gChannels[channel].alsource;
}

// The source twins resolve the id to a channel (0: every channel).
bool SourceToChannel(ALuint source, int32_t& channel, const char* format)
{
    if (0 == source)
    {
        // Id 0 becomes channel -1, every channel. The play and fade-in source calls instead read 0
        // as a free channel.
        channel = -1;
        return true;
    }
    channel = Internal_GetChannel(source);
    if (channel < 0)
    {
        // format receives the lookup's message as its string argument.
        ALmixer_SetError(format, ALmixer_GetError());
        return false;
    }
    return true;
}

} // namespace

// ---- Errors ----

void ALmixer_SetError(const char* format, ...)
{
    // Errors need the pool, which exists from InitContext until ALmixer_Quit; otherwise only a
    // warning goes to stderr.
    if (!gErrorPool)
    {
        fputs("Error: You should not call ALmixer_SetError while ALmixer is not initialized\n", stderr);
        return;
    }
    va_list arguments;
    va_start(arguments, format);
    ErrorPool_SetErrorV(gErrorPool, 1, format, arguments);
    va_end(arguments);
}

const char* ALmixer_GetError()
{
    if (!gErrorPool)
    {
        return "Error: You should not call ALmixer_GetError while ALmixer is not initialized";
    }
    return ErrorPool_GetErrorString(gErrorPool);
}

// ---- Start and stop ----

int ALmixer_Init(uint32_t frequency, int32_t channels, int32_t refresh)
{
    // The full start: the output, then the channels with a bookkeeping thread.
    if (!InitContext(Kel::MixerOutput::kDeviceOrSilent, frequency, refresh))
    {
        return 0;
    }
    return InitMixer(channels, true) ? 1 : 0;
}

// Opens the output only; ALmixer_InitMixer completes the start later.
int ALmixer_InitContext(uint32_t frequency, int32_t refresh)
{
    return InitContext(Kel::MixerOutput::kDeviceOrSilent, frequency, refresh) ? 1 : 0;
}

int ALmixer_InitMixer(int32_t channels)
{
    // Needs the output from InitContext and no mixer already running.
    if (gInitialized || !gOutput)
    {
        return 0;
    }
    return InitMixer(channels, true) ? 1 : 0;
}

// Test start: a loopback output and no thread, so tests move time along with ALmixerTest_RunPass
// and ALmixerTest_Render.
int ALmixerTest_InitLoopback(uint32_t frequency, int32_t channels)
{
    if (!InitContext(Kel::MixerOutput::kManualLoopback, frequency, 0))
    {
        return 0;
    }
    return InitMixer(channels, false) ? 1 : 0;
}

void ALmixerTest_SetClock(uint32_t (*clock)(void*), void* user)
{
    gClock = clock;
    gClockUser = user;
}

int ALmixerTest_RunPass()
{
    // Runs one pass on the caller's thread and answers the sleep the thread would then take.
    return Pass();
}

void ALmixerTest_Render(float* out, int frames)
{
    if (gOutput)
    {
        gOutput->Render(out, frames);
    }
}

bool ALmixerTest_IsSilentOutput()
{
    return gOutput && gOutput->IsSilent();
}

// Tears down in order: with the mutex held it makes a context current, halts every channel
// (callbacks get finished false) and clears the flags; after unlocking it joins the thread, then
// frees sources, data, output, decoders and the error pool.
void ALmixer_Quit()
{
    if (!gInitialized || !gMutex)
    {
        return;
    }
    SimpleMutex_LockMutex(gMutex);
    ALCcontext* context = alcGetCurrentContext();
    // When quitting during an interruption, the saved context is put back so that sources and
    // buffers can be deleted.
    if (!context && gSavedContext)
    {
        alcMakeContextCurrent(gSavedContext);
        alcProcessContext(gSavedContext);
        context = gSavedContext;
    }
    gSavedContext = nullptr;
    if (!context)
    {
        fputs("ALmixer_Quit: Assertion Error. Expecting to find an OpenAL context, but could not find one.\n", stderr);
        SimpleMutex_UnlockMutex(gMutex);
        return;
    }
    Internal_HaltChannel(-1);
    // Cleared under the mutex, so Lock refuses later callers and the thread leaves its loop after
    // its pass.
    gInitialized = false;
    gThreadEnabled = false;
    SimpleMutex_UnlockMutex(gMutex);
    // The join comes after the unlock because the thread may be waiting for the mutex.
    StopThread();
    SimpleMutex_DestroyMutex(gMutex);
    gMutex = nullptr;
    // The interruption is over, since its context was made current above.
    gInInterruption = false;
    FreeChannels();
    // The loop advances only because each Internal_FreeData call takes its record out of
    // gDataList.
    while (LinkedList_Size(gDataList) > 0)
    {
        Internal_FreeData(static_cast<ALmixer_Data*>(LinkedList_Front(gDataList)));
    }
    LinkedList_Free(gDataList);
    gDataList = nullptr;
    TearDownOutput();
    SoundDecoder_Quit();
    ErrorPool_Free(gErrorPool);
    gErrorPool = nullptr;
    // The callbacks are dropped last; the halt above was the last call to report through them.
    gFinished = nullptr;
    gChannelData = nullptr;
}

bool ALmixer_IsInitialized()
{
    return gInitialized;
}

uint32_t ALmixer_GetFrequency()
{
    return gFrequency;
}

const ALmixer_version* ALmixer_GetLinkedVersion()
{
    static const ALmixer_version version = {0, 2, 0};
    return &version;
}

int ALmixer_CompiledWithThreads()
{
    return 1;
}

int ALmixer_Update()
{
    return 0;
}

void ALmixer_OutputDecoders()
{
    printf("SoundDecoder decoders:\n");
    const Sound_DecoderInfo** decoders = SoundDecoder_AvailableDecoders();
    for (int i = 0; decoders && decoders[i]; ++i)
    {
        printf("  %s: ", decoders[i]->description);
        for (const char** e = decoders[i]->extensions; *e; ++e)
        {
            printf("%s ", *e);
        }
        printf("\n");
    }
}

// Runs call with the mixer mutex held while the mixer runs; otherwise call still runs, without the
// lock.
void ALmixer_CallWithMixerHeld(void (*call)(void* user), void* user)
{
    Lock lock;
    call(user);
}

void ALmixer_OutputOpenALInfo()
{
    Lock lock;
    if (!lock.Held())
    {
        return;
    }
    auto text = [](ALenum e) { const char* s = alGetString(e); return s ? s : ""; };
    printf("OpenAL Information:\n\tAL_VENDOR: %s\n\tAL_VERSION: %s\n\tAL_RENDERER: %s\n\tAL_EXTENSIONS: %s\n",
           text(AL_VENDOR), text(AL_VERSION), text(AL_RENDERER), text(AL_EXTENSIONS));
    printf("ALmixer compile flags: ENABLE_ALMIXER_THREADS \n");
}

// The callback and its user pointer are set together under the mutex, so the thread, which calls
// the callback with the same mutex held, never sees one without the other.
void ALmixer_ChannelFinished(ALmixer_ChannelFinishedCallback callback, void* user)
{
    if (!gInitialized || !gMutex)
    {
        return;
    }
    SimpleMutex_LockMutex(gMutex);
    gFinished = callback;
    gFinishedUser = user;
    SimpleMutex_UnlockMutex(gMutex);
}

void ALmixer_ChannelData(ALmixer_ChannelDataCallback callback, void* user)
{
    if (!gInitialized || !gMutex)
    {
        return;
    }
    SimpleMutex_LockMutex(gMutex);
    gChannelData = callback;
    gChannelDataUser = user;
    SimpleMutex_UnlockMutex(gMutex);
}

// ---- Channel table ----

int32_t ALmixer_AllocateChannels(int32_t count)
{
    Lock lock;
    return lock.Held() ? AllocateChannelsLocked(count) : -1;
}

// A negative count only answers the current reservation. The new value is not checked against the
// channel count.
int32_t ALmixer_ReserveChannels(int32_t count)
{
    Lock lock;
    if (!lock.Held())
    {
        return -1;
    }
    if (count >= 0)
    {
        gReservedCount = count;
    }
    return gReservedCount;
}

// A negative channel answers the source of the first free unreserved channel, or 0 when none is
// free.
ALuint ALmixer_GetSource(int32_t channel)
{
    Lock lock;
    if (!lock.Held())
    {
        return 0;
    }
    if (channel < 0)
    {
        channel = FindFreeChannelFrom(0);
        return channel < 0 ? 0 : SourceOf(channel);
    }
    if (!CheckChannel(channel))
    {
        return 0;
    }
    return SourceOf(channel);
}

int32_t ALmixer_GetChannel(ALuint source)
{
    Lock lock;
    return lock.Held() ? Internal_GetChannel(source) : -1;
}

int32_t ALmixer_FindFreeChannel(int32_t start)
{
    Lock lock;
    return lock.Held() ? FindFreeChannelFrom(start) : -1;
}

// ---- Playing ----

int32_t ALmixer_PlayChannelTimed(int32_t channel, ALmixer_Data* data, int32_t loops, int32_t ticks)
{
    Lock lock;
    return lock.Held() ? Internal_PlayChannelTimed(channel, data, loops, ticks) : -1;
}

// Source 0 plays on any free unreserved channel. Answers the source used, or 0 on failure.
ALuint ALmixer_PlaySourceTimed(ALuint source, ALmixer_Data* data, int32_t loops, int32_t ticks)
{
    Lock lock;
    if (!lock.Held())
    {
        return 0;
    }
    int32_t channel = -1;
    if (0 != source && (channel = Internal_GetChannel(source)) < 0)
    {
        ALmixer_SetError("Cannot Play source: %s", ALmixer_GetError());
        return 0;
    }
    channel = Internal_PlayChannelTimed(channel, data, loops, ticks);
    return channel < 0 ? 0 : SourceOf(channel);
}

int32_t ALmixer_HaltChannel(int32_t channel)
{
    Lock lock;
    return lock.Held() ? Internal_HaltChannel(channel) : -1;
}

int32_t ALmixer_HaltSource(ALuint source)
{
    Lock lock;
    int32_t channel = -1;
    if (!lock.Held() || !SourceToChannel(source, channel, "Cannot halt source: %s"))
    {
        return -1;
    }
    return Internal_HaltChannel(channel);
}

int32_t ALmixer_RewindChannel(int32_t channel)
{
    Lock lock;
    return lock.Held() ? Internal_RewindChannel(channel) : -1;
}

int32_t ALmixer_RewindSource(ALuint source)
{
    Lock lock;
    if (!lock.Held())
    {
        return -1;
    }
    int32_t channel = -1;
    if (!SourceToChannel(source, channel, "Cannot rewind source: %s"))
    {
        return 0;
    }
    return Internal_RewindChannel(channel);
}

int32_t ALmixer_SeekChannel(int32_t channel, uint32_t ms)
{
    Lock lock;
    return lock.Held() ? Internal_SeekChannel(channel, ms) : -1;
}

int32_t ALmixer_SeekSource(ALuint source, uint32_t ms)
{
    Lock lock;
    if (!lock.Held())
    {
        return -1;
    }
    int32_t channel = -1;
    if (!SourceToChannel(source, channel, "Cannot seek source: %s"))
    {
        return 0;
    }
    return Internal_SeekChannel(channel, ms);
}

int32_t ALmixer_PauseChannel(int32_t channel)
{
    Lock lock;
    return lock.Held() ? Internal_PauseChannel(channel) : -1;
}

int32_t ALmixer_PauseSource(ALuint source)
{
    Lock lock;
    int32_t channel = -1;
    if (!lock.Held() || !SourceToChannel(source, channel, "Cannot pause source: %s"))
    {
        return -1;
    }
    return Internal_PauseChannel(channel);
}

int32_t ALmixer_ResumeChannel(int32_t channel)
{
    Lock lock;
    return lock.Held() ? Internal_ResumeChannel(channel) : -1;
}

int32_t ALmixer_ResumeSource(ALuint source)
{
    Lock lock;
    int32_t channel = -1;
    if (!lock.Held() || !SourceToChannel(source, channel, "Cannot resume source: %s"))
    {
        return -1;
    }
    return Internal_ResumeChannel(channel);
}

int32_t ALmixer_FadeInChannelTimed(int32_t channel, ALmixer_Data* data, int32_t loops, uint32_t fadeTicks, int32_t expireTicks)
{
    Lock lock;
    return lock.Held() ? Internal_FadeInChannelTimed(channel, data, loops, fadeTicks, expireTicks) : -1;
}

// Source 0 fades in on any free unreserved channel. Answers the source used, or 0 on failure.
ALuint ALmixer_FadeInSourceTimed(ALuint source, ALmixer_Data* data, int32_t loops, uint32_t fadeTicks, int32_t expireTicks)
{
    Lock lock;
    if (!lock.Held())
    {
        return 0;
    }
    int32_t channel = -1;
    if (0 != source && (channel = Internal_GetChannel(source)) < 0)
    {
        ALmixer_SetError("Cannot FadeIn source: %s", ALmixer_GetError());
        return 0;
    }
    channel = Internal_FadeInChannelTimed(channel, data, loops, fadeTicks, expireTicks);
    return channel < 0 ? 0 : SourceOf(channel);
}

int32_t ALmixer_FadeOutChannel(int32_t channel, uint32_t ticks)
{
    Lock lock;
    return lock.Held() ? Internal_FadeOutChannel(channel, ticks) : -1;
}

int32_t ALmixer_FadeOutSource(ALuint source, uint32_t ticks)
{
    Lock lock;
    if (!lock.Held())
    {
        return 0;
    }
    int32_t channel = -1;
    if (!SourceToChannel(source, channel, "Cannot FadeOut source: %s"))
    {
        return -1;
    }
    return Internal_FadeOutChannel(channel, ticks);
}

int32_t ALmixer_FadeChannel(int32_t channel, uint32_t ticks, ALfloat volume)
{
    Lock lock;
    return lock.Held() ? Internal_FadeChannel(channel, ticks, volume) : 0;
}

int32_t ALmixer_FadeSource(ALuint source, uint32_t ticks, ALfloat volume)
{
    Lock lock;
    int32_t channel = -1;
    if (!lock.Held() || !SourceToChannel(source, channel, "Cannot Fade source: %s"))
    {
        return -1;
    }
    return Internal_FadeChannel(channel, ticks, volume);
}

int32_t ALmixer_ExpireChannel(int32_t channel, int32_t ticks)
{
    Lock lock;
    return lock.Held() ? Internal_ExpireChannel(channel, ticks) : -1;
}

int32_t ALmixer_ExpireSource(ALuint source, int32_t ticks)
{
    Lock lock;
    int32_t channel = -1;
    if (!lock.Held() || !SourceToChannel(source, channel, "Cannot Expire source: %s"))
    {
        return -1;
    }
    return Internal_ExpireChannel(channel, ticks);
}

// ---- Volumes ----

bool ALmixer_SetVolumeChannel(int32_t channel, ALfloat volume)
{
    Lock lock;
    return lock.Held() && Internal_SetVolumeChannel(channel, volume);
}

bool ALmixer_SetVolumeSource(ALuint source, ALfloat volume)
{
    Lock lock;
    int32_t channel = -1;
    return lock.Held() && SourceToChannel(source, channel, "Cannot SetMaxVolume: %s")
        && Internal_SetVolumeChannel(channel, volume);
}

ALfloat ALmixer_GetVolumeChannel(int32_t channel)
{
    Lock lock;
    return lock.Held() ? Internal_GetVolumeChannel(channel) : -1.0f;
}

ALfloat ALmixer_GetVolumeSource(ALuint source)
{
    Lock lock;
    int32_t channel = -1;
    if (!lock.Held() || !SourceToChannel(source, channel, "Cannot GetVolume: %s"))
    {
        return -1.0f;
    }
    return Internal_GetVolumeChannel(channel);
}

bool ALmixer_SetMaxVolumeChannel(int32_t channel, ALfloat volume)
{
    Lock lock;
    return lock.Held() && Internal_SetBoundChannel(channel, volume, true);
}

bool ALmixer_SetMaxVolumeSource(ALuint source, ALfloat volume)
{
    Lock lock;
    int32_t channel = -1;
    return lock.Held() && SourceToChannel(source, channel, "Cannot SetMaxVolume: %s")
        && Internal_SetBoundChannel(channel, volume, true);
}

ALfloat ALmixer_GetMaxVolumeChannel(int32_t channel)
{
    Lock lock;
    return lock.Held() ? Internal_GetBoundChannel(channel, true) : -1.0f;
}

ALfloat ALmixer_GetMaxVolumeSource(ALuint source)
{
    Lock lock;
    int32_t channel = -1;
    if (!lock.Held() || !SourceToChannel(source, channel, "Cannot GetVolume: %s"))
    {
        return -1.0f;
    }
    return Internal_GetBoundChannel(channel, true);
}

bool ALmixer_SetMinVolumeChannel(int32_t channel, ALfloat volume)
{
    Lock lock;
    return lock.Held() && Internal_SetBoundChannel(channel, volume, false);
}

bool ALmixer_SetMinVolumeSource(ALuint source, ALfloat volume)
{
    Lock lock;
    int32_t channel = -1;
    return lock.Held() && SourceToChannel(source, channel, "Cannot SetMaxVolume: %s")
        && Internal_SetBoundChannel(channel, volume, false);
}

ALfloat ALmixer_GetMinVolumeChannel(int32_t channel)
{
    Lock lock;
    return lock.Held() ? Internal_GetBoundChannel(channel, false) : -1.0f;
}

ALfloat ALmixer_GetMinVolumeSource(ALuint source)
{
    Lock lock;
    int32_t channel = -1;
    if (!lock.Held() || !SourceToChannel(source, channel, "Cannot GetVolume: %s"))
    {
        return -1.0f;
    }
    return Internal_GetBoundChannel(channel, false);
}

// The master volume is the listener's gain, which applies to every source at once; it is passed to
// OpenAL without clamping.
bool Internal_SetMasterVolume(ALfloat volume)
{
    Lock lock;
    if (!lock.Held())
    {
        return false;
    }
    alGetError();
    alListenerf(AL_GAIN, volume);
    const ALenum error = alGetError();
    if (AL_NO_ERROR != error)
    {
        ALmixer_SetError("Internal_SetMasterVolume: alListenerf: %s", ALString(error));
        return false;
    }
    return true;
}

// Answers -1.0 when the mixer is not running or the query fails.
ALfloat Internal_GetMasterVolume()
{
    Lock lock;
    if (!lock.Held())
    {
        return -1.0f;
    }
    ALfloat volume = -1.0f;
    alGetError();
    alGetListenerf(AL_GAIN, &volume);
    const ALenum error = alGetError();
    if (AL_NO_ERROR != error)
    {
        ALmixer_SetError("Internal_GetMasterVolume: alGetListenerf: %s", ALString(error));
        return -1.0f;
    }
    return volume;
}

// ---- Queries ----

int32_t ALmixer_IsActiveChannel(int32_t channel)
{
    Lock lock;
    return lock.Held() ? Internal_Query(channel, 0) : -1;
}

int32_t ALmixer_IsPlayingChannel(int32_t channel)
{
    Lock lock;
    return lock.Held() ? Internal_Query(channel, 1) : -1;
}

int32_t ALmixer_IsPausedChannel(int32_t channel)
{
    Lock lock;
    return lock.Held() ? Internal_Query(channel, 2) : -1;
}

namespace {

int32_t QuerySource(ALuint source, int kind)
{
    Lock lock;
    int32_t channel = -1;
    if (!lock.Held() || !SourceToChannel(source, channel, "Cannot query source: %s"))
    {
        return -1;
    }
    return Internal_Query(channel, kind);
}

// Counts busy (used true) or idle channels; unreservedOnly starts after the reserved ones. With 16
// channels, 4 reserved and 3 busy above them, the unreserved used count is 3 and the unreserved
// free count 9.
int32_t CountChannels(bool used, bool unreservedOnly)
{
    Lock lock;
    if (!lock.Held())
    {
        return 0;
    }
    int32_t count = 0;
    for (int32_t i = unreservedOnly ? std::max(gReservedCount, 0) : 0; i < gChannelCount; ++i)
    {
        if (gChannels[i].channel_in_use == used)
        {
            ++count;
        }
    }
    return count;
}

} // namespace

// Source 0 asks about every channel and answers a count, as channel -1 does.
int32_t ALmixer_IsActiveSource(ALuint source)
{
    return QuerySource(source, 0);
}

int32_t ALmixer_IsPlayingSource(ALuint source)
{
    return QuerySource(source, 1);
}

int32_t ALmixer_IsPausedSource(ALuint source)
{
    return QuerySource(source, 2);
}

int32_t ALmixer_CountAllFreeChannels()
{
    return CountChannels(false, false);
}

int32_t ALmixer_CountUnreservedFreeChannels()
{
    return CountChannels(false, true);
}

int32_t ALmixer_CountAllUsedChannels()
{
    return CountChannels(true, false);
}

int32_t ALmixer_CountUnreservedUsedChannels()
{
    return CountChannels(true, true);
}

// ---- Interruptions ----

void ALmixer_BeginInterruption()
{
    // Does nothing for a mixer that never started or has already quit.
    if (!gInitialized || !gMutex)
    {
        return;
    }
    // The thread takes the mutex at the start of every pass: it is joined
    // only after the mutex is released.
    SimpleMutex_LockMutex(gMutex);
    // A second begin while interrupted changes nothing.
    if (gInInterruption)
    {
        SimpleMutex_UnlockMutex(gMutex);
        return;
    }
    // Set under the mutex, so Lock's second check turns away every caller that gets the mutex
    // after this point.
    gInInterruption = true;
    gThreadEnabled = false;
    SimpleMutex_UnlockMutex(gMutex);
    StopThread();
    SimpleMutex_LockMutex(gMutex);
    // The context is saved, suspended and detached after the thread has gone, so nothing runs
    // OpenAL calls on it until EndInterruption.
    gSavedContext = alcGetCurrentContext();
    if (gSavedContext)
    {
        alcSuspendContext(gSavedContext);
    }
    alcMakeContextCurrent(nullptr);
    SimpleMutex_UnlockMutex(gMutex);
}

void ALmixer_EndInterruption()
{
    if (!gInitialized || !gMutex)
    {
        return;
    }
    SimpleMutex_LockMutex(gMutex);
    if (!gInInterruption)
    {
        SimpleMutex_UnlockMutex(gMutex);
        return;
    }
    // The context is made current again before the flag is cleared.
    if (gSavedContext)
    {
        alcMakeContextCurrent(gSavedContext);
        alcProcessContext(gSavedContext);
        gSavedContext = nullptr;
    }
    // The thread is restarted only for a mixer that uses one and only when none is running; a
    // failure is printed and the mixer goes on without passes.
    if (!gThread && gUsesThread && !StartThread())
    {
        fputs("Critical Error: Could not create bookkeeping thread in EndInterruption\n", stderr);
    }
    // Cleared last, with the mutex held, so callers find the mixer running only once its context
    // is current and its thread is back.
    gInInterruption = false;
    SimpleMutex_UnlockMutex(gMutex);
}

bool ALmixer_IsInInterruption()
{
    return gInitialized && gInInterruption;
}

// Stops the passes without an interruption: the context stays current, but streams are not
// refilled and expiries and fades are not applied until ResumeUpdates.
void ALmixer_SuspendUpdates()
{
    if (!Running() || !gThread)
    {
        return;
    }
    StopThread();
}

void ALmixer_ResumeUpdates()
{
    if (!Running() || gThread)
    {
        return;
    }
    StartThread();
}

// Also true for the loopback test mixer, which runs without a thread.
bool ALmixer_AreUpdatesSuspended()
{
    return Running() && !gThread;
}

// ---- For the data side ----

bool ALmixer_IsRunning()
{
    return Running();
}

// Takes the mutex with no running check, so gMutex must exist.
void ALmixer_LockMixer()
{
    SimpleMutex_LockMutex(gMutex);
}

void ALmixer_UnlockMixer()
{
    SimpleMutex_UnlockMutex(gMutex);
}

// Lists a data record so that ALmixer_Quit frees it. Fails when the mixer is not running.
bool ALmixer_AddData(ALmixer_Data* data)
{
    Lock lock;
    return lock.Held() && LinkedList_PushBack(gDataList, data);
}

// Takes no lock of its own, unlike ALmixer_AddData.
void ALmixer_RemoveData(ALmixer_Data* data)
{
    LinkedList_Remove(gDataList, LinkedList_Find(gDataList, data, nullptr));
}
