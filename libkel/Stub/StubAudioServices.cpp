/*
 * Keeps a process-wide, reference-counted audio player that plays nothing and only records its
 * state: whether it is suspended for the runtime, whether its mixer is suspended, and which
 * notifier it was given. RetainSharedInstance makes the player on first use, and
 * ReleaseSharedInstance deletes it when the last holder lets go. The play frequency and source
 * limit are file-level values, so they outlive any one player. Opening the audio library only
 * installs an empty global table.
 */
#include "Stub/StubAudioServices.h"

extern "C" {
#include "lua.h"
#include "lauxlib.h"
}

namespace Kel {

// Shared by all holders; sUseCount counts the retains not yet released.
static PlatformOpenALPlayer* sPlayer = nullptr;
static int sUseCount = 0;
static int sPlayFrequency = 0;
static int sMaxSources = 0;

PlatformOpenALPlayer::PlatformOpenALPlayer()
:   fNotifier(nullptr),
    fSuspendedForRuntime(false),
    fMixerSuspended(false)
{
}

PlatformOpenALPlayer* PlatformOpenALPlayer::RetainSharedInstance()
{
    if (!sPlayer)
    {
        sPlayer = new PlatformOpenALPlayer();
    }
    ++sUseCount;
    return sPlayer;
}

void PlatformOpenALPlayer::ReleaseSharedInstance()
{
    // A release with no matching retain does nothing. With two retains, the first release leaves
    // the count at 1 and the player alive; the second deletes it, and the next retain makes a new
    // one.
    if (sUseCount > 0 && 0 == --sUseCount)
    {
        delete sPlayer;
        sPlayer = nullptr;
    }
}

PlatformOpenALPlayer* PlatformOpenALPlayer::SharedInstance() { return sPlayer; }

void PlatformOpenALPlayer::SetNotifier(PlatformOpenALPlayer* player, ListenerNotifier* notifier)
{
    if (player)
    {
        player->fNotifier = notifier;
    }
}

void PlatformOpenALPlayer::SetAudioPlayFrequency(int frequency) { sPlayFrequency = frequency; }
void PlatformOpenALPlayer::SetMaxSources(int count) { sMaxSources = count; }
int PlatformOpenALPlayer::GetAudioPlayFrequency() { return sPlayFrequency; }
int PlatformOpenALPlayer::GetMaxSources() { return sMaxSources; }

void PlatformOpenALPlayer::HaltChannelsWithCallbacks(PlatformOpenALPlayer*, Runtime*) {}

void PlatformOpenALPlayer::SuspendForRuntime(PlatformOpenALPlayer* player)
{
    if (player)
    {
        SuspendMixer(player);
        player->fSuspendedForRuntime = true;
    }
}

void PlatformOpenALPlayer::ResumeForRuntime(PlatformOpenALPlayer* player)
{
    // The mixer is resumed only when the suspension came through SuspendForRuntime, so a mixer
    // suspended directly by SuspendMixer stays suspended.
    if (player && player->fSuspendedForRuntime)
    {
        ResumeMixer(player);
        player->fSuspendedForRuntime = false;
    }
}

bool PlatformOpenALPlayer::IsSuspendedForRuntime(PlatformOpenALPlayer* player)
{
    return player && player->fSuspendedForRuntime;
}

void PlatformOpenALPlayer::SuspendMixer(PlatformOpenALPlayer* player)
{
    if (player)
    {
        player->fMixerSuspended = true;
    }
}

void PlatformOpenALPlayer::ResumeMixer(PlatformOpenALPlayer* player)
{
    if (player)
    {
        player->fMixerSuspended = false;
    }
}

bool PlatformOpenALPlayer::IsMixerSuspended(PlatformOpenALPlayer* player)
{
    return player && player->fMixerSuspended;
}

int LuaLibAudio::Open(lua_State* L)
{
    lua_newtable(L);
    lua_setglobal(L, "audio");
    return 0;
}

} // namespace Kel
