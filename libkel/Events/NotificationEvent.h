// A local or remote notification arrived, or remote registration finished.
#ifndef KEL_NOTIFICATION_EVENT_H
#define KEL_NOTIFICATION_EVENT_H

#include "Events/EventBase.h"
#include <cstdint>

namespace Kel {

class NotificationEvent : public EventBase
{
public:
    NotificationEvent(uint8_t type, uint8_t applicationState);

    const char* Name() const override;
    int Push(lua_State* L) const override;

    static const char kName[];

private:
    uint8_t fType;
    uint8_t fApplicationState;
};

} // namespace Kel

#endif
