/*
 * Provides the single "lateUpdate" event. Its table has the same `frame` and `time` fields as
 * enterFrame, read from the runtime at each push.
 */
#include "Events/LateUpdateEvent.h"

#include "Events/EnterFrameEvent.h"

namespace Kel {

const char LateUpdateEvent::kName[] = "lateUpdate";

const LateUpdateEvent& LateUpdateEvent::Instance()
{
    static const LateUpdateEvent sInstance;
    return sInstance;
}

const char* LateUpdateEvent::Name() const
{
    return kName;
}

int LateUpdateEvent::Push(lua_State* L) const
{
    EventBase::Push(L);
    EnterFrameEvent::PushFrameFields(L);
    return 1;
}

} // namespace Kel
