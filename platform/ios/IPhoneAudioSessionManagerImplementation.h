// Kel::IPhoneAudioSessionManagerImplementation: the owner of the process's
// audio session (KitAudioSession). It keeps the category right for
// playback, recording and movies, answers the session's properties, and
// turns the session's interruptions into the sound player's: a begin pauses
// the game's sound at once; an end resumes it one second later, by a delayed
// call on the main run loop so that frames go on meanwhile, and a new begin
// cancels an end still waiting.
//
// Main thread only.
#ifndef KEL_PLATFORM_IOS_IPHONEAUDIOSESSIONMANAGERIMPLEMENTATION_H
#define KEL_PLATFORM_IOS_IPHONEAUDIOSESSIONMANAGERIMPLEMENTATION_H

#include <cstdint>

namespace Kel {

class IPhoneAudioSessionManagerImplementation
{
public:
    static IPhoneAudioSessionManagerImplementation& SharedManager();

    // How long the session waits after an interruption's end.
    static constexpr double kResumeDelay = 1.0;

    void SetInternalAudioSessionActive(bool active) { fAudioSessionActive = active; }
    bool SetAudioSessionActive(bool active);
    bool IsAudioSessionActive() const { return fAudioSessionActive; }
    void SetAudioSessionCategory(uint32_t category);
    void SetManualAudioSessionCategory(uint32_t category);
    uint32_t AudioSessionCategory();
    void RestoreAudioSessionCategoryIfNecessary();
    void SetImplicitRecordingModeIfNecessary();
    void PrepareAudioSystemForMoviePlayback();
    void RestoreAudioSystemFromMoviePlayback();
    bool SupportsBackgroundAudio() const;
    bool AllowsAudioDuringScreenLock();

    uint32_t PropertyType(uint32_t property) const;
    uint32_t PropertyUInt32(uint32_t property);
    float PropertyFloat32(uint32_t property);
    double PropertyFloat64(uint32_t property);
    bool PropertyBool(uint32_t property);
    void SetPropertyUInt32(uint32_t property, uint32_t value);
    void SetPropertyFloat32(uint32_t property, float value);
    void SetPropertyFloat64(uint32_t property, double value);
    void SetPropertyBool(uint32_t property, bool value);

    bool InInterruption() const { return fInInterruption; }
    void SetInInterruption(bool inInterruption) { fInInterruption = inInterruption; }
    bool IsUsingManualSessionManagement() const { return fUsingManualSessionManagement; }

    // Back to a fresh session (between tests).
    void Reset();

private:
    IPhoneAudioSessionManagerImplementation();

    static void InterruptionListener(void* user, uint32_t state);
    void BeginInterruption();
    void EndInterruption();

    bool fAudioSessionActive;
    bool fUsingManualSessionManagement;
    uint32_t fSavedPreviousSessionCategory;
    uint32_t fSavedBackgroundPreviousSessionCategory;
    bool fInInterruption;
    bool fNeedToRestoreFromBackgroundOrScreenLock;
};

} // namespace Kel

#endif
