/*
 * Advances a video position on each update. When the sound output is the clock, the position comes
 * from the time heard. Otherwise it moves by the monotonic time passed since the previous update.
 */
#include "platform/ios/VideoPlaybackClock.h"

#include "platform/ios/VideoSoundOutput.h"
#include "RunLoop/KitClock.h"

#include <algorithm>

namespace Kel {

VideoPlaybackClock::VideoPlaybackClock()
:   fPosition(0.0),
    fLastClock(-1.0)
{
}

void VideoPlaybackClock::Update(bool playing, VideoSoundOutput* sound)
{
    const double now = KitClock::Now();
    // The first update has no earlier reading, so it moves nothing. A reading earlier than the
    // last counts as zero.
    const double passed = fLastClock >= 0.0 ? std::max(0.0, now - fLastClock) : 0.0;
    fLastClock = now;
    // The clock is read before this return, even while paused, so resuming does not jump by the
    // paused span.
    if (!playing)
    {
        return;
    }
    if (sound && !KitClock::IsStepped() && sound->IsClock())
    {
        double heard = 0.0;
        switch (sound->GetHeard(heard))
        {
            case VideoSoundOutput::kHeard: fPosition = heard; return;
            case VideoSoundOutput::kNothingYet: return;
            case VideoSoundOutput::kPlayedOut: break;
        }
    }
    fPosition += passed;
}

void VideoPlaybackClock::SetPosition(double seconds)
{
    fPosition = seconds;
}

} // namespace Kel
