// The engine-internal twin of the "system" event, raised together with it; the
// Lua-side runtime listens to it.
#ifndef KEL_INTERNAL_SYSTEM_EVENT_H
#define KEL_INTERNAL_SYSTEM_EVENT_H

#include "Events/EventBase.h"
#include <cstdint>

namespace Kel {

class InternalSystemEvent : public EventBase
{
public:
    explicit InternalSystemEvent(uint8_t type);

    const char* Name() const override;
    int Push(lua_State* L) const override;

    static const char kName[];

private:
    uint8_t fType;
};

} // namespace Kel

#endif
