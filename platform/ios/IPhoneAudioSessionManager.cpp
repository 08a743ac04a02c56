/*
 * Adapts the engine's audio-session manager interface to the host. A single instance, made on
 * first request, serves as the engine's provider. Every session call and property access goes
 * straight to the shared implementation, which holds the session state. That implementation is a
 * separate static object, so releasing and remaking the instance leaves the session's state as it
 * was.
 */
#include "platform/ios/IPhoneAudioSessionManager.h"

#include "platform/ios/IPhoneAudioSessionManagerImplementation.h"

namespace Kel {

namespace {

IPhoneAudioSessionManager* sInstance = nullptr;

IPhoneAudioSessionManagerImplementation& Impl()
{
    return IPhoneAudioSessionManagerImplementation::SharedManager();
}

} // namespace

IPhoneAudioSessionManager* IPhoneAudioSessionManager::GetInstance()
{
    // Made on first request; later calls, Create included, return the same object.
    if (!sInstance)
    {
        sInstance = new IPhoneAudioSessionManager();
    }
    return sInstance;
}

void IPhoneAudioSessionManager::ReleaseInstance()
{
    // Deleting null does nothing, so releasing twice, or before any request, is harmless. The next
    // GetInstance makes a fresh instance.
    delete sInstance;
    sInstance = nullptr;
}

PlatformAudioSessionManager* IPhoneAudioSessionManager::Create()
{
    return GetInstance();
}

// The argument is ignored: whatever pointer the engine hands back, the single instance is the one
// deleted.
void IPhoneAudioSessionManager::Release(PlatformAudioSessionManager*)
{
    ReleaseInstance();
}

void IPhoneAudioSessionManager::Register()
{
    // Create and Release become the callbacks the engine uses to obtain and drop its manager.
    PlatformAudioSessionManager::SetPlatformProvider(&IPhoneAudioSessionManager::Create,
                                                     &IPhoneAudioSessionManager::Release);
}

bool IPhoneAudioSessionManager::SetAudioSessionActive(bool active) { return Impl().SetAudioSessionActive(active); }
bool IPhoneAudioSessionManager::IsAudioSessionActive() { return Impl().IsAudioSessionActive(); }
void IPhoneAudioSessionManager::SetImplicitRecordingModeIfNecessary() { Impl().SetImplicitRecordingModeIfNecessary(); }
void IPhoneAudioSessionManager::RestoreAudioSessionCategoryIfNecessary()
{
    Impl().RestoreAudioSessionCategoryIfNecessary();
}
void IPhoneAudioSessionManager::PrepareAudioSystemForMoviePlayback() { Impl().PrepareAudioSystemForMoviePlayback(); }
void IPhoneAudioSessionManager::RestoreAudioSystemFromMoviePlayback() { Impl().RestoreAudioSystemFromMoviePlayback(); }
bool IPhoneAudioSessionManager::SupportsBackgroundAudio() { return Impl().SupportsBackgroundAudio(); }
bool IPhoneAudioSessionManager::AllowsAudioDuringScreenLock() { return Impl().AllowsAudioDuringScreenLock(); }
bool IPhoneAudioSessionManager::InInterruption() { return Impl().InInterruption(); }

// The property getters and setters add nothing here. Type letters, zero results on failure and the
// special cases for category and active state all belong to the implementation.
uint32_t IPhoneAudioSessionManager::GetPropertyType(uint32_t property) { return Impl().PropertyType(property); }
uint32_t IPhoneAudioSessionManager::GetPropertyUInt32(uint32_t property) { return Impl().PropertyUInt32(property); }
float IPhoneAudioSessionManager::GetPropertyFloat32(uint32_t property) { return Impl().PropertyFloat32(property); }
double IPhoneAudioSessionManager::GetPropertyFloat64(uint32_t property) { return Impl().PropertyFloat64(property); }
bool IPhoneAudioSessionManager::GetPropertyBool(uint32_t property) { return Impl().PropertyBool(property); }
void IPhoneAudioSessionManager::SetPropertyUInt32(uint32_t property, uint32_t value)
{
    Impl().SetPropertyUInt32(property, value);
}
void IPhoneAudioSessionManager::SetPropertyFloat32(uint32_t property, float value)
{
    Impl().SetPropertyFloat32(property, value);
}
void IPhoneAudioSessionManager::SetPropertyFloat64(uint32_t property, double value)
{
    Impl().SetPropertyFloat64(property, value);
}
void IPhoneAudioSessionManager::SetPropertyBool(uint32_t property, bool value)
{
    Impl().SetPropertyBool(property, value);
}

} // namespace Kel
