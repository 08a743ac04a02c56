/*
 * Builds "mapAddress" events from nine address strings or from an error. Push chooses between the
 * two by whether an error message is set.
 */
#include "Events/MapAddressEvent.h"

extern "C" {
#include "lua.h"
}

namespace Kel {

const char MapAddressEvent::kName[] = "mapAddress";

MapAddressEvent::MapAddressEvent(const char* street, const char* streetDetail, const char* city, const char* cityDetail, const char* region, const char* regionDetail, const char* postalCode, const char* country, const char* countryCode)
:   fStreet(street),
    fStreetDetail(streetDetail),
    fCity(city),
    fCityDetail(cityDetail),
    fRegion(region),
    fRegionDetail(regionDetail),
    fPostalCode(postalCode),
    fCountry(country),
    fCountryCode(countryCode)
{
}

// All nine address strings are null here; only the error is set.
MapAddressEvent::MapAddressEvent(const char* errorMessage, int errorCode)
:   fStreet(nullptr),
    fStreetDetail(nullptr),
    fCity(nullptr),
    fCityDetail(nullptr),
    fRegion(nullptr),
    fRegionDetail(nullptr),
    fPostalCode(nullptr),
    fCountry(nullptr),
    fCountryCode(nullptr)
{
    SetError(errorMessage, errorCode);
}

const char* MapAddressEvent::Name() const
{
    return kName;
}

int MapAddressEvent::Push(lua_State* L) const
{
    ErrorEventBase::Push(L);
    // The error state is decided by the message pointer, not the code. A SetError call with a null
    // message counts as no error.
    bool isError = (nullptr != GetErrorMessage());
    if (!isError)
    {
        // Any null part of a successful address is left out of the table, so listeners must allow
        // for missing fields.
        SetString(L, "street", fStreet);
        SetString(L, "streetDetail", fStreetDetail);
        SetString(L, "city", fCity);
        SetString(L, "cityDetail", fCityDetail);
        SetString(L, "region", fRegion);
        SetString(L, "regionDetail", fRegionDetail);
        SetString(L, "postalCode", fPostalCode);
        SetString(L, "country", fCountry);
        SetString(L, "countryCode", fCountryCode);
    }
    // `isError` is always set, unlike the error fields, which appear only with a message.
    SetBoolean(L, "isError", isError);
    return 1;
}

} // namespace Kel
