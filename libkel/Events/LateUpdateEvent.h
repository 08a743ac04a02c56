// The "lateUpdate" event, dispatched by the display's update after
// "enterFrame". One process-wide instance, fields read at each push.
#ifndef KEL_LATE_UPDATE_EVENT_H
#define KEL_LATE_UPDATE_EVENT_H

#include "Events/EventBase.h"

namespace Kel {

class LateUpdateEvent : public EventBase
{
public:
    static const LateUpdateEvent& Instance();

    const char* Name() const override;
    int Push(lua_State* L) const override;

    static const char kName[];

private:
    LateUpdateEvent() = default;
};

} // namespace Kel

#endif
