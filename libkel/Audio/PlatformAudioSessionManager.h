// Kel::PlatformAudioSessionManager: the engine's view of the system's audio
// session: whether the game's audio is active, which category it runs in
// while recording or while a movie plays, whether audio may go on in the
// background or under the screen lock, and the session's properties (the
// ids of audio.setSessionProperty). The OpenAL player, the recorder, the
// video player and the application delegate ask it through one process-wide
// instance; the player that runs the mixer registers itself, so that the
// session's interruptions reach it.
//
// The engine cannot name the host's manager, so the host registers how to
// make and release it (SetPlatformProvider); without a provider the base
// class stands in, with the answers of a system without an audio session:
// always active, no background audio, properties of type UInt32 reading 0.
//
// Main thread only.
#ifndef KEL_AUDIO_PLATFORM_AUDIO_SESSION_MANAGER_H
#define KEL_AUDIO_PLATFORM_AUDIO_SESSION_MANAGER_H

#include <cstdint>

namespace Kel {

class PlatformOpenALPlayer;

class PlatformAudioSessionManager
{
public:
    typedef PlatformAudioSessionManager* (*Create)();
    typedef void (*Release)(PlatformAudioSessionManager* manager);

    // The process-wide instance: obtained from the provider on first use and
    // kept until ReleaseSharedInstance.
    static PlatformAudioSessionManager* SharedInstance();
    static void ReleaseSharedInstance();
    // The host's manager; null functions restore the stand-in.
    static void SetPlatformProvider(Create create, Release release);

    PlatformAudioSessionManager() = default;
    virtual ~PlatformAudioSessionManager() = default;

    PlatformAudioSessionManager(const PlatformAudioSessionManager&) = delete;
    PlatformAudioSessionManager& operator=(const PlatformAudioSessionManager&) = delete;

    // The player that runs the mixer, null while none does.
    void SetPlayer(PlatformOpenALPlayer* player) { fPlayer = player; }
    PlatformOpenALPlayer* GetPlayer() const { return fPlayer; }

    virtual bool SetAudioSessionActive(bool active);
    virtual bool IsAudioSessionActive();
    // Before and after a recording.
    virtual void SetImplicitRecordingModeIfNecessary();
    virtual void RestoreAudioSessionCategoryIfNecessary();
    // Before and after a full-screen movie.
    virtual void PrepareAudioSystemForMoviePlayback();
    virtual void RestoreAudioSystemFromMoviePlayback();
    virtual bool SupportsBackgroundAudio();
    virtual bool AllowsAudioDuringScreenLock();
    virtual bool InInterruption();

    // A four-character id read big-endian: Code("acat").
    static constexpr uint32_t Code(const char (&id)[5])
    {
        return (uint32_t(uint8_t(id[0])) << 24) | (uint32_t(uint8_t(id[1])) << 16) | (uint32_t(uint8_t(id[2])) << 8)
            | uint32_t(uint8_t(id[3]));
    }

    // Session properties by their four-character ids. The type answers 'B'
    // (bool), 'd' (Float64), 'f' (Float32) or 'I' (UInt32).
    virtual uint32_t GetPropertyType(uint32_t property);
    virtual uint32_t GetPropertyUInt32(uint32_t property);
    virtual float GetPropertyFloat32(uint32_t property);
    virtual double GetPropertyFloat64(uint32_t property);
    virtual bool GetPropertyBool(uint32_t property);
    virtual void SetPropertyUInt32(uint32_t property, uint32_t value);
    virtual void SetPropertyFloat32(uint32_t property, float value);
    virtual void SetPropertyFloat64(uint32_t property, double value);
    virtual void SetPropertyBool(uint32_t property, bool value);

private:
    PlatformOpenALPlayer* fPlayer = nullptr;
};

} // namespace Kel

#endif
