// Kel::PlatformEventSound: a short sound of media.newEventSound. Lua holds it
// as userdata; releasing it while it plays defers the deletion until its
// completion has been reported (EventSoundCompletionEvent deletes it then).
#ifndef KEL_PLATFORM_PLATFORMEVENTSOUND_H
#define KEL_PLATFORM_PLATFORMEVENTSOUND_H

#include "Platform/PlatformAudioPlayer.h"

namespace Kel {

class PlatformEventSound : public PlatformAudioPlayer
{
public:
    explicit PlatformEventSound(const LuaStateHandle& handle)
    :   PlatformAudioPlayer(handle), fReleaseWhenComplete(false) {}

    // Deletes the sound now when it is not playing, else marks it for
    // deletion after its completion.
    virtual void Release() = 0;

    bool IsReleaseWhenComplete() const { return fReleaseWhenComplete; }

    // A completion has been reported (its event destroyed, delivered or
    // not). Deletes the sound when it was released meanwhile; a sound that
    // counts its plays deletes itself only once none is outstanding.
    virtual void CompletionReported()
    {
        if (fReleaseWhenComplete)
        {
            delete this;
        }
    }

protected:
    bool fReleaseWhenComplete;
};

} // namespace Kel

#endif // KEL_PLATFORM_PLATFORMEVENTSOUND_H
