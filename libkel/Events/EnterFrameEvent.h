// The "enterFrame" event, dispatched by the display's update every frame.
// One process-wide instance; it carries no state: each push reads the
// runtime's frame count and elapsed time.
#ifndef KEL_ENTER_FRAME_EVENT_H
#define KEL_ENTER_FRAME_EVENT_H

#include "Events/EventBase.h"

namespace Kel {

class EnterFrameEvent : public EventBase
{
public:
    static const EnterFrameEvent& Instance();

    const char* Name() const override;
    int Push(lua_State* L) const override;

    static const char kName[];

    // Sets `frame` and `time` of the event table on top from the state's
    // runtime; shared with the lateUpdate event.
    static void PushFrameFields(lua_State* L);

private:
    EnterFrameEvent() = default;
};

} // namespace Kel

#endif
