// Kel::PlatformVideoPlayer: the full-screen video player of media.playVideo,
// a modal interaction that reports "completion" when the video ends or the
// player is dismissed. The platform makes it (MPlatform::CreateVideoPlayer).
#ifndef KEL_PLATFORM_PLATFORMVIDEOPLAYER_H
#define KEL_PLATFORM_PLATFORMVIDEOPLAYER_H

#include "Platform/PlatformModalInteraction.h"

namespace Kel {

class PlatformVideoPlayer : public PlatformModalInteraction
{
public:
    enum
    {
        kShowControls = 1, // the player shows its controls
    };

    explicit PlatformVideoPlayer(const LuaStateHandle& handle);
    ~PlatformVideoPlayer() override;

    // Reserved for the host; nothing calls it and the base does nothing.
    virtual void Reserved(void* argument);
    // A file path, or a URL when isRemote.
    virtual bool Load(const char* pathOrUrl, bool isRemote) = 0;
    virtual void Play() = 0;
};

} // namespace Kel

#endif // KEL_PLATFORM_PLATFORMVIDEOPLAYER_H
