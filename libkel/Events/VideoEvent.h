// A native video became ready, ended or failed.
#ifndef KEL_VIDEO_EVENT_H
#define KEL_VIDEO_EVENT_H

#include "Events/EventBase.h"

namespace Kel {

class VideoEvent : public EventBase
{
public:
    enum Phase
    {
        kReady = 0,
        kEnded = 1,
        kFailed = 2,
    };

    explicit VideoEvent(int phase);

    const char* Name() const override;
    int Push(lua_State* L) const override;

    static const char kName[];

private:
    int fPhase;
};

} // namespace Kel

#endif
