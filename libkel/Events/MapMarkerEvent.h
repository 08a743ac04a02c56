// A map marker was touched.
#ifndef KEL_MAP_MARKER_EVENT_H
#define KEL_MAP_MARKER_EVENT_H

#include "Events/EventBase.h"

namespace Kel {

// Carries the touched marker's id, latitude and longitude; it derives from EventBase, not
// ErrorEventBase, so it has no error form.
class MapMarkerEvent : public EventBase
{
public:
    MapMarkerEvent(int markerId, double latitude, double longitude);

    const char* Name() const override;
    int Push(lua_State* L) const override;

    static const char kName[];

private:
    int fMarkerId;
    double fLatitude;
    double fLongitude;
};

} // namespace Kel

#endif
