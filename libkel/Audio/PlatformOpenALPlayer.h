// Kel::PlatformOpenALPlayer: the runtime's audio player, the one object
// through which the `audio` library, the runtime (suspension, teardown) and
// the audio session (interruptions) reach the OpenAL mixer.
//
// The mixer starts with 32 channels when the audio library first reaches the
// player (StartMixer); the mixer is the process's, so while one player runs
// it another cannot start it. Sounds loaded whole are
// shared between loads of the same path and freed with their last dispose;
// the player knows every sound it has loaded and not yet freed, so that a
// handle from Lua can be checked before the mixer touches it. Each channel
// keeps one Lua completion callback (a registry reference in the game's
// state); the mixer's completion, reported on its bookkeeping thread, is
// turned into an "audio" event that the runtime's scheduler delivers in the
// next frame.
//
// Threads: everything runs on the main thread except ChannelFinished, which
// the mixer calls with its mutex held (on its thread, or on the caller's
// for a halt); it only swaps a reference and queues an event. The per-channel
// guards make that swap atomic against the main thread's.
//
// Suspension (app in the background) is an interruption the player begins
// itself: Suspend pauses what plays and suspends the mixer; Resume ends it.
//
// This header is what the runtime sees of the audio subsystem, so it names
// nothing above the runtime; the player itself is built with the rest of
// libkel/Audio.
#ifndef KEL_AUDIO_PLATFORM_OPENAL_PLAYER_H
#define KEL_AUDIO_PLATFORM_OPENAL_PLAYER_H

#include <atomic>
#include <cstdint>
#include <unordered_set>

struct ALmixer_Data;

namespace Kel {

class ListenerNotifier;
class LuaRegistryMap;
class Runtime;

class PlatformOpenALPlayer
{
public:
    enum
    {
        kChannelCount = 32,
        kNoReference = -2,   // nothing in the slot
        kNoCallback = -1,    // played without a callback
    };

    // The mixer's output frequency at start (0: the device's own).
    static void SetAudioPlayFrequency(uint32_t frequency);
    static uint32_t GetAudioPlayFrequency();
    // Accepted and ignored: OpenAL Soft has sources to spare.
    static void SetMaxSources(int count);
    static int GetMaxSources();

    // Made by the engine for its runtime, which reaches it with
    // Runtime::GetAudioPlayer.
    PlatformOpenALPlayer();
    virtual ~PlatformOpenALPlayer();

    PlatformOpenALPlayer(const PlatformOpenALPlayer&) = delete;
    PlatformOpenALPlayer& operator=(const PlatformOpenALPlayer&) = delete;

    // Sound data. Channels are the mixer's, from 0.
    virtual ALmixer_Data* LoadSound(const char* path);
    virtual ALmixer_Data* LoadStream(const char* path, uint32_t bufferSize, uint32_t maxQueueBuffers,
                                     uint32_t startupBuffers, uint32_t buffersPerPass);
    virtual void Dispose(ALmixer_Data* data);

    virtual int32_t PlayChannelTimed(int32_t channel, ALmixer_Data* data, int32_t loops, int32_t ticks);
    virtual int32_t PauseChannel(int32_t channel);
    virtual int32_t ResumeChannel(int32_t channel);
    virtual int32_t HaltChannel(int32_t channel);
    virtual int32_t ReserveChannels(int32_t count);
    virtual uint32_t GetSource(int32_t channel);
    virtual int32_t GetChannel(uint32_t source);
    virtual int32_t FindFreeChannel(int32_t start);
    virtual int32_t GetTotalTime(ALmixer_Data* data);
    virtual bool RewindData(ALmixer_Data* data);
    virtual bool SeekData(ALmixer_Data* data, uint32_t ms);
    virtual int32_t SeekChannel(int32_t channel, uint32_t ms);
    virtual int32_t RewindChannel(int32_t channel);
    virtual int32_t IsActiveChannel(int32_t channel);
    virtual int32_t IsActiveSource(uint32_t source);
    virtual int32_t IsPlayingChannel(int32_t channel);
    virtual int32_t IsPlayingSource(uint32_t source);
    virtual int32_t IsPausedChannel(int32_t channel);
    virtual int32_t IsPausedSource(uint32_t source);
    virtual int32_t CountAllFreeChannels();
    virtual int32_t CountUnreservedFreeChannels();
    virtual int32_t CountAllUsedChannels();
    virtual int32_t CountUnreservedUsedChannels();
    virtual int32_t TotalChannels();
    virtual int32_t ReservedChannels();
    virtual int32_t ExpireChannel(int32_t channel, int32_t ticks);
    virtual int32_t FadeInChannelTimed(int32_t channel, ALmixer_Data* data, int32_t loops, uint32_t fadeTicks,
                                       int32_t expireTicks);
    virtual int32_t FadeOutChannel(int32_t channel, uint32_t ticks);
    virtual int32_t FadeChannel(int32_t channel, uint32_t ticks, float volume);
    virtual bool SetVolume(int32_t channel, float volume);
    virtual float GetVolume(int32_t channel);
    virtual bool SetMaxVolume(int32_t channel, float volume);
    virtual float GetMaxVolume(int32_t channel);
    virtual bool SetMinVolume(int32_t channel, float volume);
    virtual float GetMinVolume(int32_t channel);
    virtual bool SetMasterVolume(float volume);
    virtual float GetMasterVolume();

    // The runtime's suspension.
    virtual void Suspend();
    virtual void Resume();
    virtual bool IsSuspended() const;
    // The audio session's interruptions (also used by the suspension).
    virtual void BeginInterruption();
    virtual void EndInterruption();
    virtual bool IsInInterruption() const;

    // The mixer's completion of a channel (its mutex held).
    virtual void ChannelFinished(int32_t channel, uint32_t source, ALmixer_Data* data, bool finished);

    // When the session cannot be made active again at the end of an
    // interruption: give up (true, the default) and stay interrupted.
    virtual void SetAbandonResumeWithoutSession(bool abandon) { fAbandonResumeWithoutSession = abandon; }
    virtual bool GetAbandonResumeWithoutSession() const { return fAbandonResumeWithoutSession; }

    bool IsMixerStarted() const { return fMixerStarted; }
    // Starts the mixer if it has not started, unless another player runs
    // it; answers whether it runs. The operations above expect it started.
    bool StartMixer();
    // Whether StartMixer found the mixer run by another player.
    bool IsMixerRefused() const { return fRefusedMixer; }

    // Takes the notifier; deletes the previous one.
    void SetNotifier(ListenerNotifier* notifier);
    ListenerNotifier* GetNotifier() const { return fNotifier; }

    // Runtime teardown: drops every channel's callback and halts the
    // channels that had one, so that no callback outlives the Lua state.
    void HaltChannelsWithCallbacks(Runtime& runtime);

    // Stores reference in the channel's slot and answers the one it held
    // (the caller releases it). A channel out of range stores nothing and
    // answers reference itself.
    int SwapCompletionReference(int32_t channel, int reference);

    // Whether data is a sound this player loaded and has not freed.
    bool IsLoadedData(const ALmixer_Data* data) const;
    // How many loads of a whole sound wait for their dispose (0 for
    // anything else).
    int GetUseCount(const ALmixer_Data* data) const;

private:
    static void OnChannelFinished(int channel, unsigned int source, ALmixer_Data* data, bool finished, void* user);
    // os.exit() ends the process without tearing the runtime down: the
    // mixer's thread is stopped and its device closed before the libraries'
    // own exit handlers run.
    static void QuitAtExit();

    void Acquire(int32_t channel);
    void Release(int32_t channel);
    int TakeReference(int32_t channel);
    void ResetReferences();
    void ForgetData(ALmixer_Data* data);

    int fCompletionReferences[kChannelCount];
    bool fMixerStarted;
    bool fRefusedMixer; // warned once that another player runs the mixer
    bool fSuspended;
    LuaRegistryMap* fSoundByName;
    LuaRegistryMap* fNameBySound;
    LuaRegistryMap* fUseCountBySound;
    int fWasPlaying[kChannelCount];
    bool fAbandonResumeWithoutSession;
    ListenerNotifier* fNotifier;
    std::atomic<bool> fSlotGuards[kChannelCount];
    // Every data record loaded through the player and not yet freed.
    std::unordered_set<const ALmixer_Data*> fLoaded;
};

} // namespace Kel

#endif
