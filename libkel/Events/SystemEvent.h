// A change in the application's life: start, suspend, resume, exit or open.
// Raised by the runtime once the application is loaded.
#ifndef KEL_SYSTEM_EVENT_H
#define KEL_SYSTEM_EVENT_H

#include "Events/EventBase.h"
#include <cstdint>

namespace Kel {

class SystemEvent : public EventBase
{
public:
    enum Type
    {
        kApplicationExit = 0,
        kApplicationStart = 1,
        kApplicationSuspend = 2,
        kApplicationResume = 3,
        kApplicationOpen = 4,
    };

    explicit SystemEvent(uint8_t type);

    const char* Name() const override;
    int Push(lua_State* L) const override;
    uint8_t GetType() const { return fType; }
    // The Lua name of a type; null outside the enumeration.
    static const char* StringForType(int type);

    static const char kName[];

private:
    uint8_t fType;
};

} // namespace Kel

#endif
