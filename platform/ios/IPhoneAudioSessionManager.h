// Kel::IPhoneAudioSessionManager: the engine's audio-session manager on
// this host: every operation goes to the one
// IPhoneAudioSessionManagerImplementation, which owns the session. The host
// registers it as the engine's provider (Register) before the runtime
// starts.
#ifndef KEL_PLATFORM_IOS_IPHONEAUDIOSESSIONMANAGER_H
#define KEL_PLATFORM_IOS_IPHONEAUDIOSESSIONMANAGER_H

#include "Audio/PlatformAudioSessionManager.h"

namespace Kel {

class IPhoneAudioSessionManager : public PlatformAudioSessionManager
{
public:
    static IPhoneAudioSessionManager* GetInstance();
    static void ReleaseInstance();
    // Makes this the engine's manager (PlatformAudioSessionManager::
    // SharedInstance).
    static void Register();

    bool SetAudioSessionActive(bool active) override;
    bool IsAudioSessionActive() override;
    void SetImplicitRecordingModeIfNecessary() override;
    void RestoreAudioSessionCategoryIfNecessary() override;
    void PrepareAudioSystemForMoviePlayback() override;
    void RestoreAudioSystemFromMoviePlayback() override;
    bool SupportsBackgroundAudio() override;
    bool AllowsAudioDuringScreenLock() override;
    bool InInterruption() override;

    uint32_t GetPropertyType(uint32_t property) override;
    uint32_t GetPropertyUInt32(uint32_t property) override;
    float GetPropertyFloat32(uint32_t property) override;
    double GetPropertyFloat64(uint32_t property) override;
    bool GetPropertyBool(uint32_t property) override;
    void SetPropertyUInt32(uint32_t property, uint32_t value) override;
    void SetPropertyFloat32(uint32_t property, float value) override;
    void SetPropertyFloat64(uint32_t property, double value) override;
    void SetPropertyBool(uint32_t property, bool value) override;

private:
    IPhoneAudioSessionManager() = default;

    static PlatformAudioSessionManager* Create();
    static void Release(PlatformAudioSessionManager* manager);
};

} // namespace Kel

#endif
