// Kel::PlatformImageProvider: the host's photo picker and camera capture
// (media.show, media.selectPhoto, media.capturePhoto). Its "completion"
// carries "target" and "completed". The platform's GetImageProvider answers
// one of these, or null when the host has none.
#ifndef KEL_PLATFORM_PLATFORMIMAGEPROVIDER_H
#define KEL_PLATFORM_PLATFORMIMAGEPROVIDER_H

#include "Platform/PlatformModalInteraction.h"

namespace Kel {

class PlatformImageProvider : public PlatformModalInteraction
{
public:
    explicit PlatformImageProvider(const LuaStateHandle& handle) : PlatformModalInteraction(handle) {}

    // source: 0 photo library, 1 camera, 2 saved photos album.
    virtual bool IsSourceTypeAvailable(int source) = 0;
    virtual bool IsSourceTypeAuthorized(int source) = 0;
    // destinationPath: where the picture is written (null: the event's
    // "target" shows it).
    virtual void Show(int source, const char* destinationPath, lua_State* L) = 0;
};

} // namespace Kel

#endif // KEL_PLATFORM_PLATFORMIMAGEPROVIDER_H
