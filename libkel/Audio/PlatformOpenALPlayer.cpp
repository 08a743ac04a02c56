/*
 * Drives the process-wide ALmixer library for one runtime. StartMixer must succeed before anything
 * loads, and only the player recorded in sMixerPlayer may hold the mixer at a time. Sounds loaded
 * by path are shared through three registry maps: path to data, data to path, and data to load
 * count. Every loaded data is also kept in fLoaded so that handles can be checked, and Dispose
 * counts shared loads down before freeing. Each channel holds one completion reference, stored by
 * SwapCompletionReference and taken by ChannelFinished when the mixer reports a finish, then
 * handed to the notifier.
 */
#include "Audio/PlatformOpenALPlayer.h"

#include "Audio/LuaRegistryMap.h"
#include "Audio/PlatformAudioSessionManager.h"
#include "Audio/mixer/ALmixer.h"
#include "Core/Log.h"
#include "Runtime/LuaContext.h"
#include "Platform/AudioEvent.h"
#include "Platform/ListenerNotifier.h"
#include "Runtime/Runtime.h"

extern "C" {
#include "lua.h"
#include "lauxlib.h"
}

#include <cfloat>
#include <cstdlib>
#include <chrono>
#include <thread>

namespace Kel {

namespace {

// The mixer is the process's: one player at a time runs it.
PlatformOpenALPlayer* sMixerPlayer = nullptr;
// Both are set before StartMixer; sPlayFrequency goes to the session's preferred rate and to
// ALmixer_Init, while sMaxSources is only stored and read back here.
uint32_t sPlayFrequency = 0;
int sMaxSources = 0;

// The session's preferred hardware sample rate.
const uint32_t kHardwareSampleRate = PlatformAudioSessionManager::Code("hwsr");

// Buffer size for sounds decoded whole by LoadSound.
const uint32_t kWholeBufferSize = 32768;
// Defaults LoadStream uses for any argument passed as 0: LoadStream(path, 0, 0, 0, 0) loads with
// 8192, 12, 4 and 2.
const uint32_t kStreamBufferSize = 8192;
const uint32_t kStreamMaxQueueBuffers = 12;
const uint32_t kStreamStartupBuffers = 4;
const uint32_t kStreamBuffersPerPass = 2;

// Pauses settle in the output before its context is suspended.
const auto kPauseSettleTime = std::chrono::milliseconds(20);

} // namespace

void PlatformOpenALPlayer::SetAudioPlayFrequency(uint32_t frequency)
{
    sPlayFrequency = frequency;
}

uint32_t PlatformOpenALPlayer::GetAudioPlayFrequency()
{
    return sPlayFrequency;
}

void PlatformOpenALPlayer::SetMaxSources(int count)
{
    sMaxSources = count;
}

int PlatformOpenALPlayer::GetMaxSources()
{
    return sMaxSources;
}

PlatformOpenALPlayer::PlatformOpenALPlayer()
:   fMixerStarted(false),
    fRefusedMixer(false),
    fSuspended(false),
    fSoundByName(nullptr),
    fNameBySound(nullptr),
    fUseCountBySound(nullptr),
    fAbandonResumeWithoutSession(true),
    fNotifier(nullptr)
{
    // Every channel starts with no completion reference, no recorded play state and an open guard.
    for (int i = 0; i < kChannelCount; ++i)
    {
        fCompletionReferences[i] = kNoReference;
        fWasPlaying[i] = 0;
        fSlotGuards[i].store(false, std::memory_order_relaxed);
    }
}

PlatformOpenALPlayer::~PlatformOpenALPlayer()
{
    // Only the player that started the mixer tears it down. The share maps are freed before
    // fSoundByName because Free closes the state that all three tables live in.
    if (fMixerStarted)
    {
        PlatformAudioSessionManager::SharedInstance()->SetPlayer(nullptr);
        PlatformAudioSessionManager::ReleaseSharedInstance();
        // Quit halts every channel; a completion still holding a reference
        // is dropped by the notifier once the state is gone.
        ALmixer_Quit();
        sMixerPlayer = nullptr;
        LuaRegistryMap::FreeShare(fUseCountBySound);
        LuaRegistryMap::FreeShare(fNameBySound);
        LuaRegistryMap::Free(fSoundByName);
        fUseCountBySound = fNameBySound = fSoundByName = nullptr;
        fMixerStarted = false;
    }
    fLoaded.clear();
    delete fNotifier;
    fNotifier = nullptr;
}

bool PlatformOpenALPlayer::StartMixer()
{
    // A second call on a running player succeeds without touching the session or the mixer.
    if (fMixerStarted)
    {
        return true;
    }
    if (sMixerPlayer)
    {
        // Another runtime's player runs the one mixer of the process.
        if (!fRefusedMixer)
        {
            // fRefusedMixer makes the warning appear once per player, however often it retries.
            fRefusedMixer = true;
            Kel_Log("WARNING: This game plays no sound: another game in this process holds the sound mixer.\n");
        }
        return false;
    }
    PlatformAudioSessionManager* session = PlatformAudioSessionManager::SharedInstance();
    // The session gets the preferred rate and is activated before ALmixer_Init, so the mixer opens
    // on an active session.
    session->SetPropertyFloat64(kHardwareSampleRate, sPlayFrequency);
    session->SetAudioSessionActive(true);

    fMixerStarted = 0 != ALmixer_Init(sPlayFrequency, kChannelCount, 0);
    if (!fMixerStarted)
    {
        // On failure sMixerPlayer stays null, so this or another player may try again later.
        return false;
    }
    sMixerPlayer = this;
    session->SetPlayer(this);
    ALmixer_ChannelFinished(&PlatformOpenALPlayer::OnChannelFinished, this);
    static bool sQuitsAtExit = false;
    if (!sQuitsAtExit)
    {
        // Registration is attempted once per process; if atexit fails the flag stays false and the
        // next successful start tries again.
        sQuitsAtExit = 0 == atexit(&PlatformOpenALPlayer::QuitAtExit);
    }
    // Any references left from an earlier run are cleared before the finish callback can see them.
    ResetReferences();
    fSoundByName = LuaRegistryMap::Create();
    fNameBySound = LuaRegistryMap::CreateShare(*fSoundByName);
    fUseCountBySound = LuaRegistryMap::CreateShare(*fSoundByName);
    for (int i = 0; i < kChannelCount; ++i)
    {
        fWasPlaying[i] = 0;
    }
    return true;
}

void PlatformOpenALPlayer::QuitAtExit()
{
    if (sMixerPlayer && sMixerPlayer->fMixerStarted)
    {
        // No completion is reported into a runtime that will never run it.
        ALmixer_ChannelFinished(nullptr, nullptr);
        ALmixer_Quit();
        sMixerPlayer->fMixerStarted = false;
        sMixerPlayer = nullptr;
    }
}

void PlatformOpenALPlayer::SetNotifier(ListenerNotifier* notifier)
{
    // Takes ownership of the notifier; passing the current one again returns early instead of
    // deleting the notifier being installed.
    if (notifier == fNotifier)
    {
        return;
    }
    delete fNotifier;
    fNotifier = notifier;
}

// ----------------------------------------------------------------------------
// Sound data

ALmixer_Data* PlatformOpenALPlayer::LoadSound(const char* path)
{
    if (!fMixerStarted || !path)
    {
        return nullptr;
    }
    // A cache hit skips decoding and returns the data already loaded for that path. Example: the
    // first load of a path stores count 0 + 1 = 1, and a second load returns the same data with
    // count 2.
    ALmixer_Data* data = static_cast<ALmixer_Data*>(const_cast<void*>(fSoundByName->GetPointerForStringKey(path)));
    if (!data)
    {
        data = ALmixer_LoadSample(path, kWholeBufferSize, true, 0, 0, 0, false);
        if (!data)
        {
            return nullptr;
        }
        fSoundByName->SetPointerForStringKey(path, data);
        fNameBySound->SetStringForPointerKey(data, path);
        fLoaded.insert(data);
    }
    fUseCountBySound->SetIntegerForPointerKey(data, fUseCountBySound->GetIntegerForPointerKey(data) + 1);
    return data;
}

ALmixer_Data* PlatformOpenALPlayer::LoadStream(const char* path, uint32_t bufferSize, uint32_t maxQueueBuffers,
                                                uint32_t startupBuffers, uint32_t buffersPerPass)
{
    // Unlike sounds, every stream call decodes a fresh data, even for the same path.
    if (!fMixerStarted || !path)
    {
        return nullptr;
    }
    ALmixer_Data* data = ALmixer_LoadSample(path, bufferSize ? bufferSize : kStreamBufferSize, false,
                                            maxQueueBuffers ? maxQueueBuffers : kStreamMaxQueueBuffers,
                                            startupBuffers ? startupBuffers : kStreamStartupBuffers,
                                            buffersPerPass ? buffersPerPass : kStreamBuffersPerPass, false);
    if (!data)
    {
        return nullptr;
    }
    fLoaded.insert(data);
    // A file short enough to fit one chunk comes back decoded whole: it is
    // shared like a sound, unless a sound of that path is shared already.
    if (ALmixer_IsPredecoded(data) && !fSoundByName->ExistsStringKey(path))
    {
        fSoundByName->SetPointerForStringKey(path, data);
        fNameBySound->SetStringForPointerKey(data, path);
        // A stream shared this way starts at one load, so one Dispose frees it.
        fUseCountBySound->SetIntegerForPointerKey(data, 1);
    }
    return data;
}

void PlatformOpenALPlayer::ForgetData(ALmixer_Data* data)
{
    // The path is read before the reverse entry is removed, since it is the only way back to the
    // path key.
    if (const char* path = fNameBySound->GetStringForPointerKey(data))
    {
        fSoundByName->RemoveStringKey(path);
    }
    fNameBySound->RemovePointerKey(data);
    fUseCountBySound->RemovePointerKey(data);
}

void PlatformOpenALPlayer::Dispose(ALmixer_Data* data)
{
    // Data not in fLoaded is ignored, so a stale or foreign handle, or a second free, does
    // nothing.
    if (!data || !fMixerStarted || !IsLoadedData(data))
    {
        return;
    }
    if (fNameBySound->ExistsPointerKey(data))
    {
        const lua_Integer count = fUseCountBySound->GetIntegerForPointerKey(data);
        // Example: with count 2, Dispose stores 1 and returns, keeping the data loaded; with count
        // 1 it unshares the data and goes on to free it.
        if (count > 1)
        {
            fUseCountBySound->SetIntegerForPointerKey(data, count - 1);
            return;
        }
        // Unshared before the mixer decides: data a channel still plays
        // stays loaded, and a later dispose tries again.
        ForgetData(data);
    }
    // If the mixer refuses the free, the data stays in fLoaded and can still be disposed later.
    if (ALmixer_FreeData(data))
    {
        fLoaded.erase(data);
    }
}

bool PlatformOpenALPlayer::IsLoadedData(const ALmixer_Data* data) const
{
    return data && fLoaded.count(data) > 0;
}

int PlatformOpenALPlayer::GetUseCount(const ALmixer_Data* data) const
{
    // Before the mixer starts the maps do not exist, so every count reads 0.
    if (!fUseCountBySound || !data)
    {
        return 0;
    }
    return static_cast<int>(fUseCountBySound->GetIntegerForPointerKey(data));
}

// ----------------------------------------------------------------------------
// Forwarding

int32_t PlatformOpenALPlayer::PlayChannelTimed(int32_t channel, ALmixer_Data* data, int32_t loops, int32_t ticks)
{
    return ALmixer_PlayChannelTimed(channel, data, loops, ticks);
}

int32_t PlatformOpenALPlayer::PauseChannel(int32_t channel)
{
    return ALmixer_PauseChannel(channel);
}

int32_t PlatformOpenALPlayer::ResumeChannel(int32_t channel)
{
    return ALmixer_ResumeChannel(channel);
}

int32_t PlatformOpenALPlayer::HaltChannel(int32_t channel)
{
    return ALmixer_HaltChannel(channel);
}

int32_t PlatformOpenALPlayer::ReserveChannels(int32_t count)
{
    return ALmixer_ReserveChannels(count);
}

uint32_t PlatformOpenALPlayer::GetSource(int32_t channel)
{
    // Negative channels answer source 0 without asking the mixer, and source 0 answers channel -1.
    return channel < 0 ? 0 : ALmixer_GetSource(channel);
}

int32_t PlatformOpenALPlayer::GetChannel(uint32_t source)
{
    return 0 == source ? -1 : ALmixer_GetChannel(source);
}

int32_t PlatformOpenALPlayer::FindFreeChannel(int32_t start)
{
    return ALmixer_FindFreeChannel(start);
}

int32_t PlatformOpenALPlayer::GetTotalTime(ALmixer_Data* data)
{
    return ALmixer_GetTotalTime(data);
}

bool PlatformOpenALPlayer::RewindData(ALmixer_Data* data)
{
    return ALmixer_RewindData(data) > 0;
}

bool PlatformOpenALPlayer::SeekData(ALmixer_Data* data, uint32_t ms)
{
    return ALmixer_SeekData(data, ms) > 0;
}

int32_t PlatformOpenALPlayer::SeekChannel(int32_t channel, uint32_t ms)
{
    return ALmixer_SeekChannel(channel, ms);
}

int32_t PlatformOpenALPlayer::RewindChannel(int32_t channel)
{
    return ALmixer_RewindChannel(channel);
}

int32_t PlatformOpenALPlayer::IsActiveChannel(int32_t channel)
{
    return ALmixer_IsActiveChannel(channel);
}

int32_t PlatformOpenALPlayer::IsActiveSource(uint32_t source)
{
    return ALmixer_IsActiveSource(source);
}

int32_t PlatformOpenALPlayer::IsPlayingChannel(int32_t channel)
{
    return ALmixer_IsPlayingChannel(channel);
}

int32_t PlatformOpenALPlayer::IsPlayingSource(uint32_t source)
{
    return ALmixer_IsPlayingSource(source);
}

int32_t PlatformOpenALPlayer::IsPausedChannel(int32_t channel)
{
    return ALmixer_IsPausedChannel(channel);
}

int32_t PlatformOpenALPlayer::IsPausedSource(uint32_t source)
{
    return ALmixer_IsPausedSource(source);
}

int32_t PlatformOpenALPlayer::CountAllFreeChannels()
{
    return ALmixer_CountAllFreeChannels();
}

int32_t PlatformOpenALPlayer::CountUnreservedFreeChannels()
{
    return ALmixer_CountUnreservedFreeChannels();
}

int32_t PlatformOpenALPlayer::CountAllUsedChannels()
{
    return ALmixer_CountAllUsedChannels();
}

int32_t PlatformOpenALPlayer::CountUnreservedUsedChannels()
{
    return ALmixer_CountUnreservedUsedChannels();
}

int32_t PlatformOpenALPlayer::TotalChannels()
{
    // A count of -1 asks the mixer for its current total without changing it; ReservedChannels
    // does the same for the reserved count.
    return ALmixer_AllocateChannels(-1);
}

int32_t PlatformOpenALPlayer::ReservedChannels()
{
    return ALmixer_ReserveChannels(-1);
}

int32_t PlatformOpenALPlayer::ExpireChannel(int32_t channel, int32_t ticks)
{
    return ALmixer_ExpireChannel(channel, ticks);
}

int32_t PlatformOpenALPlayer::FadeInChannelTimed(int32_t channel, ALmixer_Data* data, int32_t loops,
                                                 uint32_t fadeTicks, int32_t expireTicks)
{
    return ALmixer_FadeInChannelTimed(channel, data, loops, fadeTicks, expireTicks);
}

int32_t PlatformOpenALPlayer::FadeOutChannel(int32_t channel, uint32_t ticks)
{
    return ALmixer_FadeOutChannel(channel, ticks);
}

int32_t PlatformOpenALPlayer::FadeChannel(int32_t channel, uint32_t ticks, float volume)
{
    return ALmixer_FadeChannel(channel, ticks, volume);
}

bool PlatformOpenALPlayer::SetVolume(int32_t channel, float volume)
{
    return ALmixer_SetVolumeChannel(channel, volume);
}

float PlatformOpenALPlayer::GetVolume(int32_t channel)
{
    return ALmixer_GetVolumeChannel(channel);
}

bool PlatformOpenALPlayer::SetMaxVolume(int32_t channel, float volume)
{
    return ALmixer_SetMaxVolumeChannel(channel, volume);
}

float PlatformOpenALPlayer::GetMaxVolume(int32_t channel)
{
    return ALmixer_GetMaxVolumeChannel(channel);
}

bool PlatformOpenALPlayer::SetMinVolume(int32_t channel, float volume)
{
    return ALmixer_SetMinVolumeChannel(channel, volume);
}

float PlatformOpenALPlayer::GetMinVolume(int32_t channel)
{
    return ALmixer_GetMinVolumeChannel(channel);
}

bool PlatformOpenALPlayer::SetMasterVolume(float volume)
{
    // The listener's gain is kept above 0: the smallest normal float is
    // silent, and reads back as 0.
    return Internal_SetMasterVolume(0.0f == volume ? FLT_MIN : volume);
}

float PlatformOpenALPlayer::GetMasterVolume()
{
    const float volume = Internal_GetMasterVolume();
    return FLT_MIN == volume ? 0.0f : volume;
}

// ----------------------------------------------------------------------------
// Suspension and interruptions

void PlatformOpenALPlayer::Suspend()
{
    // fSuspended is set even when an interruption was already in progress, so Resume still ends
    // it.
    BeginInterruption();
    fSuspended = true;
}

void PlatformOpenALPlayer::Resume()
{
    // Resume ends only an interruption that Suspend began; a Resume without an earlier Suspend
    // does nothing.
    if (fSuspended)
    {
        EndInterruption();
        fSuspended = false;
    }
}

bool PlatformOpenALPlayer::IsSuspended() const
{
    return fSuspended;
}

void PlatformOpenALPlayer::BeginInterruption()
{
    // During an interruption the channels are already paused, so recording again would overwrite
    // fWasPlaying with zeros and lose the channels to resume.
    if (!fMixerStarted || ALmixer_IsInInterruption())
    {
        return;
    }
    for (int i = 0; i < kChannelCount; ++i)
    {
        fWasPlaying[i] = 1 == ALmixer_IsPlayingChannel(i) ? 1 : 0;
        if (fWasPlaying[i])
        {
            ALmixer_PauseChannel(i);
        }
    }
    // The pause settles in the output before the mixer suspends its context.
    std::this_thread::sleep_for(kPauseSettleTime);
    ALmixer_BeginInterruption();
    PlatformAudioSessionManager::SharedInstance()->SetAudioSessionActive(false);
}

void PlatformOpenALPlayer::EndInterruption()
{
    if (!fMixerStarted)
    {
        return;
    }
    PlatformAudioSessionManager* session = PlatformAudioSessionManager::SharedInstance();
    // If the session cannot be reactivated and giving up is allowed, the session is set inactive
    // again and fWasPlaying is kept, so a later EndInterruption can still resume those channels.
    if (!session->SetAudioSessionActive(true) && fAbandonResumeWithoutSession)
    {
        session->SetAudioSessionActive(false);
        return;
    }
    ALmixer_EndInterruption();
    for (int i = 0; i < kChannelCount; ++i)
    {
        // Only channels this player paused are resumed; channels the game had paused itself stay
        // paused.
        if (1 == fWasPlaying[i])
        {
            ALmixer_ResumeChannel(i);
            fWasPlaying[i] = 0;
        }
    }
}

bool PlatformOpenALPlayer::IsInInterruption() const
{
    return fMixerStarted && ALmixer_IsInInterruption();
}

// ----------------------------------------------------------------------------
// Completions

void PlatformOpenALPlayer::Acquire(int32_t channel)
{
    // exchange returns the previous flag, so the loop spins until it finds the guard open and
    // closes it in the same step.
    while (fSlotGuards[channel].exchange(true, std::memory_order_acquire))
    {
    }
}

void PlatformOpenALPlayer::Release(int32_t channel)
{
    fSlotGuards[channel].store(false, std::memory_order_release);
}

int PlatformOpenALPlayer::SwapCompletionReference(int32_t channel, int reference)
{
    if (channel < 0 || channel >= kChannelCount)
    {
        // An out-of-range channel stores nothing and hands the new reference back as if it were
        // the previous one.
        return reference;
    }
    Acquire(channel);
    const int previous = fCompletionReferences[channel];
    fCompletionReferences[channel] = reference;
    Release(channel);
    return previous;
}

// Does no range check of its own; its callers pass only channels from 0 to kChannelCount - 1.
int PlatformOpenALPlayer::TakeReference(int32_t channel)
{
    Acquire(channel);
    const int reference = fCompletionReferences[channel];
    fCompletionReferences[channel] = kNoReference;
    Release(channel);
    return reference;
}

void PlatformOpenALPlayer::ResetReferences()
{
    for (int i = 0; i < kChannelCount; ++i)
    {
        Acquire(i);
        fCompletionReferences[i] = kNoReference;
        Release(i);
    }
}

void PlatformOpenALPlayer::OnChannelFinished(int channel, unsigned int source, ALmixer_Data* data, bool finished,
                                             void* user)
{
    static_cast<PlatformOpenALPlayer*>(user)->ChannelFinished(channel, source, data, finished);
}

void PlatformOpenALPlayer::ChannelFinished(int32_t channel, uint32_t source, ALmixer_Data* data, bool finished)
{
    if (channel < 0 || channel >= kChannelCount)
    {
        return;
    }
    // The reference is taken before any other check, so the slot is cleared even when nothing is
    // dispatched.
    const int reference = TakeReference(channel);
    if (kNoReference == reference || kNoCallback == reference || !fNotifier || !fNotifier->GetLuaState())
    {
        return;
    }
    // The AudioEvent carries channel, source, data and finished, and the taken reference is passed
    // along with it.
    fNotifier->ScheduleDispatch(new AudioEvent(channel, static_cast<int>(source), data, finished), reference);
}

void PlatformOpenALPlayer::HaltChannelsWithCallbacks(Runtime&)
{
    if (!fMixerStarted)
    {
        return;
    }
    for (int i = 0; i < kChannelCount; ++i)
    {
        // References are taken before halting, so the finish reported for the halt finds
        // kNoReference and schedules nothing.
        const int reference = TakeReference(i);
        if (kNoReference != reference && kNoCallback != reference)
        {
            ALmixer_HaltChannel(i);
        }
    }
}

} // namespace Kel
