/*
 * Keeps one lazily made manager per process and lets the host supply the functions that make and
 * release it. The base methods give fixed answers and ignore every setter.
 */
#include "Audio/PlatformAudioSessionManager.h"

namespace Kel {

namespace {

PlatformAudioSessionManager* sShared = nullptr;
PlatformAudioSessionManager::Create sCreate = nullptr;
PlatformAudioSessionManager::Release sRelease = nullptr;

} // namespace

PlatformAudioSessionManager* PlatformAudioSessionManager::SharedInstance()
{
    if (!sShared)
    {
        // The first call fixes the instance; a provider registered later only takes effect through
        // SetPlatformProvider, which releases this instance first.
        sShared = sCreate ? sCreate() : new PlatformAudioSessionManager();
    }
    return sShared;
}

void PlatformAudioSessionManager::ReleaseSharedInstance()
{
    if (!sShared)
    {
        return;
    }
    // Released the way it was made, even when the provider changed since.
    PlatformAudioSessionManager* manager = sShared;
    // Cleared first, so the next SharedInstance call builds a fresh instance from whatever
    // provider is current.
    sShared = nullptr;
    if (sRelease)
    {
        sRelease(manager);
    }
    else
    {
        delete manager;
    }
}

void PlatformAudioSessionManager::SetPlatformProvider(Create create, Release release)
{
    // Registering the same pair again keeps the live instance and the player registered with it.
    if (create == sCreate && release == sRelease)
    {
        return;
    }
    // The old instance is released by the old functions before the new pair is stored, so each
    // instance is freed by the function that matches its maker.
    ReleaseSharedInstance();
    sCreate = create;
    sRelease = release;
}

bool PlatformAudioSessionManager::SetAudioSessionActive(bool)
{
    // Reports success for any request, so callers that activate the session and check the result
    // always go on.
    return true;
}

bool PlatformAudioSessionManager::IsAudioSessionActive()
{
    return true;
}

void PlatformAudioSessionManager::SetImplicitRecordingModeIfNecessary()
{
}

void PlatformAudioSessionManager::RestoreAudioSessionCategoryIfNecessary()
{
}

void PlatformAudioSessionManager::PrepareAudioSystemForMoviePlayback()
{
}

void PlatformAudioSessionManager::RestoreAudioSystemFromMoviePlayback()
{
}

bool PlatformAudioSessionManager::SupportsBackgroundAudio()
{
    return false;
}

bool PlatformAudioSessionManager::AllowsAudioDuringScreenLock()
{
    return false;
}

bool PlatformAudioSessionManager::InInterruption()
{
    return false;
}

uint32_t PlatformAudioSessionManager::GetPropertyType(uint32_t)
{
    // 'I' marks every property as UInt32, matching GetPropertyUInt32's constant 0.
    return 'I';
}

uint32_t PlatformAudioSessionManager::GetPropertyUInt32(uint32_t)
{
    return 0;
}

float PlatformAudioSessionManager::GetPropertyFloat32(uint32_t)
{
    return 0.0f;
}

double PlatformAudioSessionManager::GetPropertyFloat64(uint32_t)
{
    return 0.0;
}

bool PlatformAudioSessionManager::GetPropertyBool(uint32_t)
{
    return false;
}

void PlatformAudioSessionManager::SetPropertyUInt32(uint32_t, uint32_t)
{
}

void PlatformAudioSessionManager::SetPropertyFloat32(uint32_t, float)
{
}

void PlatformAudioSessionManager::SetPropertyFloat64(uint32_t, double)
{
}

void PlatformAudioSessionManager::SetPropertyBool(uint32_t, bool)
{
}

} // namespace Kel
