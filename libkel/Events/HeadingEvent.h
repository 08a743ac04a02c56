// A compass reading.
#ifndef KEL_HEADING_EVENT_H
#define KEL_HEADING_EVENT_H

#include "Events/EventBase.h"

namespace Kel {

// Holds its two headings by value, so unlike the events that carry pointers it borrows nothing
// from its raiser.
class HeadingEvent : public EventBase
{
public:
    HeadingEvent(double geographic, double magnetic);

    const char* Name() const override;
    int Push(lua_State* L) const override;

    static const char kName[];

private:
    double fGeographic;
    double fMagnetic;
};

} // namespace Kel

#endif
