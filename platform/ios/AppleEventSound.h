// Kel::AppleEventSound: a short sound of media.newEventSound over the kit's
// system sounds, played whole on the host's output.
//
// Its completions arrive on the main thread. The sound counts each play as
// playing until the completion of that play has been reported, that is
// until the event carrying it to Lua has been destroyed (delivered or
// dropped): a sound Lua releases in between is only marked and deleted by
// that event, never while a queued event still points at it.
//
// Main thread only.
#ifndef KEL_PLATFORM_IOS_APPLEEVENTSOUND_H
#define KEL_PLATFORM_IOS_APPLEEVENTSOUND_H

#include "Platform/PlatformEventSound.h"
#include "platform/ios/kit/KitSystemSound.h"

namespace Kel {

class AppleEventSound : public PlatformEventSound
{
public:
    typedef PlatformEventSound Super;

    explicit AppleEventSound(const LuaStateHandle& handle);
    ~AppleEventSound() override;

    bool Load(const char* filePath) override;
    void Play() override;
    void Stop() override {}
    void Pause() override {}
    void Resume() override {}
    void SetVolume(float) override {}
    float GetVolume() const override { return 1.0f; }
    void Release() override;
    void CompletionReported() override;

    // Plays whose completion has not been reported yet.
    unsigned GetPlayingCount() const { return fPlaying; }
    KitSystemSound::Id GetSoundId() const { return fSoundId; }

private:
    static void Completion(KitSystemSound::Id sound, void* user);
    void Completed();

    KitSystemSound::Id fSoundId;
    unsigned fPlaying;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_APPLEEVENTSOUND_H
