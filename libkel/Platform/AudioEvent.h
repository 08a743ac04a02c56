// Kel::AudioEvent: "audio", the end of a sound on a mixer channel. Channels
// arrive numbered from 0 and reach Lua numbered from 1.
#ifndef KEL_PLATFORM_AUDIOEVENT_H
#define KEL_PLATFORM_AUDIOEVENT_H

#include "Events/EventBase.h"

namespace Kel {

class AudioEvent : public EventBase
{
public:
    static const char kName[];

    AudioEvent() : fChannel(-1), fSource(0), fHandle(nullptr), fCompleted(false) {}
    AudioEvent(int channel, int source, void* handle, bool completed)
    :   fChannel(channel + 1), fSource(source), fHandle(handle), fCompleted(completed) {}

    const char* Name() const override;
    int Push(lua_State* L) const override;

private:
    int fChannel;
    int fSource;
    void* fHandle;
    bool fCompleted;
};

} // namespace Kel

#endif // KEL_PLATFORM_AUDIOEVENT_H
