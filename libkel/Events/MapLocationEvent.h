// A location on a map: tapped by the user ("ui"), the answer of a location
// request ("request"), or a request's error.
#ifndef KEL_MAP_LOCATION_EVENT_H
#define KEL_MAP_LOCATION_EVENT_H

#include "Events/ErrorEventBase.h"

namespace Kel {

class MapLocationEvent : public ErrorEventBase
{
public:
    enum Type
    {
        kRequestType = 0,
        kUIType = 1,
    };

    MapLocationEvent(double latitude, double longitude);
    MapLocationEvent(const char* request, double latitude, double longitude);
    MapLocationEvent(const char* errorMessage, int errorCode, const char* request, int type);

    const char* Name() const override;
    int Push(lua_State* L) const override;

    static const char kName[];

private:
    double fLatitude;
    double fLongitude;
    const char* fRequest;
    int fType;
};

} // namespace Kel

#endif
