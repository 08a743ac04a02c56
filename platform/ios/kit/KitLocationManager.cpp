#include "platform/ios/kit/KitLocationManager.h"

namespace Kel {

KitLocationManager& KitLocationManager::Shared()
{
    // Built on first use; Reset reassigns this one instance rather than making a new one.
    static KitLocationManager shared;
    return shared;
}

KitLocationManager::KitLocationManager()
:   fLocationSource(false),
    fHeadingSource(false),
    fDelegate(nullptr),
    fDesiredAccuracy(0.0),
    fDistanceFilter(0.0),
    fUpdatingLocation(false),
    fUpdatingHeading(false),
    fAuthorization(kNotDetermined)
{
}

void KitLocationManager::ReportLocation(const KitLocation& location)
{
    if (fUpdatingLocation && fDelegate)
    {
        // Only a position that actually reaches the delegate marks location use as authorised.
        fAuthorization = kAuthorized;
        fDelegate->DidUpdateLocation(location);
    }
}

void KitLocationManager::ReportError(int code, const std::string& message)
{
    if (fUpdatingLocation && fDelegate)
    {
        if (1 == code)
        {
            fAuthorization = kDenied;
        }
        // The message pointer is valid only during this call.
        fDelegate->DidFail(code, message.c_str());
    }
}

void KitLocationManager::ReportHeading(double trueHeading, double magneticHeading)
{
    if (fUpdatingHeading && fDelegate)
    {
        fDelegate->DidUpdateHeading(trueHeading, magneticHeading);
    }
}

void KitLocationManager::Reset()
{
    *this = KitLocationManager();
}

} // namespace Kel
