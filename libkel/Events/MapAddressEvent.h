// The answer of a map address lookup, or its error.
#ifndef KEL_MAP_ADDRESS_EVENT_H
#define KEL_MAP_ADDRESS_EVENT_H

#include "Events/ErrorEventBase.h"

namespace Kel {

// Holds either a looked-up address split into nine strings or, through the second constructor, an
// error message and code kept by ErrorEventBase.
class MapAddressEvent : public ErrorEventBase
{
public:
    MapAddressEvent(const char* street, const char* streetDetail, const char* city, const char* cityDetail, const char* region, const char* regionDetail, const char* postalCode, const char* country, const char* countryCode);
    MapAddressEvent(const char* errorMessage, int errorCode);

    const char* Name() const override;
    int Push(lua_State* L) const override;

    static const char kName[];

private:
    // The address parts are kept as const char pointers, one per constructor argument, in the same
    // order.
    const char* fStreet;
    const char* fStreetDetail;
    const char* fCity;
    const char* fCityDetail;
    const char* fRegion;
    const char* fRegionDetail;
    const char* fPostalCode;
    const char* fCountry;
    const char* fCountryCode;
};

} // namespace Kel

#endif
