// Kel::MediaResult: what a video capture or selection hands back, and the
// fill routine that adds it to the "completion" event.
#ifndef KEL_PLATFORM_MEDIARESULT_H
#define KEL_PLATFORM_MEDIARESULT_H

#include <cstdint>

struct lua_State;

namespace Kel {

struct MediaResult
{
    const char* url;   // null when nothing was chosen
    int duration;      // seconds
    int64_t fileSize;

    // A PlatformModalInteraction::FillRoutine over a MediaResult.
    static void Push(lua_State* L, void* result);
};

} // namespace Kel

#endif // KEL_PLATFORM_MEDIARESULT_H
