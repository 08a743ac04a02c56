// The device turned. `delta` is the angle from the previous orientation to the
// new one, negated.
#ifndef KEL_ORIENTATION_EVENT_H
#define KEL_ORIENTATION_EVENT_H

#include "Events/EventBase.h"
#include <cstdint>

namespace Kel {

class OrientationEvent : public EventBase
{
public:
    OrientationEvent(uint8_t orientation, uint8_t previousOrientation);

    const char* Name() const override;
    int Push(lua_State* L) const override;

    static const char kName[];

private:
    uint8_t fOrientation;
    uint8_t fPrevious;
};

} // namespace Kel

#endif
