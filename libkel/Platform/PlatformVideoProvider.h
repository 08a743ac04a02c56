// Kel::PlatformVideoProvider: the host's video picker and video capture
// (media.selectVideo, media.captureVideo). Its "completion" carries "url",
// "duration", "fileSize" and "completed". The platform's GetVideoProvider
// answers one of these, or null when the host has none.
#ifndef KEL_PLATFORM_PLATFORMVIDEOPROVIDER_H
#define KEL_PLATFORM_PLATFORMVIDEOPROVIDER_H

#include "Platform/PlatformModalInteraction.h"

namespace Kel {

class PlatformVideoProvider : public PlatformModalInteraction
{
public:
    explicit PlatformVideoProvider(const LuaStateHandle& handle) : PlatformModalInteraction(handle) {}

    virtual bool IsSourceTypeAvailable(int source) = 0;
    // maxDuration in seconds (-1: none); quality 0 low, 1 medium, 2 high.
    virtual void Show(int source, lua_State* L, int maxDuration, int quality) = 0;
};

} // namespace Kel

#endif // KEL_PLATFORM_PLATFORMVIDEOPROVIDER_H
