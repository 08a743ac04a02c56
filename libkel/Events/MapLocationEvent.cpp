/*
 * Builds the Lua table for a map location in one of three cases, each picked by its constructor: a
 * tap on the map, a location request's answer, or a request's error. Push fills the table begun by
 * ErrorEventBase::Push. It leaves the coordinates out on error, and the request string out unless
 * the type is a request.
 */
#include "Events/MapLocationEvent.h"

extern "C" {
#include "lua.h"
}

namespace Kel {

const char MapLocationEvent::kName[] = "mapLocation";

MapLocationEvent::MapLocationEvent(double latitude, double longitude)
:   fLatitude(latitude),
    fLongitude(longitude),
    fRequest(nullptr),
    fType(kUIType)
{
}

MapLocationEvent::MapLocationEvent(const char* request, double latitude, double longitude)
:   fLatitude(latitude),
    fLongitude(longitude),
    fRequest(request),
    fType(kRequestType)
{
}

MapLocationEvent::MapLocationEvent(const char* errorMessage, int errorCode, const char* request, int type)
:   fLatitude(0),
    fLongitude(0),
    fRequest(request),
    fType(type)
{
    SetError(errorMessage, errorCode);
}

const char* MapLocationEvent::Name() const
{
    return kName;
}

int MapLocationEvent::Push(lua_State* L) const
{
    ErrorEventBase::Push(L);
    // Indexed by Type: kRequestType 0 gives "request" and kUIType 1 gives "ui", so the order must
    // follow the enumeration.
    static const char* const kTypes[] = { "request", "ui" };
    bool isError = (nullptr != GetErrorMessage());
    if (!isError)
    {
        SetNumber(L, "latitude", fLatitude);
        SetNumber(L, "longitude", fLongitude);
    }
    SetEnum(L, "type", fType, kTypes, 2);
    if (fType == kRequestType)
    {
        SetString(L, "request", fRequest);
    }
    SetBoolean(L, "isError", isError);
    return 1;
}

} // namespace Kel
