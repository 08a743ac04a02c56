/*
 * Reports a touched map marker: Push adds a type equal to the event name "mapMarker", the marker
 * id and its coordinates to the table from EventBase::Push.
 */
#include "Events/MapMarkerEvent.h"

extern "C" {
#include "lua.h"
}

namespace Kel {

const char MapMarkerEvent::kName[] = "mapMarker";

MapMarkerEvent::MapMarkerEvent(int markerId, double latitude, double longitude)
:   fMarkerId(markerId),
    fLatitude(latitude),
    fLongitude(longitude)
{
}

const char* MapMarkerEvent::Name() const
{
    return kName;
}

int MapMarkerEvent::Push(lua_State* L) const
{
    EventBase::Push(L);
    SetString(L, "type", kName);
    SetNumber(L, "markerId", fMarkerId);
    SetNumber(L, "latitude", fLatitude);
    SetNumber(L, "longitude", fLongitude);
    return 1;
}

} // namespace Kel
